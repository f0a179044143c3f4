#pragma once
// One connection to a unit's command service: the option negotiation the unit opens with,
// the login dialogue, then command lines handed to the unit. Outgoing bytes go through an
// ordered queue so that slow answers and "real network" pieces keep their order.

#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QQueue>
#include <QTimer>

class QTcpSocket;
class UnitSim;

class UnitSimTelnetSession : public QObject
{
    Q_OBJECT
public:
    enum class State {
        Negotiating,
        LoginUser,
        LoginPassword,
        ShellPrompt,
        SudoPassword,
        Ready,
        Refused,
        Closed
    };

    UnitSimTelnetSession(QTcpSocket *socket, UnitSim *unit, QObject *parent);
    ~UnitSimTelnetSession() override;

    State state() const { return m_state; }
    bool isReady() const { return m_state == State::Ready; }
    int commandCount() const { return m_commands; }

    // Queue bytes to the client, sent delayMs from now (after everything queued before).
    void send(const QByteArray &bytes, int delayMs = 0);
    void sendLine(const QByteArray &line, int delayMs = 0) { send(line + "\r\n", delayMs); }
    // Close once everything queued so far has gone out.
    void closeAfterPending(int delayMs = 0);
    void abort();

    // Telnet option negotiation n (1..6): what the unit sends and the reply it expects.
    static QByteArray negotiationRequest(int n);
    static QByteArray negotiationReply(int n);

signals:
    void closed(UnitSimTelnetSession *self);

private:
    struct Out
    {
        QByteArray bytes;
        qint64 dueMs = 0;
        bool close = false;
    };

    void start();
    void beginNegotiation(int variant, int delayMs);
    void negotiationDone(int delayMs);
    void onReadyRead();
    void handleNegotiationBytes(QByteArray &buffer);
    void handleLine(const QByteArray &line);
    void handleLoginLine(const QByteArray &line);
    void finishLogin();
    void failLogin();
    void pump();
    void onDisconnected();

    QTcpSocket *m_socket;
    UnitSim *m_unit;
    State m_state = State::Negotiating;
    QByteArray m_in;
    QByteArray m_negotiationIn;
    QString m_user;
    int m_variant = 1;       // the negotiation being answered
    int m_round = 0;         // negotiation rounds begun
    int m_loginFailures = 0; // "Login incorrect" habit
    int m_commands = 0;
    QQueue<Out> m_out;
    QElapsedTimer m_elapsed;
    qint64 m_lastDueMs = 0;
    QTimer m_pumpTimer;
};
