/*
 * Lists the room devices under the current floor node by host name, and maps a click back to that
 * device's tree node. Each entry carries its device pointer. EntryDevice ignores entries whose
 * device has left the registry. The click handler then asks IsEntryNode, which a subclass may
 * override, to pick the matching room children.
 */
#include "ui/pages/dlgroomlist.h"
#include "ui_dlgroomlist.h"

#include "core/device/hoidev.h"
#include "core/registry/hoidevmgr.h"
#include "core/registry/locationindex.h"
#include "ui/pages/locationnode.h"

DlgRoomList::DlgRoomList(CHOIDevMgr *pDevMgr, QWidget *parent)
    : DlgListBase(pDevMgr, parent), m_ui(new Ui::DlgRoomList)
{
    m_ui->setupUi(this);
    connect(m_ui->listRoom, &QListWidget::itemClicked, this, &DlgRoomList::slt_itemClicked);
}

DlgRoomList::~DlgRoomList()
{
    delete m_ui;
}

QListWidget *DlgRoomList::GetListWidget() const
{
    return m_ui->listRoom;
}

CHOIDev *DlgRoomList::EntryDevice(const QListWidgetItem *pEntry) const
{
    if (!pEntry)
        return nullptr;
    CHOIDev *pDev = LocationNode::DevicePointer(pEntry->data(Qt::UserRole));
    // The entry may outlive its device (deleted from the tree meanwhile): only a device
    // still in the registry is used.
    if (!pDev || !GetDevMgr() || !GetDevMgr()->GetDevices().contains(pDev))
        return nullptr;
    return pDev;
}

void DlgRoomList::FillList(const QString &strFilter)
{
    QTreeWidgetItem *pNode = GetCurrentItem();
    if (!pNode)
        return; // keeps what it showed
    ClearList();
    if (LocationNode::Level(pNode) != E_NL_FLOOR)
        return;
    for (int i = 0; i < pNode->childCount(); ++i) {
        QTreeWidgetItem *pChild = pNode->child(i);
        // Only room-level children that carry a device are listed; other children are skipped.
        CHOIDev *pDev = LocationNode::Device(pChild);
        if (LocationNode::Level(pChild) != E_NL_ROOM || !pDev)
            continue;
        const QString strHostName = pDev->GetHostName();
        if (!strHostName.contains(strFilter, Qt::CaseInsensitive))
            continue;
        QListWidgetItem *pEntry = AddEntry(strHostName);
        // Stored under Qt::UserRole so EntryDevice can read it back through DevicePointer without
        // touching the object.
        pEntry->setData(Qt::UserRole, QVariant::fromValue(pDev));
    }
}

void DlgRoomList::slt_itemClicked(QListWidgetItem *item)
{
    CHOIDev *pDev = EntryDevice(item);
    QTreeWidgetItem *pNode = GetCurrentItem();
    if (!pDev || !pNode)
        return;
    for (int i = 0; i < pNode->childCount(); ++i) {
        QTreeWidgetItem *pChild = pNode->child(i);
        // Matched through IsEntryNode by device, unlike the floor list, which matches by displayed
        // text.
        if (LocationNode::Level(pChild) == E_NL_ROOM && IsEntryNode(pChild, item, pDev))
            emit sig_onListCtrlClickEvent(pChild);
    }
}

bool DlgRoomList::IsEntryNode(const QTreeWidgetItem *pNode, const QListWidgetItem *,
                              const CHOIDev *pDev) const
{
    // Compares the node's device with the entry's device through CLocationIndex::IsSameUnit; the
    // entry itself is not used here.
    return CLocationIndex::IsSameUnit(LocationNode::Device(pNode), pDev);
}
