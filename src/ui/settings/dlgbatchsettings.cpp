/*
 * Drives the batch settings panel. A profile is copied from a source unit or browsed into the
 * form. APPLY turns the form's commands into per-unit targets and starts a BatchSettingsThread,
 * and the worker's signals plus each unit's OnCommandResult fill a details table. Per-target
 * follow records, indexed both by device and by IP, tie the worker's tickets to the devices'
 * outcomes, so failures that arrive after a unit was marked complete still update its row. Row
 * changes and the status message are buffered and flushed by a single-shot timer, and the run's
 * finished signal flushes the rest and frees APPLY for the next run.
 */
#include "ui/settings/dlgbatchsettings.h"

#include "core/common/logging.h"
#include "core/device/hoidev.h"
#include "core/registry/locationindex.h"
#include "core/settings/settingtargetlines.h"
#include "ui/common/batchtargetsource.h"
#include "ui/common/linefailurenotice.h"
#include "ui/common/messagebox.h"
#include "ui/settings/settingdetailsview.h"
#include "ui/settings/settingprofileform.h"
#include "ui/widgets/labelasbutton.h"

#include <QBoxLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

const char *const DlgBatchSettings::kCompletedText =
    "After the setup is complete, please operate the device after one minute.";

DlgBatchSettings::DlgBatchSettings(BatchTargetSource *pWindow, CHOIDevMgr *pDevMgr, QWidget *parent)
    : QWidget(parent, Qt::SubWindow), m_pWindow(pWindow), m_pForm(new SettingProfileForm(this)),
      m_pBtnCancel(new QPushButton(tr("CANCEL"), this)),
      m_pLabelDetails(new LabelAsButton(tr("view upgrade details"), this)), m_pLabelMessage(new QLabel(this)),
      m_pDetails(new SettingDetailsView(pDevMgr, this)), m_pDevMgr(pDevMgr), m_pFlushTimer(new QTimer(this)),
      m_pCopyNotice(new LineFailureNotice(this))
{
    // Single-shot: the first pending change starts it, and later ones within kFlushMs join the
    // same flush instead of restarting it.
    m_pFlushTimer->setSingleShot(true);
    m_pFlushTimer->setInterval(kFlushMs);
    connect(m_pFlushTimer, &QTimer::timeout, this, &DlgBatchSettings::slt_flushResults);
    setObjectName(QStringLiteral("DlgBatchSettings"));
    m_pBtnCancel->setObjectName(QStringLiteral("btnCancel"));
    m_pBtnCancel->setMinimumSize(150, 36);
    m_pBtnCancel->hide();
    m_pLabelDetails->setObjectName(QStringLiteral("labelSettings"));
    m_pLabelDetails->setCursor(Qt::PointingHandCursor);
    m_pLabelDetails->setContentsMargins(10, 4, 10, 4);
    m_pLabelMessage->setObjectName(QStringLiteral("labelMessage"));
    m_pLabelMessage->hide();
    m_pDetails->setObjectName(QStringLiteral("tableSettingDetails"));
    m_pDetails->hide();

    m_pForm->RoomLabel()->hide(); // the source is the item last clicked in the window's tree
    // Cancel sits after the first widget of the apply row and stays hidden until the first unit
    // completes.
    m_pForm->ApplyRow()->insertWidget(1, m_pBtnCancel);
    auto *detailsRow = new QHBoxLayout;
    detailsRow->addWidget(m_pLabelDetails);
    detailsRow->addWidget(m_pLabelMessage, 1);
    m_pForm->LowerArea()->addLayout(detailsRow);
    m_pForm->LowerArea()->addWidget(m_pDetails, 1);
    m_pForm->LowerArea()->addStretch(0);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_pForm);

    connect(m_pForm->CopyButton(), &QPushButton::clicked, this, &DlgBatchSettings::on_btnCopy_clicked);
    connect(m_pForm->BrowseButton(), &QPushButton::clicked, this, &DlgBatchSettings::on_btnBrowse_clicked);
    connect(m_pForm->ApplyButton(), &QPushButton::clicked, this, &DlgBatchSettings::on_btnApply_clicked);
    connect(m_pBtnCancel, &QPushButton::clicked, this, &DlgBatchSettings::on_btnCancel_clicked);
    connect(m_pLabelDetails, &LabelAsButton::clicked, this, &DlgBatchSettings::slt_onSettingsLabelClicked);
    connect(this, &DlgBatchSettings::sig_clear, m_pDetails, &SettingDetailsView::clear);
    connect(this, &DlgBatchSettings::sig_changeValue, m_pDetails,
            QOverload<QString, float, QString>::of(&SettingDetailsView::changeValue));
}

DlgBatchSettings::~DlgBatchSettings()
{
    StopRun();
}

bool DlgBatchSettings::IsRunning() const
{
    return m_bRunning;
}

void DlgBatchSettings::StopRun()
{
    // Nothing to do when no run was made yet or the last worker was already freed.
    if (!m_pThread)
        return;
    // The worker waits for nothing of this thread once stopped: the wait is short.
    m_pThread->Stop();
    m_pThread->wait();
    delete m_pThread;
    m_pThread = nullptr;
}

void DlgBatchSettings::ConnectOnce(CHOIDev *pDev)
{
    // Without this check a second connect would deliver each notification to the slot twice.
    if (m_setConnected.contains(pDev))
        return;
    m_setConnected.insert(pDev);
    connect(pDev, &CHOIDev::OnNotifyUIEvent, this, &DlgBatchSettings::slotOnNotifyUIEvent);
    // Removing the entry on destruction lets a new device at the same address be connected anew.
    connect(pDev, &QObject::destroyed, this, [this, pDev]() { m_setConnected.remove(pDev); });
}

void DlgBatchSettings::FollowResults(CHOIDev *pDev)
{
    // Connects OnCommandResult once per device, for the same reason as ConnectOnce.
    if (m_setResultConnected.contains(pDev))
        return;
    m_setResultConnected.insert(pDev);
    connect(pDev, &CHOIDev::OnCommandResult, this, &DlgBatchSettings::slotOnCommandResult);
    connect(pDev, &QObject::destroyed, this, [this, pDev]() {
        m_setResultConnected.remove(pDev);
        // The device's index goes too, so a later device at the same address is never matched to
        // an old target.
        m_followOfDev.remove(pDev);
    });
}

void DlgBatchSettings::on_btnCopy_clicked()
{
    bool bUsable = false;
    CHOIDev *pDev = m_pWindow->GetSourceDevice(&bUsable);
    // Nothing is sent unless the window gives a device and marks it usable.
    if (!pDev || !bUsable)
        return;
    ConnectOnce(pDev);
    m_pCopySource = pDev;
    m_pForm->BeginCopy();
    // The ticket, 0 when the line was not queued, is handed to the copy notice together with a
    // check that stays true until the profile arrives.
    const quint64 nTicket = pDev->PushCommandLine(QByteArrayLiteral("sync pfs"), true, false);
    if (nTicket == 0)
        ShowCriticalBox(this, tr("Critical"), tr("Send command fault."));
    m_pCopyNotice->Follow(pDev, nTicket, SettingProfileForm::CopyUnansweredText(pDev),
                          [this] { return !m_pForm->IsCopied(); });
}

void DlgBatchSettings::slotOnNotifyUIEvent(CHOIDev *pDev, QByteArray strParamName, QByteArray strParamValue)
{
    qCDebug(lcUi) << "recv notify event.";
    // Only the answer of the unit the copy was asked of, and only once per copy.
    if (!pDev || !m_pCopySource || !CLocationIndex::IsSameUnit(m_pCopySource, pDev))
        return;
    if (strParamName != "sync pfs" || m_pForm->IsCopied())
        return;
    m_pForm->TakeProfile(strParamValue);
}

void DlgBatchSettings::on_btnBrowse_clicked()
{
    m_pForm->Browse();
}

void DlgBatchSettings::slt_timeoutTips()
{
    m_pForm->slt_timeoutTips();
}

void DlgBatchSettings::on_btnApply_clicked()
{
    // Only one run at a time: a second APPLY while the worker runs is refused, not queued.
    if (IsRunning()) {
        qCWarning(lcUi) << "+++APPLY refused: a settings run is still going";
        ShowCriticalBox(this, tr("Critical"),
                        tr("Settings are still being applied. Wait for the run to end or cancel it."));
        return;
    }
    const QStringList commands = m_pForm->Commands();
    // An empty command list stops here, before the table is cleared, so the last run's rows stay.
    if (commands.isEmpty()) {
        ShowCriticalBox(this, tr("Critical"), tr("No data to apply."));
        return;
    }
    m_pForm->LogCommands();
    // The last run's pending rows and message are dropped before the table is cleared, so no old
    // row is flushed into the new table.
    m_listPendingRows.clear();
    m_strPendingMessage.clear();
    emit sig_clear();
    // The targets are taken here, in tree order, and handed to the worker: it never reads
    // the window's tree.
    QList<CHOIDev *> devices;
    // The count comes from the window's return value. slt_onComplete compares against it to hide
    // CANCEL when all units are done.
    m_nTargetCount = m_pWindow->GetCheckedDevices(devices);
    if (m_nTargetCount == 0) {
        ShowCriticalBox(this, tr("Critical"), tr("Please select a room device."));
        return;
    }
    const QList<BatchSettingsThread::T_tagTarget> targets = TakeTargets(devices, commands);

    m_bRunStarted = true;
    m_pBtnCancel->hide();
    m_pLabelMessage->hide();
    // Without this the old worker object would be overwritten unfreed.
    StopRun(); // the last run's worker, long finished
    m_pThread = new BatchSettingsThread(targets, this);
    connect(m_pThread, &BatchSettingsThread::sig_onMessage, this, &DlgBatchSettings::slt_onMessage);
    connect(m_pThread, &BatchSettingsThread::sig_onComplete, this, &DlgBatchSettings::slt_onComplete);
    connect(m_pThread, &BatchSettingsThread::sig_onSettingResult, this,
            &DlgBatchSettings::slt_onSettingResult);
    connect(m_pThread, &BatchSettingsThread::sig_onLinesQueued, this, &DlgBatchSettings::slt_onLinesQueued);
    connect(m_pThread, &QThread::finished, this, &DlgBatchSettings::slt_onRunFinished);
    // Set before start, so APPLY is refused during the run and slt_onComplete may show CANCEL.
    m_bRunning = true;
    m_pThread->start(QThread::InheritPriority);
}

// Each target's lines, and what the panel needs to follow their outcomes. A target gets the
// profile's host name only where no other unit carries it (CSettingTargetLines).
QList<BatchSettingsThread::T_tagTarget> DlgBatchSettings::TakeTargets(const QList<CHOIDev *> &devices,
                                                                      const QStringList &commands)
{
    const CSettingTargetLines plan(*m_pDevMgr, commands);
    QList<BatchSettingsThread::T_tagTarget> targets;
    targets.reserve(devices.size());
    // The follow records are rebuilt with the targets, so index i of m_listFollow is target i of
    // the worker, which is what sig_onLinesQueued's nTarget names.
    m_listFollow.clear();
    m_followOfDev.clear();
    m_followOfIp.clear();
    int nLeftOut = 0;
    QString strOwner;
    for (CHOIDev *pDev : devices) {
        CHOIDev *pOwner = nullptr;
        targets.append(BatchSettingsThread::TargetOf(pDev, plan.LinesFor(pDev, &pOwner)));
        T_tagFollow follow;
        follow.strIP = targets.last().strIP;
        if (pOwner) {
            qCDebug(lcUi).noquote() << "+++Room line left out for" << targets.last().strName << follow.strIP;
            ++nLeftOut;
            // Only the last owner's IP is kept, for the summary warning below.
            strOwner = pOwner->GetIpAddr();
            follow.strNote =
                tr("Room name %1 not applied: in use by %2.").arg(plan.HostName(), pOwner->GetIpAddr());
        }
        // A null device still gets a follow record, reachable only by IP, so its row can still
        // show the note at completion.
        if (pDev) {
            FollowResults(pDev);
            m_followOfDev.insert(pDev, m_listFollow.size());
        }
        // Two targets with the same IP share one entry; the later index wins.
        m_followOfIp.insert(follow.strIP, m_listFollow.size());
        m_listFollow.append(follow);
    }
    if (nLeftOut > 0)
        qCWarning(lcUi).noquote() << "+++Room line left out for" << nLeftOut << "of" << devices.size()
                                  << "units: the host name" << plan.HostName() << "belongs to" << strOwner;
    return targets;
}

QString DlgBatchSettings::EndStateOf(const T_tagFollow &follow)
{
    // Example: 2 of 7 lines failed gives FailedLinesText(2, 7). A note, such as the left-out host
    // name, is appended after a space.
    QString strState = follow.nFailed > 0 ? SettingProfileForm::FailedLinesText(follow.nFailed, follow.nLines)
                                          : QString::fromLatin1(kCompletedText);
    if (!follow.strNote.isEmpty())
        strState += QLatin1Char(' ') + follow.strNote;
    return strState;
}

void DlgBatchSettings::slt_onLinesQueued(int nTarget, QList<quint64> tickets)
{
    // nTarget indexes the worker's target list, which TakeTargets built in step with m_listFollow;
    // an index outside it is ignored.
    if (nTarget < 0 || nTarget >= m_listFollow.size())
        return;
    T_tagFollow &follow = m_listFollow[nTarget];
    follow.nLines = tickets.size();
    for (quint64 nTicket : qAsConst(tickets)) {
        // A zero ticket and a ticket whose failure arrived early both count as failed at once; the
        // rest wait for slotOnCommandResult. Tickets {5, 0, 7} with 7 already failed give nLines
        // 3, nFailed 2 and awaited {5}.
        if (nTicket == 0 || follow.setEarly.contains(nTicket))
            ++follow.nFailed;
        else
            follow.setAwaited.insert(nTicket);
    }
    // From now on outcomes are matched against setAwaited only.
    follow.setEarly.clear();
    follow.bTicketsKnown = true;
}

void DlgBatchSettings::slotOnCommandResult(CHOIDev *pDev, quint64 nTicket, QByteArray strLine,
                                           E_CommResult eResult)
{
    // A device outside the current run's targets gives -1 and is ignored.
    const int nTarget = m_followOfDev.value(pDev, -1);
    if (nTarget < 0)
        return;
    T_tagFollow &follow = m_listFollow[nTarget];
    if (!follow.bTicketsKnown) {
        // The outcome came before the worker's word of its tickets: kept until then.
        if (eResult != E_CR_SUCCEED)
            follow.setEarly.insert(nTicket);
        return;
    }
    // remove fails for a ticket not of this run, such as the copy's line or an earlier run's, so
    // each of this run's lines counts at most once.
    if (!follow.setAwaited.remove(nTicket) || eResult == E_CR_SUCCEED)
        return;
    ++follow.nFailed;
    qCWarning(lcUi).noquote() << "+++Setting line failed on" << follow.strIP << ":" << strLine.trimmed()
                              << "result" << eResult;
    if (!follow.bCompleted)
        return; // the worker's state 2 shows it
    // After completion the row is rewritten so the failure shows: one failed line of 4 turns the
    // completed text into the failed-lines text.
    T_tagRowChange row;
    row.strIP = follow.strIP;
    row.fProgress = 100.f;
    row.strState = EndStateOf(follow);
    m_listPendingRows.append(row);
    if (!m_pFlushTimer->isActive())
        m_pFlushTimer->start();
}

void DlgBatchSettings::on_btnCancel_clicked()
{
    // Only the flag is raised: the worker finishes the unit at hand, and CANCEL stays visible
    // until slt_onRunFinished hides it.
    if (m_pThread)
        m_pThread->RequestCancel();
}

void DlgBatchSettings::slt_onRunFinished()
{
    // Everything the worker said has arrived before this; nothing is left to cancel.
    slt_flushResults();
    m_bRunning = false;
    m_pBtnCancel->hide();
}

void DlgBatchSettings::slt_onMessage(QString strMsg)
{
    // Only the latest message survives until the flush; earlier ones in the same interval are
    // replaced.
    m_strPendingMessage = strMsg;
    if (!m_pFlushTimer->isActive())
        m_pFlushTimer->start();
}

void DlgBatchSettings::slt_flushResults()
{
    m_pFlushTimer->stop();
    // Copied and cleared before emitting, so rows appended while emitting go to the next flush
    // instead of the list being walked.
    const QList<T_tagRowChange> rows = m_listPendingRows;
    m_listPendingRows.clear();
    for (const T_tagRowChange &row : rows)
        emit sig_changeValue(row.strIP, row.fProgress, row.strState);
    if (!m_strPendingMessage.isEmpty()) {
        if (m_pLabelMessage->isHidden())
            m_pLabelMessage->show();
        m_pLabelMessage->setText(m_strPendingMessage);
        m_strPendingMessage.clear();
    }
}

void DlgBatchSettings::slt_onComplete(int nComplete)
{
    // CANCEL appears with the first completed unit and hides when the count reaches
    // m_nTargetCount. Skipped offline units are never counted, so with any of them it stays until
    // the run finishes.
    if (m_pBtnCancel->isHidden() && IsRunning())
        m_pBtnCancel->show();
    if (nComplete == m_nTargetCount)
        m_pBtnCancel->hide();
}

void DlgBatchSettings::slt_onSettingsLabelClicked()
{
    m_pDetails->setVisible(!m_bDetailsShown);
    m_bDetailsShown = !m_bDetailsShown;
}

void DlgBatchSettings::slt_onSettingResult(QString strIP, float fProgress, int nState)
{
    // fProgress is left at its default for started and offline rows.
    T_tagRowChange row;
    row.strIP = strIP;
    switch (nState) {
    case BatchSettingsThread::E_SS_STARTED:
        row.strState = QStringLiteral("Setting...");
        break;
    case BatchSettingsThread::E_SS_PROGRESS:
        row.fProgress = fProgress;
        row.strState = QStringLiteral("Setting...");
        break;
    case BatchSettingsThread::E_SS_COMPLETED: {
        row.fProgress = 100.f;
        row.strState = QString::fromLatin1(kCompletedText);
        // The completed row reads the follow record found by IP, so failures counted before state
        // 2 show at once. Later ones reach the row through slotOnCommandResult once bCompleted is
        // set.
        const int nTarget = m_followOfIp.value(strIP, -1);
        if (nTarget >= 0) {
            m_listFollow[nTarget].bCompleted = true;
            row.strState = EndStateOf(m_listFollow.at(nTarget));
        }
        break;
    }
    case BatchSettingsThread::E_SS_OFFLINE:
        row.strState = QStringLiteral("The device is not online.");
        break;
    default:
        // An unknown state adds no row.
        qCWarning(lcUi) << "unknown type." << nState;
        return;
    }
    m_listPendingRows.append(row);
    if (!m_pFlushTimer->isActive())
        m_pFlushTimer->start();
}
