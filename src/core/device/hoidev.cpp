/*
 * Implements one managed unit: the setters keep its identity and last reported values and signal
 * real changes, while connection operations and channel events are forwarded to the CDevConnection
 * member, which owns the state and the retries. CreateComm makes the telnet channel on first use
 * and wires it to this object's slots, so every answer, line result and link event arrives here.
 * Queued lines feed a work account that slotOnLineResult fills and TakeWorkResult reads and
 * resets. Schedule lines pass through ScheduleFiring, ScheduleLine and ReleaseHeldScheduleLines,
 * so that they can be held until the registry has recorded the firing. Position answers start the
 * repeating position timer, whose first timeout stops it and sends one OnNotifyDevPos.
 */
#include "core/device/hoidev.h"

#include "core/comm/telnetcomm.h"
#include "core/common/clock.h"
#include "core/common/gfunction.h"
#include "core/common/logging.h"
#include "core/common/timing.h"
#include "core/device/commandhandover.h"
#include "core/device/idevicedirectory.h"

#include <QThread>
#include <QUrl>

#include <utility>

namespace {

// Writes only on a real change and emits nothing either way, unlike StoreIdentity and SetName.
template <typename T> void AssignIfChanged(T &field, const T &value)
{
    if (field != value)
        field = value;
}

// The three position reads queued when a unit sends the "dev pos all" notification.
const QByteArray kGetPosBuilding("get dev pos building");
const QByteArray kGetPosFloor("get dev pos floor");
const QByteArray kGetPosRoom("get dev pos room");

} // namespace

CHOIDev::CHOIDev(IDeviceDirectory *pDevMgr, DevType eDevType, const QString &strCmdPrefix, bool bOldApi,
                 CommType eCommType, QObject *parent)
    : QObject(parent), m_pDevMgr(pDevMgr), m_strCmdPrefix(strCmdPrefix), m_bOldApi(bOldApi),
      m_eDevType(eDevType), m_eCommType(eCommType), m_connection(*this), m_schedules(this)
{
    // Registered by name so that these types can travel through queued signal connections.
    qRegisterMetaType<E_CommResult>("E_CommResult");
    qRegisterMetaType<E_ControlObject>("E_ControlObject");
    qRegisterMetaType<CHOIDev *>("CHOIDev*");
    qRegisterMetaType<CHOIDev::IPMode>("CHOIDev::IPMode");
    // Repeating, but slotUpdatePosTimer stops it at its first timeout, and StartPosTimer does not
    // restart it while it runs, so each fold window ends in exactly one OnNotifyDevPos.
    m_posTimer.setSingleShot(false);
    connect(&m_posTimer, &QTimer::timeout, this, &CHOIDev::slotUpdatePosTimer);
    connect(&m_schedules, &CScheduleList::OnScheduleFiring, this, &CHOIDev::ScheduleFiring);
    connect(&m_schedules, &CScheduleList::OnScheduleCommand, this, &CHOIDev::ScheduleLine);
    connect(&m_schedules, &CScheduleList::OnScheduleFired, this, &CHOIDev::ScheduleFired);
    // The checker runs from construction on, before any channel exists; a firing line reaches the
    // unit only if EnsureConnected succeeds when it is queued.
    m_schedules.StartTimer();
}

CHOIDev::~CHOIDev()
{
    // The channel goes first, while everything it could reach is still whole.
    delete m_pComm;
    m_pComm = nullptr;
}

// ---- identity and location ----------------------------------------------------------------

void CHOIDev::SetDevType(DevType eType)
{
    AssignIfChanged(m_eDevType, eType);
}

void CHOIDev::SetName(const QString &strName)
{
    // Assigning an equal name emits nothing, so listeners hear only real renames.
    if (m_strName == strName)
        return;
    m_strName = strName;
    emit OnNameChanged(this);
}

// The registry files its devices by these fields: it hears of every change at once.
void CHOIDev::StoreIdentity(QString &strField, const QString &strValue)
{
    if (strField == strValue)
        return;
    strField = strValue;
    emit OnIdentityChanged(this);
}

void CHOIDev::SetHostName(const QString &strHostName)
{
    StoreIdentity(m_strHostName, strHostName);
}
void CHOIDev::SetBuilding(const QString &strBuilding)
{
    StoreIdentity(m_strBuilding, strBuilding);
}
void CHOIDev::SetFloor(const QString &strFloor)
{
    StoreIdentity(m_strFloor, strFloor);
}
void CHOIDev::SetMac(const QString &strMac)
{
    StoreIdentity(m_strMac, strMac);
}
void CHOIDev::SetDisplay(const QString &strDisplay)
{
    AssignIfChanged(m_strDisplay, strDisplay);
}

void CHOIDev::SetIpAddr(const QString &strIpAddr)
{
    // An invalid address is dropped silently: the old one stays and no OnIdentityChanged is
    // emitted.
    if (IsValidIPAddress(strIpAddr))
        StoreIdentity(m_strIpAddr, strIpAddr);
}

void CHOIDev::SetNetmask(const QString &strNetmask)
{
    if (IsValidIPAddress(strNetmask))
        AssignIfChanged(m_strNetmask, strNetmask);
}

void CHOIDev::SetIPMode(IPMode eMode)
{
    AssignIfChanged(m_eIPMode, eMode);
}
void CHOIDev::SetSearchType(SearchType eType)
{
    AssignIfChanged(m_eSearchType, eType);
}
void CHOIDev::SetSpare1(const QString &strText)
{
    AssignIfChanged(m_strSpare1, strText);
}
void CHOIDev::SetSpare2(const QString &strText)
{
    AssignIfChanged(m_strSpare2, strText);
}
void CHOIDev::SetText1(const QString &strText)
{
    AssignIfChanged(m_strText1, strText);
}
void CHOIDev::SetText2(const QString &strText)
{
    AssignIfChanged(m_strText2, strText);
}
void CHOIDev::SetScene(const QString &strScene)
{
    AssignIfChanged(m_strScene, strScene);
}

QString CHOIDev::DirectoryDisplayName() const
{
    // With a registry, the name comes from it for the host name alone; without one, it is the host
    // name, or the IP address when the host name is empty.
    if (m_pDevMgr)
        return m_pDevMgr->GetDisplayName(m_strHostName);
    return m_strHostName.isEmpty() ? m_strIpAddr : m_strHostName;
}

QString CHOIDev::GetDisplayName() const
{
    // A name equal to the host name counts as unset, so the registry's name for that host is shown
    // instead.
    if (!m_strName.isEmpty() && m_strName != m_strHostName)
        return m_strName;
    return DirectoryDisplayName();
}

QString CHOIDev::GetDevIndex() const
{
    if (m_bOldApi)
        return QString();
    // From the host name as the device list stores it, so that the index stays the same
    // after the next start (characters a unit may send but the file cannot carry are left
    // out there).
    const QString strHostName = XmlSafeText(m_strHostName);
    // Stays 1 when there is no colon, when the colon is the first character, or when no digits
    // follow it.
    int nIndex = 1;
    const int nColon = strHostName.indexOf(QLatin1Char(':'));
    if (nColon > 0) {
        int nEnd = nColon + 1;
        // Takes at most 9 ASCII digits after the colon, so the number always fits an int. Example:
        // "room:0042x" has the colon at 4; the scan stops at the "x" at 9, and mid(5, 4) is
        // "0042", giving 42.
        while (nEnd < strHostName.size() && nEnd - nColon <= 9 && strHostName.at(nEnd).isDigit() &&
               strHostName.at(nEnd).unicode() < 128)
            ++nEnd;
        // An empty digit run or ":0" makes toInt return 0, which qMax lifts to 1.
        nIndex = qMax(1, strHostName.mid(nColon + 1, nEnd - nColon - 1).toInt());
    }
    return QString::number(nIndex);
}

// ---- last reported values -----------------------------------------------------------------

void CHOIDev::SetSysPwr(const QString &strValue)
{
    AssignIfChanged(m_strSysPwr, strValue);
}
void CHOIDev::SetCh(const QString &strValue)
{
    AssignIfChanged(m_strCh, strValue);
}
void CHOIDev::SetRuntime(const QString &strValue)
{
    AssignIfChanged(m_strRuntime, strValue);
}

QString CHOIDev::GetInputAlias(int nInput) const
{
    // Inputs are numbered 1 to 4; any other number reads as empty instead of indexing outside the
    // array.
    if (nInput < 1 || nInput > 4)
        return QString();
    return m_strInputAlias[nInput - 1];
}

void CHOIDev::SetInputAlias(int nInput, const QString &strValue)
{
    if (nInput >= 1 && nInput <= 4)
        AssignIfChanged(m_strInputAlias[nInput - 1], strValue);
}

void CHOIDev::SetUartAlias(const QString &strValue)
{
    AssignIfChanged(m_strUartAlias, strValue);
}
void CHOIDev::SetPwrSync(const QString &strValue)
{
    AssignIfChanged(m_strPwrSync, strValue);
}
void CHOIDev::SetAutoSw(const QString &strValue)
{
    AssignIfChanged(m_strAutoSw, strValue);
}
void CHOIDev::SetLampHours(const QString &strValue)
{
    AssignIfChanged(m_strLampHours, strValue);
}
void CHOIDev::SetUartPassThru(const QString &strValue)
{
    AssignIfChanged(m_strUartPassThru, strValue);
}
void CHOIDev::SetSinkSwMode(const QString &strValue)
{
    AssignIfChanged(m_strSinkSwMode, strValue);
}

void CHOIDev::ProgressLog(const QString &strLog)
{
    emit OnProgressLog(strLog);
}

// ---- connecting -----------------------------------------------------------------------------
// The connection and retry state lives in m_connection; these are its entry points.

CBaseComm *CHOIDev::CreateComm()
{
    // Returns an existing channel unchanged and null for any comm type other than telnet, so
    // repeated calls never make a second channel.
    if (m_pComm || m_eCommType != E_CT_TELNET)
        return m_pComm;
    auto *pComm = new CTelnetComm(m_strCmdPrefix, GetDevIndex(), m_strIpAddr, kCommandPort, this);
    m_pComm = pComm;
    connect(pComm, &CBaseComm::OnSendQueueReturn, this, &CHOIDev::slotOnSendQueueReturn);
    connect(pComm, &CBaseComm::OnVertifyDevId, this, &CHOIDev::slotOnVertifyDevId);
    connect(pComm, &CBaseComm::OnReadParam, this, &CHOIDev::slotOnReadParam);
    // Option and config answers go to the same handler as parameter reads and are matched against
    // the same name table.
    connect(pComm, &CBaseComm::OnReadOption, this, &CHOIDev::slotOnReadParam);
    connect(pComm, &CBaseComm::OnReadConfig, this, &CHOIDev::slotOnReadParam);
    connect(pComm, &CBaseComm::OnSendData, this, &CHOIDev::OnSendData);
    connect(pComm, &CBaseComm::OnRecvData, this, &CHOIDev::OnRecvData);
    connect(pComm, &CBaseComm::OnDisconnected, this, &CHOIDev::slotOnDevDisconnect);
    connect(pComm, &CBaseComm::OnConnected, this, &CHOIDev::slotOnDevConnect);
    connect(pComm, &CBaseComm::OnReadNotifyParam, this, &CHOIDev::slotOnReadNotifyParam);
    connect(pComm, &CBaseComm::OnLineResult, this, &CHOIDev::slotOnLineResult);
    connect(pComm, &CBaseComm::OnLoginRefused, this, &CHOIDev::slotOnLoginRefused);
    return m_pComm;
}

bool CHOIDev::TryConnect()
{
    return m_connection.TryConnect();
}

bool CHOIDev::EnsureConnected()
{
    return m_connection.EnsureConnected();
}

void CHOIDev::slotOnSendQueueReturn(E_CommResult eResult)
{
    m_connection.OnSendQueueReturn(eResult);
}

void CHOIDev::slotConnectToDev()
{
    // The retry timer calls the connection directly; this is the retry after a failed
    // exchange, from the event loop.
    m_connection.ConnectToDev(false);
}

void CHOIDev::slotOnDevConnect()
{
    m_connection.OnLinkUp();
}

void CHOIDev::slotOnDevDisconnect()
{
    m_connection.OnLinkDown();
}

void CHOIDev::slotOnVertifyDevId(bool bSucceed, E_CommResult eResult)
{
    m_connection.OnVerdict(bSucceed, eResult);
}

void CHOIDev::RestartDirectConnect()
{
    m_connection.RestartDirectConnect();
}

void CHOIDev::SetOnline(bool bOnline)
{
    m_connection.SetOnline(bOnline);
}

void CHOIDev::Disconnect()
{
    m_connection.Disconnect();
}

void CHOIDev::slotOnIrSendQueueReturn(E_CommResult eResult)
{
    // IR codes travel over the command channel ("set dev irexe"); no separate IR channel
    // is opened, so there is none to close here.
    if (eResult == E_CR_SUCCEED)
        ProgressLog(QStringLiteral("Device('%1') succeed to send ir code.").arg(GetDisplayName()));
    else
        ProgressLog(QStringLiteral("Device('%1') fails to send ir code.").arg(GetDisplayName()));
    // Reported as E_CO_IR so that listeners can tell it apart from command-channel completions,
    // although it travelled over the same channel.
    emit OnCmdCompleted(this, E_CO_IR, eResult);
}

void CHOIDev::ClearCommandQueue()
{
    if (m_pComm)
        m_pComm->ClearSendQueue();
}

int CHOIDev::GetQueueLength() const
{
    return m_pComm ? m_pComm->GetSendQueueLength() : 0;
}

// ---- commands -------------------------------------------------------------------------------

bool CHOIDev::PushCommand(const char *cmd, bool bAppendCRLF, bool bConnect)
{
    const QByteArray line = cmd ? QByteArray(cmd) : QByteArray();
    // On a foreign thread, a hand-over object belonging to the device's thread carries the line,
    // and the caller waits at most writeWaitMs for the answer.
    if (QThread::currentThread() != thread()) {
        // Bounded: a device thread that is itself waiting for this one cannot hold it for
        // ever, and a line given up on is never carried out later.
        auto *pHandOver = new CCommandHandOver;
        pHandOver->moveToThread(thread());
        const bool bQueued =
            pHandOver->PushCommand(this, line, bAppendCRLF, bConnect, nullptr,
                                   Timing::instance().writeWaitMs) == CCommandHandOver::E_HO_QUEUED;
        // Deleted later rather than at once, so that whatever it posted to the device's thread can
        // still run.
        pHandOver->deleteLater(); // on the device's thread, after anything posted to it
        return bQueued;
    }
    // A ticket of 0 means not queued, so the answer is only whether a ticket was issued.
    return PushCommandLine(line, bAppendCRLF, bConnect) != 0;
}

quint64 CHOIDev::PushCommandLine(const QByteArray &cmd, bool bAppendCRLF, bool bConnect)
{
    // Without bConnect, the line is queued only if a channel already exists; with it, a failed
    // connection start queues nothing.
    if (bConnect && !EnsureConnected())
        return 0;
    if (!m_pComm)
        return 0;
    return m_pComm->QueueCommand(cmd, bAppendCRLF);
}

void CHOIDev::slotOnLineResult(quint64 nTicket, QByteArray strLine, E_CommResult eResult)
{
    // Any line result counts toward the next report; removing a ticket of the device's own
    // run-time request keeps that poll from marking the work as the caller's.
    m_bLinesEnded = true;
    if (!m_setPollTickets.remove(nTicket))
        m_bOwnLinesEnded = true;
    // Only failures are recorded, so the account keeps the latest failure and a later success does
    // not clear it.
    if (eResult != E_CR_SUCCEED)
        m_eWorkResult = eResult;
    emit OnCommandResult(this, nTicket, strLine, eResult);
}

void CHOIDev::slotOnLoginRefused()
{
    m_connection.OnLoginRefused();
}

E_CommResult CHOIDev::TakeWorkResult(bool *pbReport)
{
    // Nothing ended at all: the connection stood with nothing to do, which is the end of
    // an update that queued nothing.
    if (pbReport)
        *pbReport = !m_bLinesEnded || m_bOwnLinesEnded || m_bUpdateWaiting;
    const E_CommResult eResult = m_eWorkResult;
    // All four fields reset together, so the next report covers only lines that end after this
    // call.
    m_bLinesEnded = false;
    m_bOwnLinesEnded = false;
    m_bUpdateWaiting = false;
    m_eWorkResult = E_CR_SUCCEED;
    return eResult;
}

bool CHOIDev::SendCommand(const char *cmd)
{
    if (!EnsureConnected() || !m_pComm)
        return false;
    // A line written at once needs the unit's shell already: never typed into the login.
    if (!m_pComm->IsConnected() || !m_pComm->IsLoggedIn())
        return false;
    return m_pComm->SendData(cmd ? QByteArray(cmd) : QByteArray(), true);
}

bool CHOIDev::SetParam(const QString &strName, const QString &strValue, bool bConnect)
{
    if (bConnect && !EnsureConnected())
        return false;
    if (!m_pComm)
        return false;
    // CommandLineValue is applied first and percent-encoding second, so a space in the value goes
    // out as %20.
    return m_pComm->CmdParamSet(strName,
                                QString::fromLatin1(QUrl::toPercentEncoding(CommandLineValue(strValue))));
}

bool CHOIDev::QueueUnlessWaiting(const QByteArray &line)
{
    if (!m_pComm)
        return false;
    // Lines sit in the queue with CRLF appended, so the lookup compares that same form; the
    // current command counts only while a ticket is in flight.
    const QByteArray queued = line + "\r\n";
    if (m_pComm->GetSendQueue().contains(queued) ||
        (m_pComm->GetTicketInFlight() != 0 && m_pComm->GetCurrentCommand() == queued))
        return true; // already on its way: asking twice gets the same answer
    // Only a line not yet waiting reaches PushSendData; a duplicate returns true without a second
    // copy.
    return m_pComm->PushSendData(line, true);
}

void CHOIDev::RequestRuntime()
{
    // Asked for on every online check; while the unit has not answered yet, the request
    // already waiting is enough. Its answer is the device's own business: it ends nobody's
    // work (OnCmdCompleted).
    if (!m_pComm)
        return;
    const QByteArray line("get dev runtime");
    // Only the queue is checked, not the line in flight, so a request already being answered does
    // not keep a new one from being queued.
    if (m_pComm->GetSendQueue().contains(line + "\r\n"))
        return;
    // The ticket is remembered so that slotOnLineResult can tell this poll from the caller's
    // lines; a zero ticket (not queued) is not stored.
    if (const quint64 nTicket = m_pComm->QueueCommand(line, true))
        m_setPollTickets.insert(nTicket);
}

// ---- schedules ------------------------------------------------------------------------------

int CHOIDev::AddSchedule(const T_tagSchedule &schedule)
{
    return m_schedules.AddSchedule(schedule);
}
int CHOIDev::UpdateSchedule(const T_tagSchedule &schedule)
{
    return m_schedules.UpdateSchedule(schedule);
}
bool CHOIDev::RemoveSchedule(const T_tagSchedule *pSchedule)
{
    return m_schedules.RemoveSchedule(pSchedule);
}
void CHOIDev::ClearSchedules()
{
    m_schedules.ClearSchedules();
}

void CHOIDev::slotOnCheckSchedule()
{
    m_schedules.CheckSchedules(Clock::now());
}

bool CHOIDev::ExecuteScheduledCommand(const QByteArray &line, const QString &strCommandShow)
{
    return QueueScheduledLine(line, CScheduleList::ProgressLogText(strCommandShow));
}

bool CHOIDev::QueueScheduledLine(const QByteArray &line, const QString &strLog)
{
    bool bQueued = false;
    // When no connection can be started, the line is neither sent nor held nor retried here.
    if (EnsureConnected() && m_pComm)
        bQueued = m_pComm->PushSendData(line, true);
    ProgressLog(strLog);
    return bQueued;
}

void CHOIDev::ScheduleFiring(bool bCounted)
{
    // The registry writes down the window and the count before the lines may go, so that
    // neither a restart inside the window nor a crash right after sending makes the
    // schedule fire again.
    m_bFiringCounted = bCounted;
    // Lines are held only when a registry exists and answers true; without a registry they go
    // straight to the queue.
    m_bHoldingFiring = m_pDevMgr && m_pDevMgr->RecordScheduleFiring(this, bCounted);
}

void CHOIDev::ScheduleLine(const QByteArray &line, const QString &strLog)
{
    // Each held line keeps the counted flag of its own firing, because a later firing overwrites
    // m_bFiringCounted before the release.
    if (m_bHoldingFiring)
        m_listHeldLines.append({line, strLog, m_bFiringCounted});
    else
        QueueScheduledLine(line, strLog);
}

void CHOIDev::ReleaseHeldScheduleLines(bool bCountsRecorded)
{
    // The list is taken and emptied before the loop, so the same lines are never released twice.
    const QList<T_tagHeldLine> held = std::exchange(m_listHeldLines, {});
    for (const T_tagHeldLine &h : held) {
        // Only counted lines are dropped when the count could not be saved; uncounted lines are
        // queued anyway, since they use up no count.
        if (h.bCounted && !bCountsRecorded) {
            qCWarning(lcDevice) << "@@@ scheduled line dropped, its count could not be saved:" << h.line;
            ProgressLog(tr("The schedule's remaining count could not be saved; not sent: [%1]")
                            .arg(QString::fromLatin1(h.line)));
            continue;
        }
        QueueScheduledLine(h.line, h.strLog);
    }
}

void CHOIDev::ScheduleFired(const T_tagSchedule *pSchedule)
{
    // Only a record that ends after a number of occurrences changed by firing: it used
    // up one of them, and that has to outlive a restart.
    if (pSchedule && pSchedule->m_nEndType == E_SE_AFTER_COUNT)
        emit OnSchedulesChanged(this);
}

bool CHOIDev::QueueMaintenanceLine(const QByteArray &line)
{
    // A connection is started only when there is no channel or it is not connected; a standing
    // link goes straight to the queue.
    if (!m_pComm || !m_pComm->IsConnected()) {
        if (!EnsureConnected())
            return false;
    }
    return m_pComm && m_pComm->PushSendData(line, true);
}

bool CHOIDev::ResetDefault()
{
    // The reboot is queued only after the reset script was queued, so a failed first line never
    // leaves a reboot alone in the queue.
    return QueueMaintenanceLine("reset_to_default.sh") && QueueMaintenanceLine("reboot");
}

bool CHOIDev::ResetEdid()
{
    return QueueMaintenanceLine(
        "cat /sys/devices/platform/display/default_edid_hdmi > /sys/devices/platform/videoip/eeprom_content");
}

bool CHOIDev::Reboot()
{
    return QueueMaintenanceLine("reboot");
}

bool CHOIDev::UpdateFromDev()
{
    // Fails without touching the work account when no connection can be started.
    if (!EnsureConnected())
        return false;
    // The update ends with the next drained queue, whatever was in it.
    m_bUpdateWaiting = true;
    // The read of an update already waiting is not queued a second time.
    if (m_eDevType == E_DT_RX && m_pComm)
        QueueUnlessWaiting((m_pComm->GetCmdPrefix() + QStringLiteral("get vi")).toUtf8());
    // A unit that is logged in and has nothing to read sends no answer that could end the
    // update, so it is complete at once; reported from the event loop like an answer.
    if (m_pComm && m_pComm->IsConnected() && m_pComm->IsLoggedIn() && GetQueueLength() == 0 &&
        m_pComm->GetTicketInFlight() == 0) {
        // Posted rather than called, so the caller gets true before the completion arrives, just
        // as it would for a real answer.
        QMetaObject::invokeMethod(
            this, [this] { slotOnSendQueueReturn(E_CR_SUCCEED); }, Qt::QueuedConnection);
    }
    return true;
}

bool CHOIDev::ApplyToDev(CHOIDev::IPMode emNewIPMode, QString strNewIPAddr, QString strNewNetmask)
{
    QString strMode;
    switch (emNewIPMode) {
    case E_IM_AUTOIP:
        strMode = QStringLiteral("autoip");
        break;
    case E_IM_DHCP:
        strMode = QStringLiteral("dhcp");
        break;
    case E_IM_STATIC:
        strMode = QStringLiteral("static");
        break;
    default:
        return false; // an unknown mode: nothing is sent, no connection is started
    }
    if (!EnsureConnected() || !m_pComm)
        return false;
    // The name is sent again with the address settings; only the name is percent-encoded, while
    // the addresses pass through CommandLineValue alone.
    m_pComm->CmdParamSet(QStringLiteral("name"),
                         QString::fromLatin1(QUrl::toPercentEncoding(CommandLineValue(m_strName))));
    m_pComm->CmdParamSet(QStringLiteral("ip_mode"), strMode);
    m_pComm->CmdParamSet(QStringLiteral("ipaddr"), CommandLineValue(strNewIPAddr));
    m_pComm->CmdParamSet(QStringLiteral("netmask"), CommandLineValue(strNewNetmask));
    // Queued after the four set lines so that the unit saves them after they are applied.
    m_pComm->CmdParamSave();
    // The local copies change at once, without waiting for the unit to answer; SetIpAddr and
    // SetNetmask still drop invalid addresses.
    SetIPMode(emNewIPMode);
    SetIpAddr(strNewIPAddr);
    SetNetmask(strNewNetmask);
    return true;
}

// ---- what the unit reports ------------------------------------------------------------------

void CHOIDev::StartPosTimer()
{
    // Not restarted while running, so the first change in a window fixes when the single
    // OnNotifyDevPos goes out.
    if (!m_posTimer.isActive())
        m_posTimer.start(Timing::instance().positionFoldMs);
}

bool CHOIDev::StorePosition(QString &strField, const QByteArray &value)
{
    const QString strValue = QString::fromUtf8(value);
    if (strField == strValue)
        return false;
    strField = strValue;
    StartPosTimer();
    return true;
}

bool CHOIDev::StoreRoom(const QByteArray &value)
{
    // The room goes into the host name with no change check and no OnIdentityChanged; the return
    // value only tells whether this call started the timer.
    m_strHostName = QString::fromUtf8(value);
    if (m_posTimer.isActive())
        return false;
    StartPosTimer();
    return true;
}

void CHOIDev::slotUpdatePosTimer()
{
    // Stopping makes the repeating timer fire once: the next position change opens a new window.
    m_posTimer.stop();
    emit OnNotifyDevPos(this);
}

void CHOIDev::slotOnReadParam(QByteArray strParamName, QByteArray strParamValue, E_CommResult eResult)
{
    ProgressLog(
        QStringLiteral("'%1' read param name='%2', value='%3'")
            .arg(DirectoryDisplayName(), QString::fromUtf8(strParamName), QString::fromUtf8(strParamValue)));
    // The read is logged even when it failed; a failed read changes nothing and emits nothing
    // more.
    if (eResult != E_CR_SUCCEED)
        return;
    const QByteArray &name = strParamName;
    const QString strValue = QString::fromUtf8(strParamValue);
    bool bUiEvent = false;
    // Every successful read that is not a position answer is passed on as OnReadParam.
    bool bReadParam = true;

    if (name == "get dev uartalias") {
        SetUartAlias(strValue);
        bUiEvent = true;
    } else if (name == "get dev syspwrsync") {
        SetPwrSync(strValue);
        bUiEvent = true;
    } else if (name == "get dev autosw") {
        SetAutoSw(strValue);
        bUiEvent = true;
    } else if (name == "get dev cuartdata lamphours") {
        SetLampHours(strValue);
        bUiEvent = true;
    } else if (name == "get dev syspwr") {
        SetSysPwr(strValue);
    } else if (name == "get dev ch") {
        SetCh(strValue);
    } else if (name == "get dev runtime") {
        SetRuntime(strValue);
        emit OnRecvRuntime(strParamValue);
    } else if (name == "get dev verall") {
        qCDebug(lcDevice) << "get dev verall.";
        bUiEvent = true;
    } else if (name == "get dev sinkswmode") {
        qCDebug(lcDevice) << "get dev sinkswmode.";
        SetSinkSwMode(strValue);
        bUiEvent = true;
    } else if (name == "set dev pos building" || name == "get dev pos building") {
        // A changed building or floor is not passed on as a read, because the folded
        // OnNotifyDevPos tells it; an unchanged one is passed on.
        bReadParam = !StorePosition(m_strBuilding, strParamValue);
    } else if (name == "set dev pos floor" || name == "get dev pos floor") {
        bReadParam = !StorePosition(m_strFloor, strParamValue);
    } else if (name == "set dev pos room" || name == "get dev pos room") {
        // The room read is passed on and shown only when it started the position timer.
        bUiEvent = bReadParam = StoreRoom(strParamValue);
    } else if (name.size() == 17 && (name.startsWith("get invdo ") || name.startsWith("set invdo ")) &&
               name.endsWith(" alias") && name.at(10) >= '1' && name.at(10) <= '4') {
        SetInputAlias(name.at(10) - '0', strValue);
        bUiEvent = true;
    } else if (name == "set dev cuartdataexe") {
        // Only these three values make a UI event; any value of this name is still passed on as a
        // read.
        if (strParamValue == "lamphours" || strParamValue == "powerstatus" || strParamValue == "displayin") {
            qCDebug(lcDevice).noquote() << "set dev cuartdataexe " + strValue + " seccess.";
            bUiEvent = true;
        }
    } else if (name == "sync pfs") {
        qCDebug(lcDevice) << "sync pfs seccess.";
        bUiEvent = true;
    }

    if (bUiEvent)
        emit OnNotifyUIEvent(this, strParamName, strParamValue);
    if (bReadParam)
        emit OnReadParam(this, strParamName, strParamValue, E_CR_SUCCEED);
}

void CHOIDev::slotOnReadNotifyParam(QByteArray strParamName, QByteArray strParamValue, E_CommResult eResult)
{
    ProgressLog(
        QStringLiteral("'%1' read notify param name='%2', value='%3'")
            .arg(DirectoryDisplayName(), QString::fromUtf8(strParamName), QString::fromUtf8(strParamValue)));
    if (eResult != E_CR_SUCCEED)
        return;
    const QByteArray &name = strParamName;
    const QString strValue = QString::fromUtf8(strParamValue);
    // Unlike reads, every notification is a UI event by default, including names this table does
    // not know.
    bool bUiEvent = true;

    if (name == "dev update") {
        qCDebug(lcDevice) << "dev update" << strParamValue;
    } else if (name == "dev syspwr") {
        SetSysPwr(strValue);
    } else if (name == "dev ch") {
        SetCh(strValue);
    } else if (name.size() == 13 && name.startsWith("invdo ") && name.endsWith(" alias") &&
               name.at(6) >= '1' && name.at(6) <= '4') {
        SetInputAlias(name.at(6) - '0', strValue);
    } else if (name == "dev pos all") {
        // Reads already waiting are not queued again, so a unit repeating this
        // notification cannot grow the queue.
        QueueUnlessWaiting(kGetPosBuilding);
        QueueUnlessWaiting(kGetPosFloor);
        QueueUnlessWaiting(kGetPosRoom);
    } else if (name == "dev pos building") {
        // As with reads, a changed building or floor is shown later by the folded OnNotifyDevPos,
        // not by this notification.
        bUiEvent = !StorePosition(m_strBuilding, strParamValue);
        qCDebug(lcDevice).noquote() << "dev pos building \"" + strValue + '"';
    } else if (name == "dev pos floor") {
        bUiEvent = !StorePosition(m_strFloor, strParamValue);
        qCDebug(lcDevice).noquote() << "dev pos floor \"" + strValue + '"';
    } else if (name == "dev pos room") {
        // The room notification is shown only when it started the position timer, so repeats
        // inside one window are shown once.
        bUiEvent = StoreRoom(strParamValue);
        qCDebug(lcDevice).noquote() << "dev pos room \"" + strValue + '"';
    } else if (name == "dev uartalias") {
        SetUartAlias(strValue);
    } else if (name == "dev syspwrsync") {
        SetPwrSync(strValue);
    } else if (name == "dev autosw") {
        SetAutoSw(strValue);
    } else if (name == "dev cuartdata lamphours") {
        SetLampHours(strValue);
    } else if (name == "dev uartpasthu") {
        SetUartPassThru(strValue);
    } else if (name == "dev sinkswmode") {
        SetSinkSwMode(strValue);
    }

    if (bUiEvent)
        emit OnNotifyUIEvent(this, strParamName, strParamValue);
}
