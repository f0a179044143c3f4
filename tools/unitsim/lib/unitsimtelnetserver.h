#pragma once
// A unit's command service (port 5559): the listener and the open connections. The listener
// can go (connection refused, unit powered off) while the connections it accepted stay.

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QObject>

class QTcpServer;
class UnitSim;
class UnitSimTelnetSession;

class UnitSimTelnetServer : public QObject
{
    Q_OBJECT
public:
    explicit UnitSimTelnetServer(UnitSim *unit);
    ~UnitSimTelnetServer() override;

    bool listen(const QHostAddress &address, quint16 port, QString *error);
    void stopListening();
    bool isListening() const { return m_server != nullptr; }

    int sessionCount() const { return m_sessions.size(); }
    int loggedInCount() const;
    // To every logged-in connection.
    void sendLine(const QByteArray &line, int delayMs);
    void sendRaw(const QByteArray &bytes);
    void abortAll();             // reset every connection now
    void closeAllAfterPending(); // close each once what was queued has gone out

signals:
    void sessionClosed();

private:
    void onNewConnection();
    void onSessionClosed(UnitSimTelnetSession *session);

    UnitSim *m_unit;
    QTcpServer *m_server = nullptr;
    QList<UnitSimTelnetSession *> m_sessions;
};
