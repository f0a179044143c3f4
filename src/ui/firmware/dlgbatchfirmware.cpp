/*
 * Runs a batch firmware upgrade. Update picks the checked units, keeps one per address, and gives
 * each its own HttpConnect, which is moved to a worker thread and started by a queued call.
 * slotHttpSendBytes feeds the status label and the details table of the package's type.
 * slotHttpFinish sends the install request after a successful upload, and ends the target after a
 * second success or after any error. m_mapHttp holds the uploads still running and m_mapRecords
 * the progress per address.
 */
#include "ui/firmware/dlgbatchfirmware.h"
#include "ui_dlgbatchfirmware.h"

#include "core/common/logging.h"
#include "core/common/timing.h"
#include "core/device/hoidev.h"
#include "core/firmware/firmwarereport.h"
#include "core/firmware/httpconnect.h"
#include "ui/common/batchtargetsource.h"
#include "ui/common/messagebox.h"
#include "ui/common/progressdetailsmodel.h"
#include "ui/firmware/firmwarepackagechooser.h"

#include <QThread>

namespace {
// Row texts for an upload under way and for one whose bytes have all gone out; they pass through
// tr() where they are shown.
const char *const kStateUploading = "Uploading...";
const char *const kStateUploaded = "Uploading complete.";
} // namespace

DlgBatchFirmware::DlgBatchFirmware(BatchTargetSource *pWindow, QWidget *parent)
    : QWidget(parent), m_ui(new Ui::DlgBatchFirmware), m_pWindow(pWindow)
{
    m_ui->setupUi(this); // the four buttons reach their on_..._clicked slots by name
    setWindowFlags(Qt::SubWindow);
    for (ProgressDetailsView *pView : {static_cast<ProgressDetailsView *>(m_ui->tableARMDetails),
                                       static_cast<ProgressDetailsView *>(m_ui->tableMCUDetails)}) {
        pView->DetailsModel()->SetNameLookup([this](const QString &strIP) { return DeviceName(strIP); });
        pView->hide();
    }
    for (LabelAsButton *pLabel : {m_ui->labARMDetails, m_ui->labMCUDetails}) {
        // A link under its area's status, as wide as its text.
        pLabel->SetColors(QColor(0, 0, 0, 0), QColor(232, 240, 250), QColor(210, 224, 242),
                          QColor(37, 121, 180));
        pLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        pLabel->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);
    }
    connect(m_ui->labARMDetails, &LabelAsButton::clicked, this, &DlgBatchFirmware::slt_onARMLabelClicked);
    connect(m_ui->labMCUDetails, &LabelAsButton::clicked, this, &DlgBatchFirmware::slt_onMCULabelClicked);

    // The panel changes the tables only through these signals, so ChangeRow and the install
    // reports never touch a table directly.
    connect(this, &DlgBatchFirmware::sig_onARMClear, m_ui->tableARMDetails, &ARMUpgradeDetailsView::clear);
    connect(this, &DlgBatchFirmware::sig_onMCUClear, m_ui->tableMCUDetails, &MCUUpgradeDetailsView::clear);
    connect(this, &DlgBatchFirmware::sig_onARMChangeValue, m_ui->tableARMDetails,
            QOverload<QString, float, QString>::of(&ARMUpgradeDetailsView::changeValue));
    connect(this, QOverload<QString, float, QString>::of(&DlgBatchFirmware::sig_onMCUChangeValue),
            m_ui->tableMCUDetails,
            QOverload<QString, float, QString>::of(&MCUUpgradeDetailsView::changeValue));
    connect(this, QOverload<QString, QString>::of(&DlgBatchFirmware::sig_onMCUChangeValue),
            m_ui->tableMCUDetails, QOverload<QString, QString>::of(&MCUUpgradeDetailsView::changeValue));
}

DlgBatchFirmware::~DlgBatchFirmware()
{
    AbortAll();
    delete m_ui;
}

void DlgBatchFirmware::AbortAll()
{
    // The map is copied and emptied first, so OnUploadRefused ignores any of these uploads from
    // then on.
    const QList<HttpConnect *> running = m_mapHttp.keys();
    m_mapHttp.clear();
    for (HttpConnect *pHttp : running) {
        disconnect(pHttp, nullptr, this, nullptr);
        pHttp->deleteLater(); // in its own thread; its requests end with it
    }
    // A worker deletes what is left to delete when it finishes.
    for (QThread *pWorker : qAsConst(m_vecWorkers)) {
        // The threads are children of this panel; waiting lets each one finish before the panel's
        // destruction deletes it.
        pWorker->quit();
        pWorker->wait();
    }
}

// Creates the pool on the first call and keeps it for later runs; the index picks a thread
// round-robin.
QThread *DlgBatchFirmware::Worker(int nIndex)
{
    if (m_vecWorkers.isEmpty()) {
        // Between two and four threads: an ideal count of 8 gives 4, and an ideal count of 1 gives
        // 2.
        const int nCount = qBound(2, QThread::idealThreadCount(), 4);
        for (int i = 0; i < nCount; ++i) {
            auto *pWorker = new QThread(this);
            pWorker->setObjectName(QStringLiteral("firmware upload %1").arg(i));
            pWorker->start();
            m_vecWorkers << pWorker;
        }
    }
    // With three threads, index 5 maps to the thread at index 2; Update passes the number of
    // uploads already created.
    return m_vecWorkers.at(nIndex % m_vecWorkers.size());
}

// Tries this panel's records first, then every unit connected here; a missing key yields a record
// with no device.
QString DlgBatchFirmware::DeviceName(const QString &strIP) const
{
    const CHOIDev *pDev = m_mapRecords.value(strIP).pDev;
    if (!pDev) {
        for (const CHOIDev *pConnected : m_setConnected) {
            if (pConnected->GetIpAddr() == strIP) {
                pDev = pConnected;
                break;
            }
        }
    }
    if (!pDev)
        return QString();
    return pDev->GetName().isEmpty() ? pDev->GetHostName() : pDev->GetName();
}

QLabel *DlgBatchFirmware::StatusLabel(uchar u8Type) const
{
    return u8Type == HttpConnect::E_PT_MCU ? m_ui->labMCUStatus : m_ui->labARMStatus;
}

QString DlgBatchFirmware::Counted(const QString &strText) const
{
    // With 3 targets handed over out of 10, this gives "3/10(text)"; failed targets are not in the
    // first number.
    return QStringLiteral("%1/%2(%3)").arg(m_nFinished).arg(m_nTargets).arg(strText);
}

void DlgBatchFirmware::ChangeRow(uchar u8Type, const QString &strIP, float fProgress, const QString &strState)
{
    // Only an address with a record keeps the shown progress, which slotHttpSendBytes compares
    // against.
    auto it = m_mapRecords.find(strIP);
    if (it != m_mapRecords.end())
        it->fProgress = fProgress;
    if (u8Type == HttpConnect::E_PT_MCU)
        emit sig_onMCUChangeValue(strIP, fProgress, strState);
    else
        emit sig_onARMChangeValue(strIP, fProgress, strState);
}

void DlgBatchFirmware::SetButtonsEnabled(bool bEnabled)
{
    // All four buttons go together, so an ARM run and an MCU run never overlap.
    for (QWidget *button : {m_ui->btnARMBrowse, m_ui->btnARMUpdate, m_ui->btnMCUBrowse, m_ui->btnMCUUpdate})
        button->setEnabled(bEnabled);
}

void DlgBatchFirmware::on_btnARMBrowse_clicked()
{
    Browse(HttpConnect::E_PT_ARM);
}

void DlgBatchFirmware::on_btnMCUBrowse_clicked()
{
    Browse(HttpConnect::E_PT_MCU);
}

void DlgBatchFirmware::on_btnARMUpdate_clicked()
{
    Update(HttpConnect::E_PT_ARM);
}

void DlgBatchFirmware::on_btnMCUUpdate_clicked()
{
    Update(HttpConnect::E_PT_MCU);
}

void DlgBatchFirmware::Browse(uchar u8Type)
{
    const bool bArm = u8Type == HttpConnect::E_PT_ARM;
    const QString strPath = ChooseFirmwarePackage(this, u8Type, bArm ? m_strARMDir : m_strMCUDir);
    if (strPath.isEmpty())
        return;
    (bArm ? m_ui->lineEditARM : m_ui->lineEditMCU)->setText(strPath);
    (bArm ? m_strARMPath : m_strMCUPath) = strPath;
}

void DlgBatchFirmware::Update(uchar u8Type)
{
    const bool bArm = u8Type == HttpConnect::E_PT_ARM;
    const QString strPath = bArm ? m_strARMPath : m_strMCUPath;
    if (strPath.isEmpty()) {
        ShowInformationBox(this, tr("Propmt"), tr("Please select the uploaded file."));
        return;
    }
    if (!m_mapHttp.isEmpty())
        return; // a run is going: the same package must not go to a unit twice
    bArm ? emit sig_onARMClear() : emit sig_onMCUClear();
    m_nFinished = 0;
    m_nEnded = 0;
    QList<CHOIDev *> devices;
    // Without a window there are no targets; the label is reset before the check, so a refused run
    // still shows 0%.
    m_nTargets = m_pWindow ? m_pWindow->GetCheckedDevices(devices) : 0;
    StatusLabel(u8Type)->setText(tr("Uploaded completed: 0%"));
    if (m_nTargets == 0) {
        ShowInformationBox(this, tr("Prompt"), tr("Please select the device you need to upgrade."));
        return;
    }
    m_bRunStarted = true;
    SetButtonsEnabled(false);

    QList<CHOIDev *> targets;
    QSet<QString> ips;
    for (CHOIDev *pDev : qAsConst(devices)) {
        // One upload per address: a second device on the same address would receive it twice.
        if (pDev && !ips.contains(pDev->GetIpAddr())) {
            ips.insert(pDev->GetIpAddr());
            targets << pDev;
        }
    }
    // The run's size is recounted after null entries and duplicates are dropped: 5 checked units,
    // one null and two on the same address, give 3.
    m_nTargets = targets.size();
    for (CHOIDev *pDev : qAsConst(targets)) {
        // Each unit is connected once for the panel's life, for its install reports; its
        // destruction removes it from the set.
        if (!m_setConnected.contains(pDev)) {
            m_setConnected.insert(pDev);
            connect(pDev, &CHOIDev::OnNotifyUIEvent, this, &DlgBatchFirmware::slotOnNotifyUIEvent);
            connect(pDev, &QObject::destroyed, this, [this, pDev]() { m_setConnected.remove(pDev); });
        }
        const QString strIP = pDev->GetIpAddr();
        // Created without a parent, because an object with a parent cannot be moved to another
        // thread.
        auto *pHttp = new HttpConnect;
        pHttp->moveToThread(Worker(m_mapHttp.size()));
        connect(pHttp, QOverload<QString, uchar, QVariant>::of(&HttpConnect::OnGetMapUploadStatus), this,
                &DlgBatchFirmware::slotHttpFinish);
        connect(pHttp, &HttpConnect::signalSendBytes, this, &DlgBatchFirmware::slotHttpSendBytes);
        UpgradeRecord record;
        record.pDev = pDev;
        m_mapRecords.insert(strIP, record);
        m_mapHttp.insert(pHttp, strIP);
        // Started in its thread; a refusal comes back here. The workers are stopped before
        // this panel goes, so the answer never reaches a panel that is gone.
        QMetaObject::invokeMethod(
            pHttp,
            [this, pHttp, strPath, strIP, u8Type]() {
                // UploadFile runs in the worker thread; a false result sends the refusal back to
                // the GUI thread rather than touching the panel from here.
                if (!pHttp->UploadFile(strPath, strIP, u8Type))
                    QMetaObject::invokeMethod(
                        this, [this, pHttp, strIP, u8Type]() { OnUploadRefused(pHttp, strIP, u8Type); },
                        Qt::QueuedConnection);
            },
            Qt::QueuedConnection);
    }
}

void DlgBatchFirmware::OnUploadRefused(HttpConnect *pHttp, const QString &strIP, uchar u8Type)
{
    // An upload that is no longer in the map has already ended or been aborted, so a late refusal
    // changes nothing.
    if (!m_mapHttp.remove(pHttp))
        return;
    qCWarning(lcUi) << "Upload failed" << strIP;
    disconnect(pHttp, nullptr, this, nullptr);
    pHttp->deleteLater();
    ChangeRow(u8Type, strIP, 0, tr("Upload failed")); // an ended target, failed
    EndTarget(strIP);
}

// Counts failed and handed-over targets alike; the buttons come back once this reaches the run's
// size, for example 3 targets with one refused and two handed over.
void DlgBatchFirmware::EndTarget(const QString &strIP)
{
    ++m_nEnded;
    qCDebug(lcUi) << "+++target ended" << strIP << m_nEnded << "/" << m_nTargets;
    if (m_nEnded >= m_nTargets)
        SetButtonsEnabled(true);
}

// Updates the status label on every report, but the row only when something visible changes: the
// first report, the 100% mark, or a new whole percent. So 41.2 followed by 41.7 changes nothing,
// while 41.7 followed by 42.1 does.
void DlgBatchFirmware::slotHttpSendBytes(QString strIP, float fPerComplete, uchar u8Type)
{
    // Two decimals, so 99.996 already reads "100.00" and takes the completion branch.
    const QString strPercent = QString::number(fPerComplete, 'f', 2);
    StatusLabel(u8Type)->setText(Counted(tr("Uploaded completed: %1%").arg(strPercent)));
    auto it = m_mapRecords.find(strIP);
    if (it == m_mapRecords.end())
        return;
    // The first report of a target only marks it as started, and its row shows 0 whatever the
    // percent.
    if (!it->bStarted) {
        it->bStarted = true;
        ChangeRow(u8Type, strIP, 0, tr(kStateUploading));
    } else if (strPercent == QLatin1String("100.00")) {
        // ARM rows get the completion text on each 100% report, MCU rows only on the first one.
        if (u8Type != HttpConnect::E_PT_MCU || !it->bCompleteShown) {
            it->bCompleteShown = true;
            ChangeRow(u8Type, strIP, fPerComplete, tr(kStateUploaded));
        }
    } else if (int(fPerComplete) != int(it->fProgress)) {
        // The row shows whole percents: a report that changes nothing there is not passed on.
        ChangeRow(u8Type, strIP, fPerComplete, tr(kStateUploading));
    }
}

void DlgBatchFirmware::slotHttpFinish(QString strDevName, uchar u8Type, QVariant code)
{
    auto *pHttp = qobject_cast<HttpConnect *>(sender());
    // Only uploads of the current run are handled; one that has already ended, was aborted or has
    // no address reports nothing.
    if (!pHttp || !m_mapHttp.contains(pHttp) || strDevName.isEmpty())
        return;
    auto it = m_mapRecords.find(strDevName);
    // A missing code or anything other than 200 fails the target, whether the upload or the
    // install request was under way.
    if (code.isNull() || code.toInt() != 200) {
        const bool bStalled = pHttp->HasStalled();
        m_mapHttp.remove(pHttp);
        disconnect(pHttp, nullptr, this, nullptr);
        pHttp->deleteLater();
        // Stall seconds are rounded up: an uploadStallMs of 15500 shows 16.
        const QString strState = bStalled ? tr("No progress for %1 seconds, upload failed")
                                                .arg((Timing::instance().uploadStallMs + 999) / 1000)
                                          : tr("Returns an error,Upload failed");
        ChangeRow(u8Type, strDevName, it != m_mapRecords.end() ? it->fProgress : 0, strState);
        StatusLabel(u8Type)->setText(Counted(strState));
        EndTarget(strDevName);
        // One box at a time: while it is open the other targets go on, and further
        // failures show in their rows.
        if (!m_bFailureShown) {
            m_bFailureShown = true;
            ShowInformationBox(this, tr("Prompt"), tr("Returns an error,Upload failed"));
            m_bFailureShown = false;
        }
        return;
    }
    if (it == m_mapRecords.end()) {
        StatusLabel(u8Type)->clear();
        return;
    }
    // Stage 0 means the upload succeeded, so the install request is queued to the worker thread,
    // where the same object later answers again.
    if (it->nStage == 0) {
        it->nStage = 1;
        QMetaObject::invokeMethod(
            pHttp, [pHttp, strDevName, u8Type]() { pHttp->SendUpdateAction(strDevName, u8Type); },
            Qt::QueuedConnection);
        StatusLabel(u8Type)->setText(Counted(tr("During upgrade...")));
        return;
    }
    // Stage 1 means the install request was accepted and the target is handed over.
    m_mapHttp.remove(pHttp);
    disconnect(pHttp, nullptr, this, nullptr);
    pHttp->deleteLater();
    ++m_nFinished;
    const QString strText =
        Counted(tr("Upgrade package file upload is complete, please wait for installation."));
    StatusLabel(u8Type)->setText(strText);
    ChangeRow(u8Type, strDevName, 100, strText);
    EndTarget(strDevName);
}

void DlgBatchFirmware::slt_onARMLabelClicked()
{
    m_bARMDetailsShown = !m_bARMDetailsShown;
    m_ui->tableARMDetails->setVisible(m_bARMDetailsShown);
}

void DlgBatchFirmware::slt_onMCULabelClicked()
{
    m_bMCUDetailsShown = !m_bMCUDetailsShown;
    m_ui->tableMCUDetails->setVisible(m_bMCUDetailsShown);
}

void DlgBatchFirmware::slot_onInstallProgress(QString strIP, float progress)
{
    emit sig_onMCUChangeValue(strIP, progress, tr("Installing..."));
}

void DlgBatchFirmware::slotOnNotifyUIEvent(CHOIDev *pDev, QByteArray strParamName, QByteArray strParamValue)
{
    // Only "dev update" reports are followed; other notifications from a connected unit are
    // ignored.
    if (!pDev || strParamName != "dev update")
        return;
    // The unit's installation reports go to the MCU table, whichever package started it.
    float fProgress = 0;
    // If the report holds a number, the row gets it as progress; if not, only the row's text
    // changes.
    if (FirmwareReport::LastNumber(strParamValue, &fProgress))
        emit sig_onMCUChangeValue(pDev->GetIpAddr(), fProgress, QString::fromUtf8(strParamValue));
    else
        emit sig_onMCUChangeValue(pDev->GetIpAddr(), QString::fromUtf8(strParamValue));
}
