#include "ui/settings/batchsettingsthread.h"

#include "core/common/logging.h"
#include "core/device/commandhandover.h"
#include "core/device/hoidev.h"

BatchSettingsThread::T_tagTarget BatchSettingsThread::TargetOf(CHOIDev *pDev)
{
    T_tagTarget target;
    target.pDev = pDev;
    if (pDev) {
        target.strIP = pDev->GetIpAddr();
        target.strName = pDev->GetHostName();
        target.bOnline = pDev->IsOnline();
    }
    return target;
}

BatchSettingsThread::BatchSettingsThread(const QList<T_tagTarget> &targets, const QStringList &listCommands,
                                         QObject *parent)
    : QThread(parent), m_targets(targets), m_listCommands(listCommands),
      m_pHandOver(new CCommandHandOver(this))
{
    // UTF-8: the profile's text as the source unit wrote it.
    for (const QString &strLine : listCommands)
        m_listLines.append(strLine.toUtf8());
}

BatchSettingsThread::~BatchSettingsThread()
{
    Stop();
    wait();
}

void BatchSettingsThread::Stop()
{
    m_bStopped = true;
    m_pHandOver->Cancel();
}

void BatchSettingsThread::run()
{
    const int nTotal = m_targets.size();
    m_nDone = 0;
    for (const T_tagTarget &target : m_targets) {
        if (target.strIP.isEmpty() && !target.pDev)
            continue;
        switch (SendTo(target)) {
        case E_Outcome::Done:
            ++m_nDone;
            emit sig_onComplete(m_nDone);
            emit sig_onSettingResult(target.strIP, 100.f, E_SS_COMPLETED);
            emit sig_onMessage(tr("%1 / %2 Setting completed.").arg(m_nDone).arg(nTotal));
            break;
        case E_Outcome::Skipped:
            break;
        case E_Outcome::Stopped:
            qCDebug(lcSettings) << "+++Settings run stopped";
            return;
        }
        if (m_bCancelRequested) {
            emit sig_onMessage(tr("%1 / %2 Settings are cancelled by the user.").arg(m_nDone).arg(nTotal));
            return;
        }
    }
}

BatchSettingsThread::E_Outcome BatchSettingsThread::SendTo(const T_tagTarget &target)
{
    if (!target.bOnline) {
        emit sig_onSettingResult(target.strIP, 0.f, E_SS_OFFLINE);
        return E_Outcome::Skipped;
    }
    emit sig_onSettingResult(target.strIP, 0.f, E_SS_STARTED);
    // All lines of the unit in one hand-over: they enter its queue together, in order, and a
    // CANCEL (which the GUI thread handles between hand-overs) never leaves a unit with half
    // a profile. One wake-up of the GUI thread per unit instead of one per line.
    QList<quint64> tickets;
    switch (m_pHandOver->PushCommands(target.pDev, m_listLines, true, false, &tickets)) {
    case CCommandHandOver::E_HO_QUEUED:
    case CCommandHandOver::E_HO_REFUSED:
        break;
    case CCommandHandOver::E_HO_DEVICE_GONE:
        emit sig_onSettingResult(target.strIP, 0.f, E_SS_OFFLINE);
        return E_Outcome::Skipped;
    case CCommandHandOver::E_HO_CANCELLED:
        return E_Outcome::Stopped;
    }
    for (int i = 0; i < m_listCommands.size(); ++i) {
        if (tickets.value(i) == 0)
            emit sig_onMessage(tr("DeviceName:%1 send %2 fault").arg(target.strName, m_listCommands.at(i)));
    }
    return m_bStopped ? E_Outcome::Stopped : E_Outcome::Done;
}
