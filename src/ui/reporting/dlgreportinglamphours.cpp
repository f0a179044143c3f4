/*
 * Asks a room's unit for its lamp hours and shows the answer. ShowDevice sets the room label and
 * remembers the device. It connects once to that device's UI notifications, pushes the UART
 * command and hands the returned ticket to the failure notice. slotOnNotifyUIEvent then fills the
 * edit when the shown unit reports "dev uartpasthu".
 */
#include "ui/reporting/dlgreportinglamphours.h"
#include "ui_dlgreportinglamphours.h"

#include "core/common/logging.h"
#include "core/device/hoidev.h"
#include "core/registry/locationindex.h"
#include "ui/common/linefailurenotice.h"
#include "ui/common/messagebox.h"
#include "ui/pages/locationnode.h"

DlgReportingLampHours::DlgReportingLampHours(CHOIDevMgr *pDevMgr, QWidget *parent)
    : QDialog(parent), m_ui(new Ui::DlgReportingLampHours), m_pDevMgr(pDevMgr),
      m_pNotice(new LineFailureNotice(this))
{
    m_ui->setupUi(this);
}

DlgReportingLampHours::~DlgReportingLampHours()
{
    delete m_ui;
}

QString DlgReportingLampHours::GetLampHours() const
{
    return m_ui->editLampHours->text();
}

void DlgReportingLampHours::ShowDevice(QTreeWidgetItem *pItem)
{
    m_ui->labRoom->setText(pItem ? pItem->text(LocationNode::kColText) : QString());
    CHOIDev *pDev = LocationNode::Device(pItem);
    // Only a room node that carries a device is asked; the room label above is set even when the
    // node is not a room.
    if (LocationNode::Level(pItem) != E_NL_ROOM || !pDev) {
        qCDebug(lcUi) << "Unknown node type";
        return;
    }
    // Set before the online check, so later notifications are matched against this unit even when
    // it is offline now.
    m_pDev = pDev;
    if (!pDev->IsOnline()) {
        ShowCriticalBox(this, tr("Critical"), tr("The device is not online."));
        return;
    }
    // The set keeps one device from being connected twice, which would run the slot twice per
    // notification. The destroyed hook drops the address, so a new device at that address connects
    // again.
    if (!m_setConnected.contains(pDev)) {
        m_setConnected.insert(pDev);
        connect(pDev, &CHOIDev::OnNotifyUIEvent, this, &DlgReportingLampHours::slotOnNotifyUIEvent);
        connect(pDev, &QObject::destroyed, this, [this, pDev]() { m_setConnected.remove(pDev); });
    }
    const quint64 nTicket =
        pDev->PushCommandLine(QByteArrayLiteral("set dev cuartdataexe lamphours"), true, true);
    // A zero ticket gets the "Send command fault" box.
    if (nTicket == 0)
        ShowCriticalBox(this, tr("Critical"), tr("Send command fault"));
    m_pNotice->Follow(pDev, nTicket,
                      tr("%1 did not answer: its lamp hours are not known.").arg(pDev->GetHostName()));
}

void DlgReportingLampHours::on_btnReturn_clicked()
{
    emit sig_onReturnEvent();
}

void DlgReportingLampHours::slotOnNotifyUIEvent(CHOIDev *pDev, QByteArray strParamName,
                                                QByteArray strParamValue)
{
    qCDebug(lcUi) << "recv notify event.";
    // Notifications from other units, or for other parameters, are ignored; IsSameUnit decides
    // what counts as the same unit, not pointer equality.
    if (!m_pDev || !CLocationIndex::IsSameUnit(m_pDev, pDev) || strParamName != "dev uartpasthu")
        return;
    m_ui->editLampHours->setText(QStringLiteral("%1").arg(QString::fromUtf8(strParamValue)));
}
