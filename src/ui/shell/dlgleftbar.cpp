#include "ui/shell/dlgleftbar.h"
#include "ui_dlgleftbar.h"

#include "core/common/logging.h"
#include "ui/common/messagebox.h"
#include "core/device/hoidev.h"
#include "ui/shell/dlgdevallocationlocation.h"
#include "ui/pages/locationnode.h"

#include <QCursor>
#include <QHeaderView>
#include <QMenu>

using namespace LocationNode;

namespace {
const char kIconBuilding[] = ":/image/building.png";
const char kIconFloor[] = ":/image/floor.png";
const char kIconRoom[] = ":/image/room.png";
const char kIconUngrouped[] = ":/image/ungroup.png";
const QColor kColorOnline(QStringLiteral("#35A800"));
const QColor kColorOffline(QStringLiteral("#F08080"));

bool IsLocated(const CHOIDev *pDev)
{
    return !pDev->GetBuilding().isEmpty() && !pDev->GetFloor().isEmpty() && !pDev->GetHostName().isEmpty();
}

// An unlocated device may lack a host name; it is then shown by its MAC.
QString UngroupedText(const CHOIDev *pDev)
{
    return pDev->GetHostName().isEmpty() ? pDev->GetMac() : pDev->GetHostName();
}

// A building called "Ungrouped" is still a building: children are matched by level too.
QTreeWidgetItem *FindChild(QTreeWidgetItem *pParent, const QString &strText, int nLevel)
{
    for (int i = 0; i < pParent->childCount(); ++i) {
        QTreeWidgetItem *pChild = pParent->child(i);
        if (Level(pChild) == nLevel && pChild->text(kColText) == strText)
            return pChild;
    }
    return nullptr;
}
} // namespace

DlgLeftBar::DlgLeftBar(CHOIDevMgr *pDevMgr, QWidget *parent)
    : QWidget(parent)
    , m_ui(new Ui::DlgLeftBar)
    , m_pDevMgr(pDevMgr)
{
    m_ui->setupUi(this);
    QTreeWidget *pTree = m_ui->twDevManagerList;
    pTree->setHeaderHidden(true);
    pTree->setColumnWidth(0, 120);
    pTree->setColumnWidth(1, 60);
    pTree->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    pTree->header()->setStretchLastSection(false);

    connect(pTree, &QTreeWidget::itemClicked, this, &DlgLeftBar::slt_onTreeItemClicked);
    connect(m_ui->twDevManagerList, &LeftBarTree::sig_onTreeItemRClicked, this, &DlgLeftBar::slt_onTreeItemRClicked);
    if (m_pDevMgr) {
        connect(m_pDevMgr, &CHOIDevMgr::OnDeviceNotify, this, &DlgLeftBar::slt_onDeviceNotify);
        connect(m_pDevMgr, &CHOIDevMgr::OnDetectNewDevice, this, &DlgLeftBar::slt_onDetectNewDevice,
                Qt::DirectConnection);
    }
    LoadTree();
}

DlgLeftBar::~DlgLeftBar()
{
    delete m_ui;
}

QTreeWidget *DlgLeftBar::GetTree() const
{
    return m_ui->twDevManagerList;
}

namespace {
void CollectNodes(QTreeWidgetItem *pItem, QList<QTreeWidgetItem *> &listNodes)
{
    listNodes << pItem;
    for (int i = 0; i < pItem->childCount(); ++i)
        CollectNodes(pItem->child(i), listNodes);
}
} // namespace

// Every node, parents before children.
QList<QTreeWidgetItem *> DlgLeftBar::AllNodes() const
{
    QList<QTreeWidgetItem *> listNodes;
    QTreeWidget *pTree = m_ui->twDevManagerList;
    for (int i = 0; i < pTree->topLevelItemCount(); ++i)
        CollectNodes(pTree->topLevelItem(i), listNodes);
    return listNodes;
}

QTreeWidgetItem *DlgLeftBar::FindDeviceNode(const CHOIDev *pDev) const
{
    return m_hashDevNodes.value(pDev, nullptr);
}

// The nodes of every device that is the same unit as pDev (normally just pDev's own node;
// a device without MAC is a unit of its own). Looked up through the device index rather
// than by walking the tree: a large fleet reports its state changes in bursts, one per device.
QList<QTreeWidgetItem *> DlgLeftBar::NodesWithMac(const CHOIDev *pDev) const
{
    QList<QTreeWidgetItem *> listNodes;
    if (QTreeWidgetItem *pOwn = FindDeviceNode(pDev))
        listNodes << pOwn;
    if (!m_pDevMgr)
        return listNodes;
    for (const CHOIDev *pOther : m_pDevMgr->GetDevices()) {
        if (pOther == pDev || !SameUnit(pOther, pDev))
            continue;
        if (QTreeWidgetItem *pNode = FindDeviceNode(pOther))
            listNodes << pNode;
    }
    return listNodes;
}

// ---- building the tree ----------------------------------------------------------------------

void DlgLeftBar::LoadTree()
{
    QTreeWidget *pTree = m_ui->twDevManagerList;
    const QList<QTreeWidgetItem *> listOld = AllNodes();
    for (QTreeWidgetItem *pOld : listOld)
        emit sig_onTreeItemRemoved(pOld);
    m_hashDevNodes.clear();
    pTree->clear();
    pTree->setHeaderHidden(true);
    m_pTopItem = new QTreeWidgetItem(pTree, QStringList(tr("All Devices")));
    m_pTopItem->setData(kColText, Qt::UserRole, 0);

    if (m_pDevMgr) {
        QStringList listBuildings;
        m_pDevMgr->GetBuildings(listBuildings);
        for (const QString &strBuilding : qAsConst(listBuildings)) {
            QTreeWidgetItem *pBuilding = EnsureChild(m_pTopItem, strBuilding, E_NL_BUILDING, QLatin1String(kIconBuilding));
            QStringList listFloors;
            m_pDevMgr->GetFloors(strBuilding, listFloors);
            for (const QString &strFloor : qAsConst(listFloors)) {
                QTreeWidgetItem *pFloor = EnsureChild(pBuilding, strFloor, E_NL_FLOOR, QLatin1String(kIconFloor));
                QList<CHOIDev *> listDevices;
                m_pDevMgr->GetRoomDevices(strBuilding, strFloor, listDevices);
                for (CHOIDev *pDev : qAsConst(listDevices))
                    AddDeviceNode(pFloor, pDev, pDev->GetHostName());
            }
        }
        QList<CHOIDev *> listUnlocated;
        m_pDevMgr->GetUnlocatedDevices(listUnlocated);
        if (!listUnlocated.isEmpty()) {
            QTreeWidgetItem *pUngrouped = EnsureUngrouped();
            for (CHOIDev *pDev : qAsConst(listUnlocated)) {
                bool bShown = false;
                for (int i = 0; i < pUngrouped->childCount() && !bShown; ++i) {
                    bShown = SameUnit(Device(pUngrouped->child(i)), pDev);
                }
                if (!bShown)
                    AddDeviceNode(pUngrouped, pDev, UngroupedText(pDev));
            }
        }
    }
    pTree->expandAll();
    m_brushDefault = m_pTopItem->background(kColText);
}

QTreeWidgetItem *DlgLeftBar::EnsureChild(QTreeWidgetItem *pParent, const QString &strText, int nLevel,
                                         const QString &strIcon)
{
    QTreeWidgetItem *pChild = FindChild(pParent, strText, nLevel);
    if (pChild)
        return pChild;
    pChild = new QTreeWidgetItem(pParent, QStringList(strText));
    pChild->setIcon(kColText, QIcon(strIcon));
    SetLevel(pChild, nLevel);
    return pChild;
}

QTreeWidgetItem *DlgLeftBar::FindUngrouped() const
{
    for (int i = 0; m_pTopItem && i < m_pTopItem->childCount(); ++i) {
        if (Level(m_pTopItem->child(i)) == E_NL_UNGROUPED)
            return m_pTopItem->child(i);
    }
    return nullptr;
}

QTreeWidgetItem *DlgLeftBar::EnsureUngrouped()
{
    QTreeWidgetItem *pUngrouped = FindUngrouped();
    if (pUngrouped)
        return pUngrouped;
    pUngrouped = new QTreeWidgetItem(m_pTopItem, QStringList(tr("Ungrouped")));
    pUngrouped->setIcon(kColText, QIcon(QLatin1String(kIconUngrouped)));
    SetLevel(pUngrouped, E_NL_UNGROUPED);
    return pUngrouped;
}

QTreeWidgetItem *DlgLeftBar::AddDeviceNode(QTreeWidgetItem *pParent, CHOIDev *pDev, const QString &strText)
{
    auto *pNode = new QTreeWidgetItem(pParent, QStringList(strText));
    pNode->setIcon(kColText, QIcon(QLatin1String(kIconRoom)));
    SetLevel(pNode, E_NL_ROOM);
    SetDevice(pNode, pDev);
    m_hashDevNodes.insert(pDev, pNode);
    RefreshDeviceNode(pNode, pDev);
    connect(pDev, &CHOIDev::OnNotifyDevState, this, &DlgLeftBar::slt_onNotifyDevState, Qt::UniqueConnection);
    connect(pDev, &CHOIDev::OnNotifyDevPos, this, &DlgLeftBar::slt_onNotifyDevPos, Qt::UniqueConnection);
    connect(pDev, &QObject::destroyed, this, &DlgLeftBar::slt_onDeviceDestroyed, Qt::UniqueConnection);
    return pNode;
}

void DlgLeftBar::RefreshDeviceNode(QTreeWidgetItem *pNode, CHOIDev *pDev)
{
    pNode->setForeground(kColText, pDev->IsOnline() ? kColorOnline : kColorOffline);
    pNode->setToolTip(kColText, tr("MAC:%1 IP: %2").arg(pDev->GetMac(), pDev->GetIpAddr()));
}

// ---- following the registry -----------------------------------------------------------------

void DlgLeftBar::NotifyDeviceAdd(CHOIDev *pDev)
{
    qCDebug(lcUi) << "+++NotifyDeviceAdd";
    // One node per device: a device announced twice (found by a search and by a detector)
    // keeps its node.
    if (QTreeWidgetItem *pShown = FindDeviceNode(pDev)) {
        RefreshDeviceNode(pShown, pDev);
        return;
    }
    if (IsLocated(pDev)) {
        QTreeWidgetItem *pBuilding = EnsureChild(m_pTopItem, pDev->GetBuilding(), E_NL_BUILDING, QLatin1String(kIconBuilding));
        QTreeWidgetItem *pFloor = EnsureChild(pBuilding, pDev->GetFloor(), E_NL_FLOOR, QLatin1String(kIconFloor));
        AddDeviceNode(pFloor, pDev, pDev->GetHostName());
        m_pTopItem->setExpanded(true);
        pBuilding->setExpanded(true);
        pFloor->setExpanded(true);
    } else {
        QTreeWidgetItem *pUngrouped = EnsureUngrouped();
        AddDeviceNode(pUngrouped, pDev, UngroupedText(pDev));
        m_pTopItem->setExpanded(true);
        pUngrouped->setExpanded(true);
    }
}

void DlgLeftBar::NotifyDeviceStatus(CHOIDev *pDev)
{
    qCDebug(lcUi) << "+++NotifyDeviceStatus";
    const QList<QTreeWidgetItem *> listNodes = NodesWithMac(pDev);
    if (!listNodes.isEmpty())
        RefreshDeviceNode(listNodes.first(), pDev);
    NotifyDevicePos(pDev);
}

void DlgLeftBar::NotifyDevicePos(CHOIDev *pDev)
{
    qCDebug(lcUi) << "+++NotifyDevicePos";
    // The device nodes are gathered first: moving one prunes floors and buildings, and
    // pruning never destroys a device node.
    const QList<QTreeWidgetItem *> listNodes = NodesWithMac(pDev);
    for (QTreeWidgetItem *pNode : qAsConst(listNodes))
        RelocateNode(pNode, pDev);
    PruneTree();
}

// Puts the node where the device's position says. The node itself is moved, never
// recreated, so that pages showing it keep a valid node.
bool DlgLeftBar::RelocateNode(QTreeWidgetItem *pNode, CHOIDev *pDev)
{
    QTreeWidgetItem *pParent = pNode->parent();
    const int nParentLevel = Level(pParent);
    if (nParentLevel != E_NL_FLOOR && nParentLevel != E_NL_UNGROUPED)
        return false;

    QTreeWidgetItem *pTarget = nullptr;
    QString strText;
    if (IsLocated(pDev)) {
        if (nParentLevel == E_NL_FLOOR && pParent->text(kColText) == pDev->GetFloor()
            && pParent->parent() && pParent->parent()->text(kColText) == pDev->GetBuilding()) {
            pNode->setText(kColText, pDev->GetHostName());
            RefreshDeviceNode(pNode, pDev);
            return false;
        }
        QTreeWidgetItem *pBuilding = EnsureChild(m_pTopItem, pDev->GetBuilding(), E_NL_BUILDING, QLatin1String(kIconBuilding));
        pTarget = EnsureChild(pBuilding, pDev->GetFloor(), E_NL_FLOOR, QLatin1String(kIconFloor));
        strText = pDev->GetHostName();
        pBuilding->setExpanded(true);
    } else {
        // A unit whose location became incomplete goes back to "Ungrouped".
        strText = UngroupedText(pDev);
        if (nParentLevel == E_NL_UNGROUPED) {
            pNode->setText(kColText, strText);
            RefreshDeviceNode(pNode, pDev);
            return false;
        }
        pTarget = EnsureUngrouped();
    }
    const bool bCurrent = m_ui->twDevManagerList->currentItem() == pNode;
    pParent->removeChild(pNode);
    pTarget->addChild(pNode);
    pNode->setText(kColText, strText);
    RefreshDeviceNode(pNode, pDev);
    pTarget->setExpanded(true);
    if (bCurrent)
        m_ui->twDevManagerList->setCurrentItem(pNode);
    PruneTree();
    return true;
}

void DlgLeftBar::PruneTree()
{
    if (!m_pTopItem)
        return;
    // Floors without devices go, then buildings without floors and an empty "Ungrouped".
    // The devices under "Ungrouped" are leaves and stay.
    for (int i = m_pTopItem->childCount() - 1; i >= 0; --i) {
        QTreeWidgetItem *pChild = m_pTopItem->child(i);
        if (Level(pChild) != E_NL_BUILDING)
            continue;
        for (int j = pChild->childCount() - 1; j >= 0; --j) {
            if (pChild->child(j)->childCount() == 0)
                DestroyNode(pChild->child(j));
        }
    }
    for (int i = m_pTopItem->childCount() - 1; i >= 0; --i) {
        if (m_pTopItem->child(i)->childCount() == 0)
            DestroyNode(m_pTopItem->child(i));
    }
}

void DlgLeftBar::AnnounceRemoval(QTreeWidgetItem *pItem)
{
    for (int i = 0; i < pItem->childCount(); ++i)
        AnnounceRemoval(pItem->child(i));
    if (Level(pItem) == E_NL_ROOM)
        m_hashDevNodes.remove(Device(pItem));
    emit sig_onTreeItemRemoved(pItem);
}

void DlgLeftBar::DestroyNode(QTreeWidgetItem *pItem)
{
    if (!pItem || pItem == m_pTopItem)
        return;
    AnnounceRemoval(pItem);
    delete pItem;
}

void DlgLeftBar::RemoveDeviceNode(QTreeWidgetItem *pNode)
{
    CHOIDev *pDev = Device(pNode);
    if (pDev && m_pDevMgr)
        m_pDevMgr->RemoveDevice(pDev);
    DestroyNode(pNode);
}

// ---- slots ----------------------------------------------------------------------------------

void DlgLeftBar::slt_onTreeItemClicked(QTreeWidgetItem *item, int)
{
    qCDebug(lcUi) << "item clicked.";
    emit sig_onLeftBarClickEvent(item);
}

void DlgLeftBar::BuildContextMenu(QTreeWidgetItem *item, QMenu &menu)
{
    const QIcon iconDelete(QStringLiteral(":/image/delete.png"));
    if (!item) {
        menu.addAction(QIcon(QStringLiteral(":/image/clean.png")), tr("clean"), this, &DlgLeftBar::slt_cleanTreeItem);
        return;
    }
    switch (Level(item)) {
    case E_NL_BUILDING:
    case E_NL_FLOOR:
        menu.addAction(iconDelete, tr("delete"), this, &DlgLeftBar::slt_deleteTreeItem);
        break;
    case E_NL_ROOM:
        menu.addAction(QIcon(QStringLiteral(":/image/alloc_area.png")), tr("allocation location"), this,
                       &DlgLeftBar::slt_allocTreeItem);
        menu.addAction(iconDelete, tr("delete"), this, &DlgLeftBar::slt_deleteTreeItem);
        break;
    default:
        qCDebug(lcUi) << "other node type";
        break;
    }
}

void DlgLeftBar::slt_onTreeItemRClicked(QTreeWidgetItem *item)
{
    QMenu menu(this);
    BuildContextMenu(item, menu);
    if (!menu.isEmpty())
        menu.exec(QCursor::pos());
}

void DlgLeftBar::slt_deleteTreeItem()
{
    if (ShowQuestionBox(this, tr("Confirm"), tr("Confirm whether to delete the selection?"),
                        QMessageBox::Yes | QMessageBox::No, QMessageBox::No) != QMessageBox::Yes)
        return;
    QTreeWidget *pTree = m_ui->twDevManagerList;
    QTreeWidgetItem *pCurrent = pTree->currentItem();
    switch (Level(pCurrent)) {
    case E_NL_ROOM:
        if (pCurrent->parent())
            RemoveDeviceNode(pCurrent);
        break;
    case E_NL_FLOOR:
        while (pCurrent->childCount() > 0)
            RemoveDeviceNode(pCurrent->child(pCurrent->childCount() - 1));
        DestroyNode(pCurrent);
        break;
    case E_NL_BUILDING:
        for (int i = pCurrent->childCount() - 1; i >= 0; --i) {
            QTreeWidgetItem *pFloor = pCurrent->child(i);
            while (pFloor->childCount() > 0)
                RemoveDeviceNode(pFloor->child(pFloor->childCount() - 1));
        }
        DestroyNode(pCurrent);
        break;
    default:
        break;
    }
    PruneTree();
    emit sig_onLeftBarClickEvent(pTree->currentItem());
}

void DlgLeftBar::slt_allocTreeItem()
{
    QTreeWidgetItem *pCurrent = m_ui->twDevManagerList->currentItem();
    CHOIDev *pDev = Device(pCurrent);
    if (Level(pCurrent) != E_NL_ROOM || !pDev)
        return;
    auto *pDlg = new DlgDevAllocationLocation(pDev, m_pDevMgr, this);
    pDlg->setAttribute(Qt::WA_DeleteOnClose);
    pDlg->setModal(true);
    pDlg->open();
}

void DlgLeftBar::slt_cleanTreeItem()
{
    if (ShowQuestionBox(this, tr("Confirm"), tr("Are you sure you want to delete all offline devices?"),
                        QMessageBox::Yes | QMessageBox::No, QMessageBox::No) != QMessageBox::Yes)
        return;
    for (int i = m_pTopItem->childCount() - 1; i >= 0; --i) {
        QTreeWidgetItem *pChild = m_pTopItem->child(i);
        // Floors under a building; the devices of "Ungrouped" hang on it directly.
        QList<QTreeWidgetItem *> listGroups;
        if (Level(pChild) == E_NL_BUILDING) {
            for (int j = pChild->childCount() - 1; j >= 0; --j)
                listGroups << pChild->child(j);
        } else if (Level(pChild) == E_NL_UNGROUPED) {
            listGroups << pChild;
        }
        for (QTreeWidgetItem *pGroup : qAsConst(listGroups)) {
            for (int k = pGroup->childCount() - 1; k >= 0; --k) {
                QTreeWidgetItem *pNode = pGroup->child(k);
                const CHOIDev *pDev = Device(pNode);
                if (Level(pNode) == E_NL_ROOM && pDev && !pDev->IsOnline())
                    RemoveDeviceNode(pNode);
            }
        }
    }
    PruneTree();
}

void DlgLeftBar::slt_onDeviceNotify(CHOIDev *pDev, E_DeviceNotify eNotify)
{
    if (!pDev)
        return;
    switch (eNotify) {
    case E_DN_ADDED:
        qCDebug(lcUi).nospace() << "@@@Device add mac :" << pDev->GetMac() << "; ip :" << pDev->GetIpAddr();
        NotifyDeviceAdd(pDev);
        emit sig_onLeftBarLoadBuildingUIEvent();
        break;
    case E_DN_DELETED:
        qCDebug(lcUi).nospace() << "@@@Device delete mac :" << pDev->GetMac();
        break;
    case E_DN_STATE_CHANGED:
        qCDebug(lcUi).nospace() << "@@@Device status change mac :" << pDev->GetMac() << "; ip :"
                                << pDev->GetIpAddr() << ";status :" << pDev->IsOnline();
        NotifyDeviceStatus(pDev);
        break;
    case E_DN_POS_CHANGED:
        qCDebug(lcUi).nospace() << "@@@Device status change mac :" << pDev->GetMac() << "; ip :"
                                << pDev->GetIpAddr() << ";status :" << pDev->IsOnline();
        NotifyDevicePos(pDev);
        break;
    }
}

void DlgLeftBar::slt_onDetectNewDevice(CHOIDev *pDev, E_DeviceNotify)
{
    qCDebug(lcUi) << "+++Detect new device";
    if (pDev)
        NotifyDeviceAdd(pDev);
}

void DlgLeftBar::slt_onNotifyDevState(CHOIDev *pDev)
{
    if (pDev)
        NotifyDeviceStatus(pDev);
}

void DlgLeftBar::slt_onNotifyDevPos(CHOIDev *pDev)
{
    if (pDev)
        NotifyDevicePos(pDev);
}

void DlgLeftBar::slt_onDeviceDestroyed(QObject *pObj)
{
    // A device that left without the tree's doing (the registry reloaded, say) takes its
    // node with it. Only pointers are compared here: the device is already gone.
    // The index is keyed by address, which is all that is left of the device here.
    const auto it = m_hashDevNodes.constFind(pObj);
    if (it == m_hashDevNodes.constEnd())
        return;
    DestroyNode(it.value());
    PruneTree();
}

void DlgLeftBar::slotPositionIndexSetCurrentItem(QTreeWidgetItem *item)
{
    emit sig_onLeftBarClickEvent(item);
    if (item && item->treeWidget() == m_ui->twDevManagerList)
        m_ui->twDevManagerList->setCurrentItem(item);
}

void DlgLeftBar::slotListSetCurrentItem(QTreeWidgetItem *item)
{
    qCDebug(lcUi) << "set current item.";
    if (item && item->treeWidget() == m_ui->twDevManagerList)
        m_ui->twDevManagerList->setCurrentItem(item);
}

void DlgLeftBar::slotListClickGetText(QString strText)
{
    // A building list names a building: a floor or room of an earlier building that happens
    // to carry the same name must not be taken for it.
    QTreeWidgetItem *pFound = m_pTopItem ? FindChild(m_pTopItem, strText, E_NL_BUILDING) : nullptr;
    const QList<QTreeWidgetItem *> listNodes = AllNodes();
    for (int i = 0; !pFound && i < listNodes.size(); ++i) {
        if (listNodes.at(i)->text(kColText) == strText)
            pFound = listNodes.at(i);
    }
    if (!pFound)
        return;
    emit sig_onLeftBarClickEvent(pFound);
    m_ui->twDevManagerList->setCurrentItem(pFound);
}

// ---- find -----------------------------------------------------------------------------------

void DlgLeftBar::FindText(const QString &strText)
{
    m_strLastFind = strText;
    QTreeWidget *pTree = m_ui->twDevManagerList;
    pTree->collapseAll();
    for (QTreeWidgetItem *pNode : AllNodes()) {
        if (!strText.isEmpty() && pNode->text(kColText).contains(strText, Qt::CaseSensitive)) {
            pNode->setBackground(kColText, QBrush(Qt::green, Qt::SolidPattern));
            for (QTreeWidgetItem *pUp = pNode->parent(); pUp; pUp = pUp->parent())
                pUp->setExpanded(true);
        } else {
            pNode->setBackground(kColText, m_brushDefault);
        }
    }
}

void DlgLeftBar::on_btnFind_clicked()
{
    FindText(m_ui->editDevRoom->text());
}

void DlgLeftBar::on_editDevRoom_editingFinished()
{
    // Leaving the field by a click into the tree must not fold the tree under the mouse:
    // an unchanged text is not searched again (the Find button always searches).
    if (m_ui->editDevRoom->text() == m_strLastFind)
        return;
    FindText(m_ui->editDevRoom->text());
}
