/*
 * Runs a settings profile over a fixed list of targets on a worker thread. run walks the targets
 * in order. SendTo hands each online unit's lines to a CCommandHandOver in one call and turns the
 * answer into an outcome, which run reports through signals. Stop and RequestCancel set atomic
 * flags that are read between units, and Stop also cancels the hand-over, so the GUI thread can
 * end a run without touching the worker's data. The targets are copied in at construction and kept
 * const.
 */
#include "ui/settings/batchsettingsthread.h"

#include "core/common/logging.h"
#include "core/device/commandhandover.h"
#include "core/device/hoidev.h"

// Snapshot taken on the GUI thread. With a null device only the lines are set, so the target keeps
// an empty IP and bOnline false.
BatchSettingsThread::T_tagTarget BatchSettingsThread::TargetOf(CHOIDev *pDev, const QStringList &listCommands)
{
    T_tagTarget target;
    target.pDev = pDev;
    target.listCommands = listCommands;
    if (pDev) {
        target.strIP = pDev->GetIpAddr();
        target.strName = pDev->GetHostName();
        target.bOnline = pDev->IsOnline();
    }
    return target;
}

BatchSettingsThread::BatchSettingsThread(const QList<T_tagTarget> &targets, QObject *parent)
    : QThread(parent), m_targets(targets), m_pHandOver(new CCommandHandOver(this))
{
    // Registration lets QList<quint64> travel in sig_onLinesQueued through a queued connection to
    // the GUI thread.
    qRegisterMetaType<QList<quint64>>("QList<quint64>");
}

BatchSettingsThread::~BatchSettingsThread()
{
    // Stop before wait: it sets the flag and cancels the hand-over, so run ends at its next check
    // rather than after every remaining target.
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
    // m_nDone counts only units whose lines were queued. Skipped offline units are not counted, so
    // the final count can stay below nTotal.
    m_nDone = 0;
    for (int i = 0; i < nTotal; ++i) {
        const T_tagTarget &target = m_targets.at(i);
        // A target with neither an IP nor a device gets no signal at all.
        if (target.strIP.isEmpty() && !target.pDev)
            continue;
        switch (SendTo(i)) {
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
        // Cancel is checked only after a unit is served, so the unit in hand always gets its whole
        // set of lines. With cancel pressed during unit 3 of 5, the message reads 3 / 5 when all
        // three went over.
        if (m_bCancelRequested) {
            emit sig_onMessage(tr("%1 / %2 Settings are cancelled by the user.").arg(m_nDone).arg(nTotal));
            return;
        }
    }
}

BatchSettingsThread::E_Outcome BatchSettingsThread::SendTo(int nTarget)
{
    const T_tagTarget &target = m_targets.at(nTarget);
    // bOnline reflects the moment the run was made, not the present state.
    if (!target.bOnline) {
        emit sig_onSettingResult(target.strIP, 0.f, E_SS_OFFLINE);
        return E_Outcome::Skipped;
    }
    emit sig_onSettingResult(target.strIP, 0.f, E_SS_STARTED);
    // All lines of the unit in one hand-over: they enter its queue together, in order, and a
    // CANCEL (which the GUI thread handles between hand-overs) never leaves a unit with half
    // a profile. One wake-up of the GUI thread per unit instead of one per line.
    // UTF-8: the profile's text as the source unit wrote it.
    QList<QByteArray> lines;
    lines.reserve(target.listCommands.size());
    for (const QString &strLine : target.listCommands)
        lines.append(strLine.toUtf8());
    QList<quint64> tickets;
    // A refused batch still ends as Done: its lines are reported as faults one by one, and the
    // unit still gets state 2. A cancelled hand-over ends the whole run.
    switch (m_pHandOver->PushCommands(target.pDev, lines, true, false, &tickets)) {
    case CCommandHandOver::E_HO_QUEUED:
    case CCommandHandOver::E_HO_REFUSED:
        break;
    case CCommandHandOver::E_HO_DEVICE_GONE:
        emit sig_onSettingResult(target.strIP, 0.f, E_SS_OFFLINE);
        return E_Outcome::Skipped;
    case CCommandHandOver::E_HO_CANCELLED:
        return E_Outcome::Stopped;
    }
    while (tickets.size() < lines.size())
        tickets.append(0); // refused with the whole batch
    emit sig_onLinesQueued(nTarget, tickets);
    for (int i = 0; i < target.listCommands.size(); ++i) {
        if (tickets.at(i) == 0)
            emit sig_onMessage(
                tr("DeviceName:%1 send %2 fault").arg(target.strName, target.listCommands.at(i)));
    }
    // A Stop that arrives while the lines were being handed over ends the run here, even though
    // they were queued.
    return m_bStopped ? E_Outcome::Stopped : E_Outcome::Done;
}
