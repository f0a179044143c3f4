#pragma once

#include "core/comm/basecomm.h"
#include "core/device/devconnection.h"
#include "core/device/hoischedule.h"

#include <QByteArray>
#include <QObject>
#include <QSet>
#include <QString>
#include <QTimer>

class IDeviceDirectory;

// Which channel an operation went over.
enum E_ControlObject : qint32 {
    E_CO_COMM = 0, // the command channel
    E_CO_IR = 1,   // the IR code channel
};
Q_DECLARE_METATYPE(E_ControlObject)

// One managed unit, a transmitter or a receiver: its identity and location, the last values
// it reported, its command channel with the connection retries, and its maintenance
// commands. It outlives its channel's connections and tells what changed through signals.
class CHOIDev : public QObject
{
    Q_OBJECT
public:
    enum DevType : qint32 { E_DT_UNKNOWN = 0, E_DT_TX = 1, E_DT_RX = 2, E_DT_ALL = 3 };
    Q_ENUM(DevType)
    enum CommType : qint32 { E_CT_TELNET = 0 };
    Q_ENUM(CommType)
    enum IPMode : qint32 { E_IM_AUTOIP = 0, E_IM_DHCP = 1, E_IM_STATIC = 2 };
    Q_ENUM(IPMode)
    enum SearchType : qint32 { E_SEARCH_MULTICAST = 0, E_SEARCH_DIRECT = 1 };
    Q_ENUM(SearchType)

    static constexpr quint16 kCommandPort = 5559;

    CHOIDev(IDeviceDirectory *pDevMgr, DevType eDevType, const QString &strCmdPrefix, bool bOldApi,
            CommType eCommType, QObject *parent = nullptr);
    ~CHOIDev() override;

    // ---- identity and location ----
    IDeviceDirectory *GetDevMgr() const { return m_pDevMgr; }
    QString GetCmdPrefix() const { return m_strCmdPrefix; }
    bool IsOldApi() const { return m_bOldApi; }
    DevType GetDevType() const { return m_eDevType; }
    void SetDevType(DevType eType);
    CommType GetCommType() const { return m_eCommType; }
    QString GetName() const { return m_strName; }
    void SetName(const QString &strName); // emits OnNameChanged when it changes
    QString GetHostName() const { return m_strHostName; }
    void SetHostName(const QString &strHostName);
    QString GetBuilding() const { return m_strBuilding; }
    void SetBuilding(const QString &strBuilding);
    QString GetFloor() const { return m_strFloor; }
    void SetFloor(const QString &strFloor);
    QString GetMac() const { return m_strMac; }
    void SetMac(const QString &strMac);
    QString GetDisplay() const { return m_strDisplay; }
    void SetDisplay(const QString &strDisplay);
    QString GetIpAddr() const { return m_strIpAddr; }
    void SetIpAddr(const QString &strIpAddr); // only a valid IPv4 address is taken
    QString GetNetmask() const { return m_strNetmask; }
    void SetNetmask(const QString &strNetmask); // only a valid IPv4 address is taken
    IPMode GetIPMode() const { return m_eIPMode; }
    void SetIPMode(IPMode eMode);
    SearchType GetSearchType() const { return m_eSearchType; }
    void SetSearchType(SearchType eType);
    QString GetSpare1() const { return m_strSpare1; }
    void SetSpare1(const QString &strText);
    QString GetSpare2() const { return m_strSpare2; }
    void SetSpare2(const QString &strText);
    QString GetText1() const { return m_strText1; }
    void SetText1(const QString &strText);
    QString GetText2() const { return m_strText2; }
    void SetText2(const QString &strText);
    QString GetScene() const { return m_strScene; } // cleared by each user search
    void SetScene(const QString &strScene);

    // The name the user sees: the device's own name when set and not just its host name,
    // otherwise the registry's display name for the host name.
    QString GetDisplayName() const;
    // The index the older command forms address: the number after the first ":" of the
    // host name, at least 1; empty for devices of the older protocol.
    QString GetDevIndex() const;

    // ---- last reported values ----
    QString GetSysPwr() const { return m_strSysPwr; }
    void SetSysPwr(const QString &strValue);
    QString GetCh() const { return m_strCh; }
    void SetCh(const QString &strValue);
    QString GetRuntime() const { return m_strRuntime; }
    void SetRuntime(const QString &strValue);
    QString GetInputAlias(int nInput) const; // input 1..4
    void SetInputAlias(int nInput, const QString &strValue);
    QString GetUartAlias() const { return m_strUartAlias; }
    void SetUartAlias(const QString &strValue);
    QString GetPwrSync() const { return m_strPwrSync; }
    void SetPwrSync(const QString &strValue);
    QString GetAutoSw() const { return m_strAutoSw; }
    void SetAutoSw(const QString &strValue);
    QString GetLampHours() const { return m_strLampHours; }
    void SetLampHours(const QString &strValue);
    QString GetUartPassThru() const { return m_strUartPassThru; }
    void SetUartPassThru(const QString &strValue);
    QString GetSinkSwMode() const { return m_strSinkSwMode; }
    void SetSinkSwMode(const QString &strValue);

    // ---- connection state ----
    // One state (offline, connecting, online, given up, rejected) with its attempts and
    // retry timer; see CDevConnection.
    const CDevConnection *GetConnection() const { return &m_connection; }
    bool IsOnline() const { return m_connection.IsOnline(); }
    // The last round of attempts could not reach the unit's command port, or the unit
    // refused the login: shown apart from online and offline units.
    bool IsCommandPortUnreachable() const
    {
        return m_connection.GetState() == CDevConnection::State::GivenUp ||
               m_connection.GetState() == CDevConnection::State::LoginRefused;
    }
    bool IsVerified() const { return m_connection.IsVerified(); }
    int GetMaxConnectAttempts() const { return m_connection.GetMaxAttempts(); }
    int GetConnectAttempts() const { return m_connection.GetAttempts(); }
    bool IsConnectTimerActive() const { return m_connection.IsRetryTimerActive(); }
    bool IsPosTimerActive() const { return m_posTimer.isActive(); }
    CBaseComm *GetComm() const { return m_pComm; }

    // ---- commands ----
    bool TryConnect();
    bool EnsureConnected();
    // Queues one line. Safe to call from another thread: the line is handed to the device's
    // own thread and the call returns that thread's answer (a worker that must stay
    // cancellable hands its lines over with a CCommandHandOver instead).
    bool PushCommand(const char *cmd, bool bAppendCRLF, bool bConnect);
    // The same on the device's thread, returning the line's ticket (0: not queued). The
    // line's one outcome arrives as OnCommandResult with that ticket.
    quint64 PushCommandLine(const QByteArray &cmd, bool bAppendCRLF, bool bConnect);
    // Writes one line at once, bypassing the queue; needs a standing connection.
    bool SendCommand(const char *cmd);
    bool SetParam(const QString &strName, const QString &strValue, bool bConnect);
    void RequestRuntime();
    void SetOnline(bool bOnline);
    void Disconnect();
    void ClearCommandQueue();
    int GetQueueLength() const;
    void RestartDirectConnect();

    // ---- schedules ----
    // The device's schedule records (owned) and their checker, which runs every
    // Timing::scheduleCheckMs from construction on. Each command line of a firing record
    // goes through the device's send queue like any other command.
    int AddSchedule(const T_tagSchedule &schedule);      // index before the append, -1: refused pattern
    int UpdateSchedule(const T_tagSchedule &schedule);   // by command text; 0, or -1 when none
    bool RemoveSchedule(const T_tagSchedule *pSchedule); // false when it is not one of ours
    void ClearSchedules();
    QList<T_tagSchedule *> GetSchedules() const { return m_schedules.GetSchedules(); }
    bool IsScheduleTimerActive() const { return m_schedules.IsTimerActive(); }

    // Queues one command line of a firing schedule (connecting first, as every command
    // does) and writes the progress log line naming the schedule's command text. False
    // when the line could not be queued; the log line is written either way.
    bool ExecuteScheduledCommand(const QByteArray &line, const QString &strCommandShow);

    // The lines of firing schedules wait here while the registry records the firing
    // (IDeviceDirectory::RecordScheduleFiring). Released, they are queued; the lines of a
    // schedule whose used-up count could not be saved are dropped instead (with a progress
    // log line), so that it never fires more often than its count allows.
    void ReleaseHeldScheduleLines(bool bCountsRecorded);
    int GetHeldScheduleLineCount() const { return m_listHeldLines.size(); }

signals:
    void OnVertifyDevId(CHOIDev *pDev, bool bSucceed, E_CommResult eResult);
    // The device's work came to an end: the queue drained on a working connection (the
    // result is the last failure among the lines since the previous report, else
    // E_CR_SUCCEED; the device's own run-time polling alone is not reported), or a final
    // failure ended everything queued. Who waits for one line listens to OnCommandResult.
    void OnCmdCompleted(CHOIDev *pDev, E_ControlObject emCtrlObj, E_CommResult eResult);
    // The one outcome of a queued line, named by the ticket PushCommandLine returned.
    void OnCommandResult(CHOIDev *pDev, quint64 nTicket, QByteArray strLine, E_CommResult eResult);
    void OnReadParam(CHOIDev *pDev, QByteArray strParamName, QByteArray strParamValue, E_CommResult eResult);
    void OnSendData(QByteArray strData, bool bSucceed);
    void OnRecvData(QByteArray strData);
    void OnProgressLog(QString strLog);
    void OnNameChanged(CHOIDev *pDev);
    void OnRecvRuntime(QByteArray strData);
    void OnNotifyUIEvent(CHOIDev *pDev, QByteArray strParamName, QByteArray strParamValue);
    void OnNotifyUIIPAddr(QByteArray strIPAddr);
    void OnNotifyDevState(CHOIDev *pDev);
    void OnNotifyDevPos(CHOIDev *pDev);
    // Its MAC, IP address, building, floor or host name was set to a new value by a setter.
    // (The unit's own position answers are told, folded, by OnNotifyDevPos.)
    void OnIdentityChanged(CHOIDev *pDev);
    // A schedule that ends after a number of occurrences fired: its remaining count
    // changed and the device list is worth saving.
    void OnSchedulesChanged(CHOIDev *pDev);

public slots:
    bool ResetDefault();
    bool ResetEdid();
    bool Reboot();
    bool UpdateFromDev();
    bool ApplyToDev(CHOIDev::IPMode emNewIPMode, QString strNewIPAddr, QString strNewNetmask);

    void slotConnectToDev();
    void slotOnDevDisconnect();
    void slotOnDevConnect();
    void slotOnSendQueueReturn(E_CommResult eResult);
    void slotOnIrSendQueueReturn(E_CommResult eResult);
    void slotOnVertifyDevId(bool bSucceed, E_CommResult eResult);
    void slotOnReadParam(QByteArray strParamName, QByteArray strParamValue, E_CommResult eResult);
    void slotOnCheckSchedule(); // one pass of the checker at Clock::now()
    void slotOnReadNotifyParam(QByteArray strParamName, QByteArray strParamValue, E_CommResult eResult);
    void slotUpdatePosTimer();

private slots:
    void slotOnLineResult(quint64 nTicket, QByteArray strLine, E_CommResult eResult);
    void slotOnLoginRefused();

private:
    friend class CDevConnection;
    // The channel, made and wired on the first connection attempt; null for a comm type
    // that has none.
    CBaseComm *CreateComm();
    // What the lines ended since the last OnCmdCompleted came to (the last failure, else
    // success) and whether that is worth reporting; starts the next account.
    E_CommResult TakeWorkResult(bool *pbReport = nullptr);
    bool QueueMaintenanceLine(const QByteArray &line);
    bool QueueUnlessWaiting(const QByteArray &line);
    bool QueueScheduledLine(const QByteArray &line, const QString &strLog);
    void ScheduleFiring(bool bCounted);
    void ScheduleLine(const QByteArray &line, const QString &strLog);
    void ScheduleFired(const T_tagSchedule *pSchedule);
    // Stores MAC, address, building, floor or host name; OnIdentityChanged when it changed.
    void StoreIdentity(QString &strField, const QString &strValue);
    // Stores a building or floor; true when it changed (the position timer then runs).
    bool StorePosition(QString &strField, const QByteArray &value);
    // Stores the room (host name); true when the position timer was idle and now runs.
    bool StoreRoom(const QByteArray &value);
    void StartPosTimer();
    QString DirectoryDisplayName() const;
    void ProgressLog(const QString &strLog);

    struct T_tagHeldLine
    {
        QByteArray line;
        QString strLog;
        bool bCounted = false;
    };

    IDeviceDirectory *m_pDevMgr = nullptr;
    QList<T_tagHeldLine> m_listHeldLines;
    bool m_bHoldingFiring = false; // the lines of the firing schedule are held
    bool m_bFiringCounted = false;
    QString m_strCmdPrefix;
    bool m_bOldApi = false;
    DevType m_eDevType = E_DT_UNKNOWN;
    QString m_strName;
    QString m_strSpare1;
    QString m_strSpare2;
    CommType m_eCommType = E_CT_TELNET;
    QString m_strText1;
    QString m_strText2;
    QString m_strScene;
    IPMode m_eIPMode = E_IM_AUTOIP;
    QString m_strNetmask;
    SearchType m_eSearchType = E_SEARCH_MULTICAST;
    CDevConnection m_connection;  // online, verified, attempts and the retry timer
    CBaseComm *m_pComm = nullptr; // child object, created on the first connection attempt
    QString m_strHostName;
    QString m_strBuilding;
    QString m_strFloor;
    QString m_strMac;
    QString m_strDisplay;
    QString m_strIpAddr;
    QString m_strSysPwr;
    QString m_strCh;
    QString m_strRuntime;
    QString m_strInputAlias[4];
    QString m_strUartAlias;
    QString m_strPwrSync;
    QString m_strAutoSw;
    QString m_strLampHours;
    QString m_strUartPassThru;
    QString m_strSinkSwMode;
    bool m_bLinesEnded = false;    // some line ended since the last OnCmdCompleted
    bool m_bOwnLinesEnded = false; // ... one that was not the device's run-time polling
    bool m_bUpdateWaiting = false; // an update waits for the queue to drain
    E_CommResult m_eWorkResult = E_CR_SUCCEED;
    QSet<quint64> m_setPollTickets; // run-time requests still waiting
    CScheduleList m_schedules;      // the records and the schedule timer
    QTimer m_posTimer;              // position settle: several moves within it are told once
};
