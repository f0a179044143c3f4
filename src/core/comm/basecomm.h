#pragma once

#include "core/common/shareddeadlinetimer.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>

// Result of an exchange with a unit, carried by the channel's and the device's signals.
// Value 2 is never produced.
enum E_CommResult : qint32 {
    E_CR_SUCCEED = 0,
    E_CR_FAILED = 1,
    E_CR_CONNECT_TIMEOUT = 3,
    E_CR_TIMEOUT = 4,
};
Q_DECLARE_METATYPE(E_CommResult)

// The transport-independent half of a unit's command channel: a FIFO of command lines with
// one line in flight, the response time-out, the receive buffer with its line splitting and
// login dialogue, and the parsing of "rsp" and "notify" lines into parameter signals.
// The transport (CTelnetComm) supplies the socket. It knows lines and time-outs, never what
// a command means to the caller.
//
// Every queued line carries a ticket and ends in exactly one OnLineResult: E_CR_SUCCEED when
// the unit answered it, E_CR_TIMEOUT when it stayed unanswered for the response time-out,
// E_CR_FAILED when its connection was lost or it was dropped from the queue. A line the unit
// answered is one the unit took; the queue never moves on a notification, on the echo of
// what was typed or on anything said during the login.
class CBaseComm : public QObject
{
    Q_OBJECT
public:
    // Where the session on the current connection stands. A new connection starts logging
    // in; lines wait in the queue until the unit's shell is reached.
    enum class E_Session {
        LoggingIn, // negotiation and login dialogue: nothing queued is typed
        Ready,     // the unit's shell: the queue moves on answers
        Refused,   // the unit refused the login: nothing more is typed on this connection
    };
    Q_ENUM(E_Session)

    // A remainder without CR LF this long is not a line but a unit that went wrong. No
    // legitimate answer comes near it: a settings profile is a few kilobytes.
    static constexpr int kMaxLineLength = 1024 * 1024;
    // An expired response time-out is decided this much later, after what has arrived in
    // the socket was read (a timer, not a posted call: the event loop serves sockets first).
    static constexpr int kLateAnswerGraceMs = 1;

    CBaseComm(const QString &strPrefix, const QString &strDevIndex, QObject *parent = nullptr);
    ~CBaseComm() override;

    // Transport operations (the transport implements them).
    virtual bool Connect() = 0;
    virtual bool ResetState();
    virtual bool IsConnecting() const = 0;
    virtual void AbortConnect() = 0;
    virtual bool IsConnected() const = 0;
    virtual bool WaitForConnected(int ms) = 0;

    // Immediate write, bypassing the queue.
    virtual bool SendData(const QByteArray &data, bool bAppendCRLF);

    // The older command forms: each formats one line and queues it with its CR LF.
    virtual bool CmdGetSet(int nMode, const QString &strText);
    virtual bool CmdParamSet(const QString &strName, const QString &strValue);
    virtual bool CmdRaw(const QString &strText);
    virtual bool CmdParamSave();
    virtual bool CmdExec(const QString &strCmd, const QString &strArgs);
    virtual bool CmdRawLatin1(const QString &strText);
    virtual bool CmdOsd(bool bOn, const QString &strWindow, const QString &strText);
    virtual bool CmdGet2(const QString &strFirst, const QString &strSecond);
    virtual bool CmdGet(const QString &strText);
    virtual bool CmdSetOption(const QString &strOption, const QString &strFirst, const QString &strSecond);
    virtual bool CmdConfigShow(const QString &strText);
    virtual bool CmdConfig(const QString &strText);
    virtual bool CmdSetVi(const QString &strFirst, const QString &strSecond);

    // Queues one line; false only for a null line without CR LF (and for a queue that has
    // grown absurdly long). The line goes out at once when the unit is logged in and
    // nothing is in flight. A line queued with its CR LF loses any control character
    // inside it: it stays one line.
    virtual bool PushSendData(const char *data, bool bAppendCRLF);
    bool PushSendData(const QByteArray &data, bool bAppendCRLF);
    // The same, returning the line's ticket (0: not queued); its OnLineResult names it.
    quint64 QueueCommand(const QByteArray &data, bool bAppendCRLF);
    // Drops every queued line; each is reported failed (E_CR_FAILED). The line in flight
    // is left to its answer.
    virtual void ClearSendQueue();
    // Drops every queued line, each reported with eResult.
    void FailSendQueue(E_CommResult eResult);

    virtual bool CmdGetId(const QString &strText);

    // Bytes from the transport: negotiation, buffer, lines, login dialogue.
    virtual void OnReceiveData(const QByteArray &data);

    // Sends the next queued line, or reports the drained queue.
    void CheckSendNext();
    void StartTimeOutChecker(int ms);
    void RestartChecker();
    // Classifies one received line.
    void DueReceiveLine(const QByteArray &line);
    bool OnParserRsp(const QByteArray &tag, const QByteArray &data, E_CommResult eResult);
    bool OnParserNotifyRsp(const QByteArray &tag, const QByteArray &data, E_CommResult eResult);

    int GetSendQueueLength() const { return m_sendQueue.size(); }
    QList<QByteArray> GetSendQueue() const;
    QList<quint64> GetQueuedTickets() const;
    QByteArray GetCurrentCommand() const { return m_curCmd; }
    // The ticket of the line written and waiting for its answer; 0 when none is.
    quint64 GetTicketInFlight() const { return m_nCurTicket; }
    int GetRecvLines() const { return m_nRecvLines; }
    bool IsCheckerActive() const { return m_checker.isActive(); }
    Qt::TimerType GetCheckerTimerType() const { return m_checker.timerType(); }
    E_Session GetSession() const { return m_eSession; }
    bool IsLoggedIn() const { return m_eSession == E_Session::Ready; }
    int GetRecvBufferLength() const { return m_recvBuffer.size(); }
    QString GetDevIndex() const { return m_strDevIndex; }
    QString GetCmdPrefix() const { return m_strCmdPrefix; }

    static QList<QByteArray> ResponseKeys();
    static QList<QByteArray> NotifyKeys();
    static QList<QByteArray> DetectKeys();
    // The login name every unit is logged in with.
    static QString LoginUser();

signals:
    void OnConnected();
    void OnDisconnected();
    void OnSendQueueReturn(E_CommResult eResult);
    void OnNodelistEnd();
    void OnSendData(QByteArray strData, bool bSucceed);
    void OnRecvData(QByteArray strData);
    void OnListDevice(QByteArray strIpAddr, QByteArray strHostName, QByteArray strStatus);
    void OnReadParam(QByteArray strParamName, QByteArray strParamValue, E_CommResult eResult);
    void OnReadOption(QByteArray strOptionName, QByteArray strOptionValue, E_CommResult eResult);
    void OnReadConfig(QByteArray strConfigName, QByteArray strConfigValue, E_CommResult eResult);
    void OnExecResult(QByteArray strCmd, QByteArray strResult);
    void OnVertifyDevId(bool bSucceed, E_CommResult eResult);
    void OnReadNotifyParam(QByteArray strParamName, QByteArray strParamValue, E_CommResult eResult);
    void OnDetectDevParam(QByteArray strParamName, QByteArray strParamValue);
    // The one outcome of a queued line (see the class comment).
    void OnLineResult(quint64 nTicket, QByteArray strLine, E_CommResult eResult);
    // The unit answered the login with "incorrect password" or "Login incorrect". Told
    // once, before the OnSendQueueReturn(E_CR_FAILED) of the same refusal; the connection
    // is closed and nothing more is typed on it.
    void OnLoginRefused();

public slots:
    void slotOnCheckerTimeOut();
    void slotOnSendFailed();

protected:
    virtual bool WriteData(const QByteArray &data, bool bAppendCRLF) = 0;

    // A lost connection (peer close, socket error, time-out, failed write) is reported to
    // the owner once, whichever of the socket's signals arrives first; Connect() re-arms it.
    // The line in flight is reported with eResult.
    void ReportConnectionLoss(E_CommResult eResult);
    // A line taken from the queue and written is still waiting for the unit's answer.
    bool IsAwaitingAnswer() const { return m_nCurTicket != 0; }
    void ArmLossReport() { m_bLossReported = false; }
    // The transport's connection stands: the session starts with the login.
    void BeginSession();

    QString m_strDevIndex;
    QString m_strCmdPrefix;
    QString m_strParamGet;      // " # <prefix>param g <index>"
    QString m_strGet;           // " # <prefix>get "
    QString m_strConfigShow;    // "<prefix>config --show"
    QString m_strConfigShowCmd; // " # <prefix>config --show "
    QString m_strGetId;         // "<prefix>param_GetID"
    QString m_strGetIdCmd;      // "<prefix>param_GetID "
    QString m_strLoginUser;
    QString m_strLoginPassword;
    struct T_tagQueuedLine
    {
        QByteArray line; // with its CR LF when it was queued with one
        quint64 nTicket;
    };

    QByteArray m_recvBuffer;
    QByteArray m_curCmd;      // the line last taken from the queue and written
    quint64 m_nCurTicket = 0; // its ticket while it waits for its answer
    qint32 m_nRecvLines = 0;
    QList<T_tagQueuedLine> m_sendQueue;
    // Precise: the answer time-out, running while a line waits. Shared with the thread's other
    // channels: a fleet of units must not mean a timer each.
    CSharedDeadlineTimer m_checker;
    E_Session m_eSession = E_Session::LoggingIn;
    bool m_bLossReported = false;
    // What the line in flight is reported with when the connection goes under it.
    E_CommResult m_eLossResult = E_CR_FAILED;
    quint32 m_nResets = 0; // counts resets, so the line loop sees one happen under it

private:
    // The negotiation sequence last answered; a unit that splits its request may send
    // the rest of a longer one after it.
    int m_nLastNegotiation = -1;
    // The password (or the sudo password) was typed: the next line or shell prompt from
    // the unit means the login is through.
    bool m_bCredentialsSent = false;
    bool m_bLoginAsked = false; // the unit asked for a login on this connection
    // The unit owes a shell prompt (after an answer, or after the login): the next prompt
    // is that one, not the end of the line in flight.
    bool m_bPromptOwed = false;

    bool HandleNegotiation();
    void HandleText(int nNewFrom);
    void HandleLine(const QByteArray &line);
    // nNewFrom: where the bytes that just arrived begin in the remainder.
    void HandleRemainder(int nNewFrom);
    bool HandleLoginPrompt(int nNewFrom);
    bool IsEchoOfLineInFlight(const QByteArray &line) const;
    void EnterReady();
    void RefuseLogin();
    // The unit answered the line in flight: it is reported, the queue moves on.
    void AnswerLineInFlight();
    void CountReceivedLine();
    bool ParseJsonForm(const QByteArray &line);
    bool ParseSyncForm(const QByteArray &line);
    bool QueueLine(const QByteArray &line);
    bool QueueLatin1(const QString &line) { return QueueLine(line.toLatin1()); }
    bool QueueUtf8(const QString &line) { return QueueLine(line.toUtf8()); }
};
