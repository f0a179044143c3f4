#include "ui/devices/dlgdeviceroomset.h"
#include "ui_dlgdeviceroomset.h"

#include "core/common/logging.h"
#include "core/device/hoidev.h"
#include "core/registry/locationindex.h"
#include "ui/pages/locationnode.h"

DlgDeviceRoomSet::DlgDeviceRoomSet(CHOIDevMgr *pDevMgr, QWidget *parent)
    : DlgBase(pDevMgr, parent), m_ui(new Ui::DlgDeviceRoomSet)
{
    m_ui->setupUi(this);
}

DlgDeviceRoomSet::~DlgDeviceRoomSet()
{
    delete m_ui;
}

void DlgDeviceRoomSet::slt_onLoadData(QString)
{
    QTreeWidgetItem *pNode = GetCurrentItem();
    CHOIDev *pDev = LocationNode::Device(pNode);
    if (LocationNode::Level(pNode) != E_NL_ROOM || !pDev) {
        qCDebug(lcUi) << "Unknown node type";
        return;
    }
    m_pDev = pDev;
    if (!m_setConnected.contains(pDev)) {
        m_setConnected.insert(pDev);
        connect(pDev, &CHOIDev::OnNotifyUIEvent, this, &DlgDeviceRoomSet::slotOnNotifyUIEvent);
        // The device is bound here rather than looked up as the sender.
        connect(pDev, &CHOIDev::OnNotifyUIIPAddr, this,
                [this, pDev](QByteArray strIPAddr) { ShowIpAddr(pDev, strIPAddr); });
        // The set holds addresses only; a deleted device must not leave its address behind
        // for a new device that happens to get the same one.
        connect(pDev, &QObject::destroyed, this, [this, pDev]() { m_setConnected.remove(pDev); });
    }
    m_ui->labIpAddr->setText(pDev->GetIpAddr());
    m_ui->labMacAddr->setText(pDev->GetMac());
    m_ui->labDisplay->setText(pDev->GetUartAlias());
    pDev->PushCommand("get dev uartalias", true, false);
}

void DlgDeviceRoomSet::slt_onSearchData(QString)
{
}

void DlgDeviceRoomSet::slotOnNotifyUIEvent(CHOIDev *pDev, QByteArray strParamName, QByteArray strParamValue)
{
    qCDebug(lcUi) << "recv notify event.";
    if (!CLocationIndex::IsSameUnit(m_pDev, pDev))
        return;
    if (strParamName == "get dev uartalias" || strParamName == "dev uartalias")
        m_ui->labDisplay->setText(QString::fromUtf8(strParamValue));
    m_ui->labIpAddr->setText(m_pDev->GetIpAddr());
}

void DlgDeviceRoomSet::slotOnNotifyUIIPAddr(QByteArray strIPAddr)
{
    ShowIpAddr(qobject_cast<const CHOIDev *>(sender()), strIPAddr);
}

void DlgDeviceRoomSet::ShowIpAddr(const CHOIDev *pDev, const QByteArray &strIPAddr)
{
    // Every device this page has shown stays connected; only the one shown now may
    // change the address on display.
    if (pDev && pDev != m_pDev)
        return;
    m_ui->labIpAddr->setText(QString::fromUtf8(strIPAddr));
}
