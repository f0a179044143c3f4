#include "ui/settings/batchsettingsthread.h"

#include "core/common/logging.h"
#include "core/device/commandhandover.h"
#include "core/device/hoidev.h"

#include <QElapsedTimer>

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
    : QThread(parent), m_targets(targets), m_listCommands(listCommands), m_pHandOver(new CCommandHandOver(this))
{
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
        case E_Outcome::Cancelled:
            emit sig_onMessage(tr("%1 / %2 Settings are cancelled by the user.").arg(m_nDone).arg(nTotal));
            return;
        case E_Outcome::Stopped:
            qCDebug(lcSettings) << "+++Settings run stopped";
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
    const int nLines = m_listCommands.size();
    QElapsedTimer sinceProgress;
    sinceProgress.start();
    for (int i = 1; i <= nLines; ++i) {
        const QString &strLine = m_listCommands.at(i - 1);
        // UTF-8: the profile's text as the source unit wrote it.
        switch (m_pHandOver->PushCommand(target.pDev, strLine.toUtf8(), true, false)) {
        case CCommandHandOver::E_HO_QUEUED:
            break;
        case CCommandHandOver::E_HO_REFUSED:
            emit sig_onMessage(tr("DeviceName:%1 send %2 fault").arg(target.strName, strLine));
            continue;
        case CCommandHandOver::E_HO_DEVICE_GONE:
            emit sig_onSettingResult(target.strIP, 0.f, E_SS_OFFLINE);
            return E_Outcome::Skipped;
        case CCommandHandOver::E_HO_CANCELLED:
            return E_Outcome::Stopped;
        }
        if (m_bStopped)
            return E_Outcome::Stopped;
        if (m_bCancelRequested)
            return E_Outcome::Cancelled;
        if (i < nLines && sinceProgress.elapsed() >= kProgressIntervalMs) {
            sinceProgress.restart();
            emit sig_onSettingResult(target.strIP, float(i) / float(nLines) * 100.f, E_SS_PROGRESS);
        }
    }
    return E_Outcome::Done;
}
