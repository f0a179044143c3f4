#include "core/device/devconnection.h"

#include "core/comm/telnetcomm.h"
#include "core/common/logging.h"
#include "core/common/timing.h"
#include "core/device/hoidev.h"

#include <QMetaEnum>

namespace {

const char *StateName(CDevConnection::State eState)
{
    return QMetaEnum::fromType<CDevConnection::State>().valueToKey(static_cast<int>(eState));
}

} // namespace

CDevConnection::CDevConnection(CHOIDev &dev)
    : QObject(&dev), m_dev(dev), m_nMaxAttempts(Timing::instance().connectAttempts), m_retryTimer(this)
{
    m_retryTimer.setSingleShot(false);
    qRegisterMetaType<CDevConnection::State>("CDevConnection::State");
    connect(&m_retryTimer, &CSharedDeadlineTimer::timeout, this, [this] { ConnectToDev(true); });
}

void CDevConnection::SetState(State eNext)
{
    if (eNext == m_eState || m_eState == State::Rejected)
        return;
    const State eFrom = m_eState;
    m_eState = eNext;
    qCDebug(lcDevice).noquote() << QStringLiteral("Device('%1') %2 -> %3, attempt %4 of %5")
                                       .arg(m_dev.GetDisplayName(), QLatin1String(StateName(eFrom)),
                                            QLatin1String(StateName(eNext)))
                                       .arg(m_nAttempts)
                                       .arg(m_nMaxAttempts);
    emit OnStateChanged(eFrom, eNext);
}

bool CDevConnection::IsMulticast() const
{
    return m_dev.GetSearchType() == CHOIDev::E_SEARCH_MULTICAST;
}
bool CDevConnection::IsDirect() const
{
    return m_dev.GetSearchType() == CHOIDev::E_SEARCH_DIRECT;
}

void CDevConnection::LogTimeOut()
{
    m_dev.ProgressLog(QStringLiteral("Device('%1') operation time out.").arg(m_dev.GetDisplayName()));
}

// ---- attempts -------------------------------------------------------------------------------

bool CDevConnection::TryConnect()
{
    if (m_eState == State::Rejected)
        return false;
    CBaseComm *pComm = m_dev.CreateComm();
    if (!pComm)
        return false;
    if (pComm->IsConnecting())
        return false;
    if (pComm->IsConnected())
        return true;
    if (auto *pTelnet = qobject_cast<CTelnetComm *>(pComm)) {
        pTelnet->SetHost(m_dev.GetIpAddr());
        pTelnet->SetPort(CHOIDev::kCommandPort);
    }
    ++m_nAttempts;
    // Before Connect: a loopback connection may stand before it returns.
    if (m_eState != State::Online)
        SetState(State::Connecting);
    pComm->Connect();
    m_dev.ProgressLog(
        QStringLiteral("[%1]Device('%2') connecting...").arg(m_nAttempts).arg(m_dev.GetDisplayName()));
    return pComm->IsConnected();
}

bool CDevConnection::EnsureConnected()
{
    if (m_dev.GetCommType() != CHOIDev::E_CT_TELNET || m_eState == State::Rejected)
        return false; // no channel can exist, or none may be used: nothing can be sent
    const CBaseComm *pComm = m_dev.GetComm();
    if (pComm && pComm->IsConnecting())
        return true;
    if (IsMulticast()) {
        m_nAttempts = 0;
        m_retryTimer.stop();
    }
    if (!TryConnect()) {
        if (m_nAttempts >= m_nMaxAttempts)
            return false;
        m_retryTimer.start(Timing::instance().connectRetryMs);
    }
    return true;
}

void CDevConnection::ConnectToDev(bool bFromTimer)
{
    CBaseComm *pComm = m_dev.GetComm();
    // The retry after a failed exchange runs from the event loop; a connection opened in
    // the meantime (a new command) is that retry, and is not aborted for a second one.
    if (!bFromTimer && pComm && (pComm->IsConnecting() || pComm->IsConnected()))
        return;
    if (IsMulticast()) {
        if (bFromTimer)
            LogTimeOut();
        if (pComm)
            pComm->AbortConnect(); // the pending attempt gets no more time
        if (m_nAttempts >= m_nMaxAttempts)
            GiveUp();
        else if (TryConnect())
            m_retryTimer.stop();
    } else if (IsDirect() && m_eState != State::Online) {
        // A directly detected device keeps being retried; one that is online is left alone
        // (and no time-out is reported for it).
        if (bFromTimer)
            LogTimeOut();
        if (pComm)
            pComm->AbortConnect();
        TryConnect();
    }
}

void CDevConnection::OnSendQueueReturn(E_CommResult eResult)
{
    if (m_eState == State::LoginRefused || m_eState == State::Rejected)
        return; // told once, when it happened
    const bool bFailed = eResult != E_CR_SUCCEED;
    const bool bAttemptsLeft = m_nAttempts < m_nMaxAttempts;
    if (bFailed && !bAttemptsLeft && IsMulticast() && m_retryTimer.isActive()) {
        // The last retry failed before its connection stood (a refused connection fails at
        // once): the owner hears of it once, as the connect time-out the retry timer would
        // otherwise report a second time.
        GiveUp();
        return;
    }
    if (bFailed && bAttemptsLeft) {
        LogTimeOut();
        m_retryTimer.start(Timing::instance().connectRetryMs);
        // Reconnecting from inside the socket's own signal is not safe: the next attempt
        // starts as soon as control is back in the event loop.
        QMetaObject::invokeMethod(&m_dev, &CHOIDev::slotConnectToDev, Qt::QueuedConnection);
        return;
    }
    qCDebug(lcDevice) << "CHOIDev::slotOnSendQueueReturn" << m_dev.GetDisplayName() << eResult;
    if (bFailed) {
        // The final failure: what is still queued would otherwise go out whenever the unit
        // comes back, long after its sender was told it failed. A found unit is tried again by
        // the online check; a directly detected one has only its retry timer, which goes on.
        if (!IsDirect())
            m_retryTimer.stop();
        FailQueue(eResult);
        MarkGivenUp();
        m_dev.TakeWorkResult(); // the failure reported here stands for all of it
        emit m_dev.OnCmdCompleted(&m_dev, E_CO_COMM, eResult);
        return;
    }
    bool bReport = false;
    const E_CommResult eWork = m_dev.TakeWorkResult(&bReport);
    if (bReport)
        emit m_dev.OnCmdCompleted(&m_dev, E_CO_COMM, eWork);
}

void CDevConnection::FailQueue(E_CommResult eResult)
{
    if (CBaseComm *pComm = m_dev.GetComm())
        pComm->FailSendQueue(eResult);
}

void CDevConnection::GiveUp()
{
    m_retryTimer.stop();
    FailQueue(E_CR_CONNECT_TIMEOUT);
    MarkGivenUp();
    m_dev.TakeWorkResult();
    emit m_dev.OnCmdCompleted(&m_dev, E_CO_COMM, E_CR_CONNECT_TIMEOUT);
}

void CDevConnection::MarkGivenUp()
{
    const CBaseComm *pComm = m_dev.GetComm();
    if (pComm && pComm->IsConnected())
        return; // the link stands after all
    const bool bWasOnline = IsOnline();
    if (m_eState != State::GivenUp) {
        ++m_nFailedRounds;
        // 0, 1, 3, 7, 11, 11, ... online checks pass before the next round.
        m_nReconnectPause = qMin((1 << qMin(m_nFailedRounds - 1, 8)) - 1, kMaxReconnectPause - 1);
    }
    SetState(State::GivenUp);
    if (bWasOnline)
        emit m_dev.OnNotifyDevState(&m_dev); // no longer shown as online
}

// ---- the link -------------------------------------------------------------------------------

void CDevConnection::OnLinkUp()
{
    m_nFailedRounds = 0;
    m_nReconnectPause = 0;
    SetState(State::Online);
    if (IsMulticast())
        m_retryTimer.stop();
    emit m_dev.OnNotifyDevState(&m_dev);
    m_dev.ProgressLog(QStringLiteral("Device('%1') connected.").arg(m_dev.GetDisplayName()));
}

void CDevConnection::OnLinkDown()
{
    // A refused login closes its own connection; the refusal is what the device shows.
    if (m_eState != State::LoginRefused)
        SetState(State::Offline);
    emit m_dev.OnNotifyDevState(&m_dev);
    m_dev.ProgressLog(QStringLiteral("Device('%1') disconnected.").arg(m_dev.GetDisplayName()));
}

void CDevConnection::OnVerdict(bool bSucceed, E_CommResult eResult)
{
    if (!bSucceed) {
        qCDebug(lcDevice) << "CHOIDev::slotOnVertifyDevId"
                          << "failed, stop retry timer.";
        m_retryTimer.stop();
        m_nAttempts = m_nMaxAttempts;
        // Not the unit it claims to be: its link goes now, as the registry would drop it
        // on hearing the verdict, and nothing is tried again.
        Disconnect();
        SetState(State::Rejected);
    }
    emit m_dev.OnVertifyDevId(&m_dev, bSucceed, eResult);
}

void CDevConnection::OnLoginRefused()
{
    m_dev.ProgressLog(QStringLiteral("Device('%1') refused the login.").arg(m_dev.GetDisplayName()));
    // Typing the same name and password again gets the same answer: no retry, and what is
    // queued fails now rather than waiting for a login that will not come.
    m_retryTimer.stop();
    m_nAttempts = m_nMaxAttempts;
    const bool bWasOnline = IsOnline();
    SetState(State::LoginRefused);
    FailQueue(E_CR_FAILED);
    if (bWasOnline)
        emit m_dev.OnNotifyDevState(&m_dev);
    m_dev.TakeWorkResult();
    emit m_dev.OnCmdCompleted(&m_dev, E_CO_COMM, E_CR_FAILED);
}

void CDevConnection::SetOnline(bool bOnline)
{
    if (bOnline == IsOnline() || m_eState == State::Rejected)
        return;
    if (!bOnline) {
        // The unit stopped answering the search: the link goes, and whatever waited for it
        // fails now instead of going out whenever the unit is back.
        m_retryTimer.stop();
        CBaseComm *pComm = m_dev.GetComm();
        const bool bPending = pComm && (pComm->GetSendQueueLength() > 0 || pComm->GetTicketInFlight() != 0);
        if (pComm) {
            pComm->ResetState(); // a standing link reports its loss (OnLinkDown) at once
            pComm->FailSendQueue(E_CR_FAILED);
        }
        if (m_eState != State::LoginRefused)
            SetState(State::Offline);
        if (bPending) {
            m_dev.TakeWorkResult();
            emit m_dev.OnCmdCompleted(&m_dev, E_CO_COMM, E_CR_FAILED);
        }
        return;
    }
    if (m_eState == State::LoginRefused)
        return; // only a new command tries the login again
    if (m_eState == State::Connecting && m_nFailedRounds > 0)
        return; // a round of attempts is under way: online once its link stands
    if (m_eState == State::GivenUp) {
        // The unit answers the search but its command port could not be reached: another
        // round of attempts, after a pause that grows with each round that failed. The
        // device shows online only once the link stands.
        if (m_nReconnectPause > 0) {
            --m_nReconnectPause;
            return;
        }
        m_dev.ProgressLog(
            QStringLiteral("Device('%1') answers the search; reconnecting.").arg(m_dev.GetDisplayName()));
        m_dev.UpdateFromDev();
        return;
    }
    // The unit answers the search; it shows online once its link stands (at once when it
    // already does), not while the connection is still being tried.
    m_dev.UpdateFromDev();
    const CBaseComm *pComm = m_dev.GetComm();
    if (pComm && pComm->IsConnected())
        SetState(State::Online);
}

void CDevConnection::Disconnect()
{
    CBaseComm *pComm = m_dev.GetComm();
    if (!pComm)
        return;
    const quint64 nTicket = pComm->GetTicketInFlight();
    const QByteArray line = pComm->GetCurrentCommand();
    if (pComm->IsConnected()) {
        // Dropped on purpose: the channel's signals are held, so no loss is reported and the
        // state stays as it is.
        const bool bWasBlocked = pComm->blockSignals(true);
        pComm->ResetState();
        pComm->blockSignals(bWasBlocked);
    }
    // The device is going (or may no longer be used): what waited for the link ends now.
    if (nTicket != 0 && pComm->GetTicketInFlight() == 0)
        emit pComm->OnLineResult(nTicket, line, E_CR_FAILED);
    pComm->FailSendQueue(E_CR_FAILED);
}

void CDevConnection::RestartDirectConnect()
{
    if (!m_bWatchNotStarted || m_eState == State::Rejected)
        return;
    m_bWatchNotStarted = false;
    m_retryTimer.start(Timing::instance().connectRetryMs);
}
