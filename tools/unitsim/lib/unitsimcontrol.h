#pragma once
// The line-based control interface of the simulator program: one command per line, answered
// by zero or more data lines and a final "ok" or "error: ..." line. Served on a loopback TCP
// port (for the demo script) and on standard input. The commands are listed in the README.

#include <QObject>
#include <QStringList>

class QTcpServer;
class QSocketNotifier;
class UnitSim;
class UnitSimFleet;

class UnitSimControl : public QObject
{
    Q_OBJECT
public:
    explicit UnitSimControl(UnitSimFleet *fleet, QObject *parent = nullptr);

    bool listen(quint16 port);                // on 127.0.0.1
    void readStandardInput();                 // also take commands from stdin
    QStringList execute(const QString &line); // the answer lines, the last one "ok" or "error: ..."

signals:
    void quitRequested();

private:
    void onNewConnection();
    void onStdin();
    QList<UnitSim *> resolve(const QString &ref) const;

    UnitSimFleet *m_fleet;
    QTcpServer *m_server = nullptr;
    QSocketNotifier *m_stdin = nullptr;
    QByteArray m_stdinBuffer;
};
