#include "ui/shell/dlgdevallocationlocation.h"
#include "ui_dlgdevallocationlocation.h"

#include "core/common/gfunction.h"
#include "core/common/logging.h"
#include "core/device/hoidev.h"
#include "core/registry/hoidevmgr.h"
#include "ui/common/messagebox.h"

DlgDevAllocationLocation::DlgDevAllocationLocation(CHOIDev *pDev, CHOIDevMgr *pDevMgr, QWidget *parent)
    : QDialog(parent), m_ui(new Ui::DlgDevAllocationLocation), m_pDev(pDev), m_pDevMgr(pDevMgr)
{
    m_ui->setupUi(this);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    if (m_pDev) {
        m_ui->labMAC->setText(m_pDev->GetMac());
        m_ui->labIP->setText(m_pDev->GetIpAddr());
    }
    connect(m_ui->cmbBuilding, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &DlgDevAllocationLocation::slt_onBuildingCurrentIndexChanged);
    connect(m_ui->cmbFloor, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &DlgDevAllocationLocation::slt_onFloorCurrentIndexChanged);
    connect(m_ui->cmbRoom, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &DlgDevAllocationLocation::slt_onRoomCurrentIndexChanged);
    connect(m_ui->btnOk, &QPushButton::clicked, this, &DlgDevAllocationLocation::slt_onBtnOkClickedEvent);
    connect(m_ui->btnCancel, &QPushButton::clicked, this,
            &DlgDevAllocationLocation::slt_onBtnCancelClickedEvent);

    QStringList listBuildings;
    if (m_pDevMgr)
        m_pDevMgr->GetBuildings(listBuildings);
    Refill(m_ui->cmbBuilding, listBuildings);
    const int nIndex =
        m_pDev ? m_ui->cmbBuilding->findText(m_pDev->GetBuilding(), Qt::MatchExactly | Qt::MatchCaseSensitive)
               : -1;
    m_ui->cmbBuilding->setCurrentIndex(nIndex);
    adjustSize();
    setFixedSize(size());
}

DlgDevAllocationLocation::~DlgDevAllocationLocation()
{
    delete m_ui;
}

void DlgDevAllocationLocation::slt_onBuildingCurrentIndexChanged(int index)
{
    qCDebug(lcUi) << "select item index:" << index;
    QStringList listFloors;
    if (m_pDevMgr && index >= 0)
        m_pDevMgr->GetFloors(m_ui->cmbBuilding->itemText(index), listFloors);
    Refill(m_ui->cmbFloor, listFloors);
    int nFloor = listFloors.isEmpty() ? -1 : 0;
    if (index >= 0 && !m_bFloorPreset) {
        // The device's own floor is offered once, on the first building shown.
        m_bFloorPreset = true;
        const int nOwn =
            m_pDev ? m_ui->cmbFloor->findText(m_pDev->GetFloor(), Qt::MatchExactly | Qt::MatchCaseSensitive)
                   : -1;
        if (nOwn >= 0)
            nFloor = nOwn;
    }
    m_ui->cmbFloor->setCurrentIndex(nFloor);
    if (nFloor < 0)
        slt_onFloorCurrentIndexChanged(-1);
}

void DlgDevAllocationLocation::slt_onFloorCurrentIndexChanged(int index)
{
    QStringList listRooms;
    if (m_pDevMgr && index >= 0) {
        QList<CHOIDev *> listDevices;
        m_pDevMgr->GetRoomDevices(m_ui->cmbBuilding->currentText(), m_ui->cmbFloor->itemText(index),
                                  listDevices);
        for (const CHOIDev *pDev : qAsConst(listDevices))
            listRooms << pDev->GetHostName();
    }
    Refill(m_ui->cmbRoom, listRooms);
    int nRoom = listRooms.isEmpty() ? -1 : 0;
    if (index >= 0 && !m_bRoomPreset) {
        m_bRoomPreset = true;
        const int nOwn =
            m_pDev ? m_ui->cmbRoom->findText(m_pDev->GetHostName(), Qt::MatchExactly | Qt::MatchCaseSensitive)
                   : -1;
        if (nOwn >= 0)
            nRoom = nOwn;
    }
    m_ui->cmbRoom->setCurrentIndex(nRoom);
}

void DlgDevAllocationLocation::Refill(QComboBox *pCombo, const QStringList &listTexts)
{
    // Filled quietly with nothing selected, so that the caller's selection is the one
    // that announces itself.
    const QSignalBlocker blocker(pCombo);
    pCombo->clear();
    pCombo->addItems(listTexts);
    pCombo->setCurrentIndex(-1);
    pCombo->setEditText(QString());
}

void DlgDevAllocationLocation::slt_onRoomCurrentIndexChanged(int index)
{
    qCDebug(lcUi) << "select room index:" << index;
}

void DlgDevAllocationLocation::slt_onBtnOkClickedEvent()
{
    // The names offered here come from other units; typed or offered, a control character
    // in one would end the command line early or act on the unit's shell.
    const QString strBuilding = CommandLineValue(m_ui->cmbBuilding->currentText());
    const QString strFloor = CommandLineValue(m_ui->cmbFloor->currentText());
    const QString strRoom = CommandLineValue(m_ui->cmbRoom->currentText());
    if (strBuilding.isEmpty()) {
        ShowCriticalBox(this, tr("Critical"), tr("building item cannot be empty"));
        return;
    }
    if (strFloor.isEmpty()) {
        ShowCriticalBox(this, tr("Critical"), tr("floor item cannot be empty"));
        return;
    }
    if (strRoom.isEmpty()) {
        ShowCriticalBox(this, tr("Critical"), tr("room item cannot be empty"));
        return;
    }
    if (!m_pDev || !m_pDev->IsOnline()) {
        ShowCriticalBox(this, tr("Critical"), tr("The device is not online."));
        return;
    }
    const QString astrLines[] = {
        QStringLiteral("set dev pos building %1").arg(strBuilding),
        QStringLiteral("set dev pos floor %1").arg(strFloor),
        QStringLiteral("set dev pos room %1").arg(strRoom),
    };
    for (const QString &strLine : astrLines) {
        if (!m_pDev->PushCommand(strLine.toUtf8().constData(), true, false))
            ShowCriticalBox(this, tr("Critical"), tr("Send command fault"));
    }
}

void DlgDevAllocationLocation::slt_onBtnCancelClickedEvent()
{
    close();
}
