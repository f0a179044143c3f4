/*
 * Shows the firmware versions of the current room's unit and upgrades that unit with one package
 * at a time. slt_onLoadData finds the unit, shows its addresses and, if it is online, asks for all
 * its versions; the answer arrives through slotOnNotifyUIEvent and fills six labels. Update starts
 * one HttpConnect in the GUI thread. slotHttpFinish sends the install request after the upload,
 * and ends the upgrade on the second success or on any error. m_pHttp is set while an upgrade
 * runs; EndUpgrade releases it and re-enables the buttons.
 */
#include "ui/firmware/dlgfirmwareroomset.h"
#include "ui_dlgfirmwareroomset.h"

#include "core/common/logging.h"
#include "core/common/timing.h"
#include "core/device/hoidev.h"
#include "core/firmware/httpconnect.h"
#include "core/registry/locationindex.h"
#include "ui/common/linefailurenotice.h"
#include "ui/common/messagebox.h"
#include "ui/firmware/firmwarepackagechooser.h"
#include "ui/pages/locationnode.h"

DlgFirmwareRoomSet::DlgFirmwareRoomSet(CHOIDevMgr *pDevMgr, QWidget *parent)
    : DlgBase(pDevMgr, parent), m_ui(new Ui::DlgFirmwareRoomSet), m_pNotice(new LineFailureNotice(this))
{
    m_ui->setupUi(this); // the four buttons reach their on_..._clicked slots by name
    // Version numbers keep their column apart from the RX captions beside them.
    for (QLabel *label : {m_ui->labTxCore, m_ui->labTxInVideo, m_ui->labTxWallBoard, m_ui->labRxCore,
                          m_ui->labRxInVideo, m_ui->labRxScaler})
        label->setMinimumWidth(140);
}

DlgFirmwareRoomSet::~DlgFirmwareRoomSet()
{
    if (m_pHttp) { // an upgrade still running goes with the page, without reporting back
        // Disconnected first, so anything it sends while being destroyed reaches no slot of this
        // page.
        disconnect(m_pHttp, nullptr, this, nullptr);
        delete m_pHttp;
    }
    delete m_ui;
}

void DlgFirmwareRoomSet::slt_onLoadData(QString)
{
    // Versions are cleared and shown first, so a missing or offline unit leaves blank labels
    // rather than the previous unit's versions.
    m_listVersion.clear();
    ShowVersions();
    bool bOnline = false;
    CHOIDev *pDev = GetCurrentRoomDevice(bOnline);
    // Reset so that Update goes no further until an online unit is loaded.
    m_pDev = nullptr;
    if (!pDev)
        return;
    m_ui->labIpAddr->setText(pDev->GetIpAddr());
    m_ui->labMacAddr->setText(pDev->GetMac());
    if (!bOnline)
        return;
    m_pDev = pDev;
    ConnectDevice(pDev);
    const quint64 nTicket = pDev->PushCommandLine(QByteArrayLiteral("get dev verall"), true, false);
    // A ticket of 0 means the command was not sent.
    if (nTicket == 0)
        ShowCriticalBox(this, tr("Critical"), tr("Send command fault"));
    m_pNotice->Follow(pDev, nTicket,
                      tr("%1 did not answer: its firmware versions are not known.").arg(pDev->GetHostName()));
}

void DlgFirmwareRoomSet::slt_onSearchData(QString strSearchText)
{
    qCDebug(lcUi) << "+++Search text:" << strSearchText;
}

void DlgFirmwareRoomSet::ConnectDevice(CHOIDev *pDev)
{
    // Connects each unit once; its destruction drops it from the set, so an object later at the
    // same pointer is connected anew.
    if (m_setConnected.contains(pDev))
        return;
    m_setConnected.insert(pDev);
    connect(pDev, &CHOIDev::OnNotifyUIEvent, this, &DlgFirmwareRoomSet::slotOnNotifyUIEvent);
    connect(pDev, &CHOIDev::OnNotifyUIIPAddr, this, &DlgFirmwareRoomSet::slotOnNotifyUIIPAddr);
    connect(pDev, &QObject::destroyed, this, [this, pDev]() { m_setConnected.remove(pDev); });
}

void DlgFirmwareRoomSet::parserRspDevVerAll(const QByteArray &value)
{
    // Answers accumulate until the next load, and ShowVersions draws them all.
    m_listVersion.append(FirmwareReport::ParseDevVerAll(value));
}

QLabel *DlgFirmwareRoomSet::VersionLabel(const QString &strName) const
{
    // Names must match exactly, case included; an unknown name gets no label and is skipped.
    if (strName == QLatin1String("TX-Core"))
        return m_ui->labTxCore;
    if (strName == QLatin1String("TX-In-Video"))
        return m_ui->labTxInVideo;
    if (strName == QLatin1String("TX-WallBoard"))
        return m_ui->labTxWallBoard;
    if (strName == QLatin1String("RX-Core"))
        return m_ui->labRxCore;
    if (strName == QLatin1String("RX-In-Video"))
        return m_ui->labRxInVideo;
    if (strName == QLatin1String("RX-Scaler"))
        return m_ui->labRxScaler;
    return nullptr;
}

void DlgFirmwareRoomSet::ShowVersions()
{
    for (QLabel *label : {m_ui->labTxCore, m_ui->labTxInVideo, m_ui->labTxWallBoard, m_ui->labRxCore,
                          m_ui->labRxInVideo, m_ui->labRxScaler})
        label->clear();
    // Goes in list order, so a later entry with the same name overwrites an earlier one.
    for (const T_DevVersion &version : qAsConst(m_listVersion)) {
        if (QLabel *label = VersionLabel(version.Name))
            label->setText(version.Number);
    }
}

QLabel *DlgFirmwareRoomSet::StatusLabel(uchar u8Type) const
{
    // Every type other than MCU uses the ARM label.
    return u8Type == HttpConnect::E_PT_MCU ? m_ui->labMCUStatus : m_ui->labARMStatus;
}

void DlgFirmwareRoomSet::slotOnNotifyUIEvent(CHOIDev *pDev, QByteArray strParamName, QByteArray strParamValue)
{
    // Takes only reports from the unit of the item now shown, as CLocationIndex::IsSameUnit judges
    // it.
    if (!CLocationIndex::IsSameUnit(LocationNode::Device(GetCurrentItem()), pDev))
        return;
    if (strParamName == "get dev verall") {
        parserRspDevVerAll(strParamValue);
        ShowVersions();
    } else if (strParamName == "dev update") {
        float fProgress = 0;
        QString strText = QString::fromUtf8(strParamValue);
        if (FirmwareReport::LastNumber(strParamValue, &fProgress)) {
            qCDebug(lcUi) << "+++install progress" << fProgress;
            strText = tr("%1 complete").arg(strText);
        }
        // Install reports go to the label of the type last passed to Update; a report that holds a
        // number gets "complete" appended.
        StatusLabel(m_u8Type)->setText(strText);
    }
}

void DlgFirmwareRoomSet::slotOnNotifyUIIPAddr(QByteArray strIPAddr)
{
    const auto *pSender = qobject_cast<const CHOIDev *>(sender());
    // A call with no sending unit is accepted; a report from any unit other than the loaded one is
    // ignored.
    if (pSender && pSender != m_pDev)
        return;
    m_ui->labIpAddr->setText(QString::fromUtf8(strIPAddr));
}

void DlgFirmwareRoomSet::on_btnARMBrowse_clicked()
{
    Browse(HttpConnect::E_PT_ARM);
}

void DlgFirmwareRoomSet::on_btnMCUBrowse_clicked()
{
    Browse(HttpConnect::E_PT_MCU);
}

void DlgFirmwareRoomSet::on_btnARMUpdate_clicked()
{
    Update(HttpConnect::E_PT_ARM);
}

void DlgFirmwareRoomSet::on_btnMCUUpdate_clicked()
{
    Update(HttpConnect::E_PT_MCU);
}

void DlgFirmwareRoomSet::Browse(uchar u8Type)
{
    const bool bArm = u8Type == HttpConnect::E_PT_ARM;
    const QString strPath = ChooseFirmwarePackage(this, u8Type, bArm ? m_strARMDir : m_strMCUDir);
    if (strPath.isEmpty())
        return;
    (bArm ? m_ui->lineEditARM : m_ui->lineEditMCU)->setText(strPath);
    (bArm ? m_strARMPath : m_strMCUPath) = strPath;
}

void DlgFirmwareRoomSet::SetButtonsEnabled(bool bEnabled)
{
    for (QWidget *button : {m_ui->btnARMBrowse, m_ui->btnARMUpdate, m_ui->btnMCUBrowse, m_ui->btnMCUUpdate})
        button->setEnabled(bEnabled);
}

void DlgFirmwareRoomSet::Update(uchar u8Type)
{
    const QString strPath = u8Type == HttpConnect::E_PT_ARM ? m_strARMPath : m_strMCUPath;
    if (strPath.isEmpty()) {
        ShowInformationBox(this, tr("Propmt"), tr("Please select the uploaded file."));
        return;
    }
    // Without an online unit loaded, nothing happens and no message is shown.
    if (!m_pDev)
        return;
    SetButtonsEnabled(false);
    // Kept for the install reports, which do not carry the type.
    m_u8Type = u8Type;
    ConnectDevice(m_pDev);
    // A child of this page that lives in the GUI thread, so UploadFile's refusal is known at once.
    auto *pHttp = new HttpConnect(this);
    connect(pHttp, QOverload<QString, uchar, QVariant>::of(&HttpConnect::OnGetMapUploadStatus), this,
            &DlgFirmwareRoomSet::slotHttpFinish);
    connect(pHttp, &HttpConnect::signalSendBytes, this,
            [this](QString, float fPerComplete, uchar u8Kind) { slotHttpSendBytes(fPerComplete, u8Kind); });
    // Set before the upload starts, because slotHttpFinish accepts only the upload held here.
    m_pHttp = pHttp;
    m_nStage = 0;
    StatusLabel(u8Type)->setText(tr("Uploaded completed: 0%"));
    if (!pHttp->UploadFile(strPath, m_pDev->GetIpAddr(), u8Type)) {
        // Nothing was sent: the page is usable again at once.
        EndUpgrade();
        StatusLabel(u8Type)->setText(tr("Upload failed"));
        ShowCriticalBox(this, tr("Error"), tr("Upload failed"));
    }
}

void DlgFirmwareRoomSet::EndUpgrade()
{
    if (m_pHttp) {
        disconnect(m_pHttp, nullptr, this, nullptr);
        // Uses deleteLater because this may run inside the object's own signal, through
        // slotHttpFinish.
        m_pHttp->deleteLater();
        m_pHttp = nullptr;
    }
    SetButtonsEnabled(true);
}

void DlgFirmwareRoomSet::slotHttpSendBytes(float fPerComplete, uchar u8Type)
{
    // With only one upload at a time, the reporting address is not checked.
    StatusLabel(u8Type)->setText(tr("Uploaded completed: %1%").arg(QString::number(fPerComplete, 'f', 2)));
}

void DlgFirmwareRoomSet::slotHttpFinish(QString strDevName, uchar u8Type, QVariant code)
{
    auto *pHttp = qobject_cast<HttpConnect *>(sender());
    // A stale upload, or one with no address, is ignored.
    if (!pHttp || pHttp != m_pHttp || strDevName.isEmpty())
        return;
    if (code.isNull() || code.toInt() != 200) {
        // Read before EndUpgrade releases the object; stall seconds are rounded up, so 15500 ms
        // shows 16.
        const bool bStalled = m_pHttp && m_pHttp->HasStalled();
        EndUpgrade();
        // The label keeps no stale percentage: it tells how the upgrade ended.
        StatusLabel(u8Type)->setText(bStalled ? tr("No progress for %1 seconds, upload failed")
                                                    .arg((Timing::instance().uploadStallMs + 999) / 1000)
                                              : tr("Returns an error,Upload failed"));
        ShowCriticalBox(this, tr("Error"), tr("Returns an error,Upload failed"));
        return;
    }
    // Stage 0 means the upload succeeded, so the same object sends the install request and answers
    // once more.
    if (m_nStage == 0) {
        m_nStage = 1;
        m_pHttp->SendUpdateAction(strDevName, u8Type);
        StatusLabel(u8Type)->setText(tr("During upgrade..."));
        return;
    }
    // Stage 1 means the install request was accepted.
    EndUpgrade();
    StatusLabel(u8Type)->setText(
        tr("Upgrade package file upload is complete, please wait for installation."));
}
