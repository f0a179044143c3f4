#include "ui/pages/locationtreefiller.h"

#include "core/device/hoidev.h"
#include "ui/pages/locationnode.h"

#include <QColor>
#include <QIcon>
#include <QTreeWidget>

using namespace LocationNode;

namespace {
const char kIconBuilding[] = ":/image/building.png";
const char kIconFloor[] = ":/image/floor.png";
const char kIconRoom[] = ":/image/room.png";
const char kIconUngrouped[] = ":/image/ungroup.png";
const QColor kColorOnline(QStringLiteral("#35A800"));
const QColor kColorOffline(QStringLiteral("#F08080"));
const QColor kColorUnreachable(QStringLiteral("#D89000")); // answers, but its command port cannot be used
// Column 0: the node's serial (the device sits under Qt::UserRole itself).
constexpr int kRoleSerial = Qt::UserRole + 1;

// The index files a unit under a floor with its building and floor, and a unit without a
// complete location under "Ungrouped" with neither.
bool IsUngroupedPlace(const T_tagLocation &location)
{
    return location.eKind == T_tagLocation::E_LK_UNGROUPED || location.strBuilding.isEmpty();
}
} // namespace

LocationTreeFiller::LocationTreeFiller(QTreeWidget *pTree, const CLocationIndex *pIndex, E_Option eOption)
    : QObject(pTree), m_pTree(pTree), m_pIndex(pIndex), m_eOption(eOption)
{
    // Every node is one line with a small icon. Said to the view, a node that changes (a
    // unit's colour at each change of state) is found in constant time instead of by adding
    // up the heights of every row above it.
    m_pTree->setUniformRowHeights(true);
    if (pIndex) {
        connect(pIndex, &CLocationIndex::OnUnitAdded, this, &LocationTreeFiller::slotOnUnitAdded);
        connect(pIndex, &CLocationIndex::OnUnitMoved, this, &LocationTreeFiller::slotOnUnitMoved);
        connect(pIndex, &CLocationIndex::OnUnitRemoved, this, &LocationTreeFiller::slotOnUnitRemoved);
    }
    Fill();
}

LocationTreeFiller::~LocationTreeFiller() = default;

LocationTreeFiller *LocationTreeFiller::Of(const QTreeWidgetItem *pItem)
{
    QTreeWidget *pTree = pItem ? pItem->treeWidget() : nullptr;
    return pTree ? pTree->findChild<LocationTreeFiller *>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

// ---- building ---------------------------------------------------------------------------

void LocationTreeFiller::Fill()
{
    m_hashBuildings.clear();
    m_hashFloors.clear();
    m_hashDevNodes.clear();
    m_pUngrouped = nullptr;
    m_pTree->clear();
    // Built in one pass away from the view, then handed to it whole: a node added to a
    // shown tree costs a model update each.
    m_bFilling = true;
    m_pTopItem = NewNode(nullptr, tr("All Devices"), E_NL_TOP, nullptr);
    m_pTopItem->setData(kColText, Qt::UserRole, 0);

    if (m_pIndex) {
        for (const QString &strBuilding : m_pIndex->Buildings()) {
            for (const QString &strFloor : m_pIndex->Floors(strBuilding)) {
                const QList<CHOIDev *> listUnits = m_pIndex->RoomDevices(strBuilding, strFloor);
                for (CHOIDev *pDev : listUnits)
                    AddDeviceNode(pDev, m_pIndex->LocationOf(pDev));
            }
        }
        for (CHOIDev *pDev : m_pIndex->UnlocatedDevices())
            AddDeviceNode(pDev, m_pIndex->LocationOf(pDev));
    }
    m_bFilling = false;
    m_pTree->addTopLevelItem(m_pTopItem);
    m_pTree->expandAll();
}

// The index puts a new place or a unit that arrives after those it has, and so does the tree.
QTreeWidgetItem *LocationTreeFiller::NewNode(QTreeWidgetItem *pParent, const QString &strText, int nLevel,
                                             const char *pszIcon)
{
    auto *pNode = new QTreeWidgetItem(QStringList(strText));
    if (pszIcon) {
        // One icon object per picture, shared by every node that shows it.
        QIcon &icon = m_hashIcons[pszIcon];
        if (icon.isNull())
            icon = QIcon(QLatin1String(pszIcon));
        pNode->setIcon(kColText, icon);
    }
    if (nLevel != E_NL_TOP)
        SetLevel(pNode, nLevel);
    pNode->setData(kColText, kRoleSerial, m_u64NextSerial++);
    const bool bCheckable = IsCheckable() && nLevel != E_NL_TOP && nLevel != E_NL_UNGROUPED;
    pNode->setFlags(bCheckable ? pNode->flags() | Qt::ItemIsUserCheckable
                               : pNode->flags() & ~Qt::ItemIsUserCheckable);
    if (bCheckable)
        pNode->setCheckState(kColText, Qt::Unchecked);
    if (pParent)
        pParent->addChild(pNode);
    else if (!m_bFilling)
        m_pTree->addTopLevelItem(pNode);
    return pNode;
}

QTreeWidgetItem *LocationTreeFiller::EnsureBuilding(const QString &strBuilding)
{
    if (QTreeWidgetItem *pNode = m_hashBuildings.value(strBuilding))
        return pNode;
    // A new building goes last, after "Ungrouped" too.
    QTreeWidgetItem *pNode = NewNode(m_pTopItem, strBuilding, E_NL_BUILDING, kIconBuilding);
    m_hashBuildings.insert(strBuilding, pNode);
    return pNode;
}

QTreeWidgetItem *LocationTreeFiller::EnsureFloor(const QString &strBuilding, const QString &strFloor)
{
    const T_FloorKey key(strBuilding, strFloor);
    if (QTreeWidgetItem *pNode = m_hashFloors.value(key))
        return pNode;
    QTreeWidgetItem *pBuilding = EnsureBuilding(strBuilding);
    QTreeWidgetItem *pNode = NewNode(pBuilding, strFloor, E_NL_FLOOR, kIconFloor);
    m_hashFloors.insert(key, pNode);
    return pNode;
}

QTreeWidgetItem *LocationTreeFiller::EnsureUngrouped()
{
    if (!m_pUngrouped)
        m_pUngrouped = NewNode(m_pTopItem, tr("Ungrouped"), E_NL_UNGROUPED, kIconUngrouped);
    return m_pUngrouped;
}

QTreeWidgetItem *LocationTreeFiller::EnsureParentOf(const T_tagLocation &location)
{
    return IsUngroupedPlace(location) ? EnsureUngrouped()
                                      : EnsureFloor(location.strBuilding, location.strFloor);
}

QTreeWidgetItem *LocationTreeFiller::AddDeviceNode(CHOIDev *pDev, const T_tagLocation &location)
{
    QTreeWidgetItem *pParent = EnsureParentOf(location);
    QTreeWidgetItem *pNode = NewNode(pParent, QString(), E_NL_ROOM, kIconRoom);
    SetDevice(pNode, pDev);
    m_hashDevNodes.insert(pDev, pNode);
    ShowDeviceText(pNode, pDev, location);
    connect(pDev, &CHOIDev::OnNotifyDevState, this, &LocationTreeFiller::slotOnDeviceState,
            Qt::UniqueConnection);
    // A new MAC or address changes the tool tip.
    connect(pDev, &CHOIDev::OnIdentityChanged, this, &LocationTreeFiller::slotOnDeviceState,
            Qt::UniqueConnection);
    connect(pDev, &QObject::destroyed, this, &LocationTreeFiller::slotOnDeviceDestroyed,
            Qt::UniqueConnection);
    for (QTreeWidgetItem *pUp = pParent; pUp; pUp = pUp->parent())
        pUp->setExpanded(true);
    return pNode;
}

// Moves the node itself (never a copy) under the place's node.
void LocationTreeFiller::PlaceDeviceNode(QTreeWidgetItem *pNode, const T_tagLocation &location)
{
    QTreeWidgetItem *pTarget = EnsureParentOf(location);
    QTreeWidgetItem *pOld = pNode->parent();
    if (pOld == pTarget)
        return;
    const bool bCurrent = m_pTree->currentItem() == pNode;
    pOld->removeChild(pNode);
    pTarget->addChild(pNode); // a unit that moves goes after the units of its new place
    if (bCurrent)
        m_pTree->setCurrentItem(pNode);
    for (QTreeWidgetItem *pUp = pTarget; pUp; pUp = pUp->parent())
        pUp->setExpanded(true);
    DropPlaceIfGone(pOld);
}

void LocationTreeFiller::ShowDeviceText(QTreeWidgetItem *pNode, const CHOIDev *pDev,
                                        const T_tagLocation &location)
{
    // A unit under "Ungrouped" may have no host name yet; it is then shown by its MAC.
    const bool bByMac = IsUngroupedPlace(location) && pDev->GetHostName().isEmpty();
    pNode->setText(kColText, bByMac ? pDev->GetMac() : pDev->GetHostName());
    RefreshDevice(pDev);
}

void LocationTreeFiller::RefreshDevice(const CHOIDev *pDev)
{
    QTreeWidgetItem *pNode = NodeForDevice(pDev);
    if (!pNode)
        return;
    pNode->setForeground(kColText, pDev->IsOnline()                   ? kColorOnline
                                   : pDev->IsCommandPortUnreachable() ? kColorUnreachable
                                                                      : kColorOffline);
    pNode->setToolTip(kColText, tr("MAC:%1 IP: %2").arg(pDev->GetMac(), pDev->GetIpAddr()));
}

// ---- removing ---------------------------------------------------------------------------

void LocationTreeFiller::DropDeviceNode(QTreeWidgetItem *pNode)
{
    QTreeWidgetItem *pParent = pNode->parent();
    if (CHOIDev *pDev = Device(pNode))
        disconnect(pDev, nullptr, this, nullptr);
    Forget(pNode);
    delete pNode;
    DropPlaceIfGone(pParent);
}

// A floor, building or "Ungrouped" goes when it is empty and the index no longer has it.
void LocationTreeFiller::DropPlaceIfGone(QTreeWidgetItem *pPlace)
{
    if (!pPlace || pPlace->childCount() > 0)
        return;
    switch (Level(pPlace)) {
    case E_NL_FLOOR: {
        QTreeWidgetItem *pBuilding = pPlace->parent();
        const QString strBuilding = pBuilding->text(kColText);
        if (m_pIndex && m_pIndex->Floors(strBuilding).contains(pPlace->text(kColText)))
            return;
        DropPlaceNode(pPlace);
        DropPlaceIfGone(pBuilding);
        break;
    }
    case E_NL_BUILDING:
        if (!m_pIndex || !m_pIndex->Buildings().contains(pPlace->text(kColText)))
            DropPlaceNode(pPlace);
        break;
    case E_NL_UNGROUPED:
        if (!m_pIndex || m_pIndex->UnlocatedDevices().isEmpty())
            DropPlaceNode(pPlace);
        break;
    default:
        break;
    }
}

void LocationTreeFiller::DropPlaceNode(QTreeWidgetItem *pNode)
{
    Forget(pNode);
    delete pNode;
}

void LocationTreeFiller::Forget(QTreeWidgetItem *pNode)
{
    for (int i = 0; i < pNode->childCount(); ++i)
        Forget(pNode->child(i));
    switch (Level(pNode)) {
    case E_NL_BUILDING:
        m_hashBuildings.remove(pNode->text(kColText));
        break;
    case E_NL_FLOOR:
        m_hashFloors.remove(T_FloorKey(pNode->parent()->text(kColText), pNode->text(kColText)));
        break;
    case E_NL_UNGROUPED:
        m_pUngrouped = nullptr;
        break;
    case E_NL_ROOM:
        m_hashDevNodes.remove(DevicePointer(pNode->data(kColText, Qt::UserRole)));
        break;
    default:
        break;
    }
}

// ---- lookups ----------------------------------------------------------------------------

QTreeWidgetItem *LocationTreeFiller::NodeForLocation(const T_tagLocation &place) const
{
    if (place.eKind == T_tagLocation::E_LK_UNIT || place.pDev)
        return NodeForDevice(place.pDev);
    switch (place.eKind) {
    case T_tagLocation::E_LK_NONE:
        return m_pTopItem;
    case T_tagLocation::E_LK_BUILDING:
        return m_hashBuildings.value(place.strBuilding);
    case T_tagLocation::E_LK_FLOOR:
        return m_hashFloors.value(T_FloorKey(place.strBuilding, place.strFloor));
    case T_tagLocation::E_LK_UNGROUPED:
        return m_pUngrouped;
    default:
        return nullptr;
    }
}

QTreeWidgetItem *LocationTreeFiller::NodeForDevice(const CHOIDev *pDev) const
{
    // Only the address is compared: the device may be gone already.
    return m_hashDevNodes.value(static_cast<const QObject *>(pDev), nullptr);
}

bool LocationTreeFiller::LocationOfNode(const QTreeWidgetItem *pNode, T_tagLocation &location) const
{
    if (!SerialOf(pNode))
        return false;
    location = T_tagLocation();
    const QTreeWidgetItem *pParent = pNode->parent();
    switch (Level(pNode)) {
    case E_NL_BUILDING:
        location.eKind = T_tagLocation::E_LK_BUILDING;
        location.strBuilding = pNode->text(kColText);
        break;
    case E_NL_FLOOR:
        location.eKind = T_tagLocation::E_LK_FLOOR;
        location.strBuilding = pParent->text(kColText);
        location.strFloor = pNode->text(kColText);
        break;
    case E_NL_UNGROUPED:
        location.eKind = T_tagLocation::E_LK_UNGROUPED;
        break;
    case E_NL_ROOM:
        location.eKind = T_tagLocation::E_LK_UNIT;
        location.pDev = Device(pNode);
        if (Level(pParent) == E_NL_FLOOR) {
            location.strBuilding = pParent->parent()->text(kColText);
            location.strFloor = pParent->text(kColText);
        }
        break;
    default: // the top node: all of it
        break;
    }
    return true;
}

quint64 LocationTreeFiller::SerialOf(const QTreeWidgetItem *pNode) const
{
    if (!pNode || pNode->treeWidget() != m_pTree)
        return 0;
    return pNode->data(kColText, kRoleSerial).toULongLong();
}

// ---- following the index and the devices ---------------------------------------------------

void LocationTreeFiller::slotOnUnitAdded(CHOIDev *pDev, T_tagLocation location)
{
    if (!pDev)
        return;
    if (QTreeWidgetItem *pNode = NodeForDevice(pDev)) {
        PlaceDeviceNode(pNode, location);
        ShowDeviceText(pNode, pDev, location);
        return;
    }
    AddDeviceNode(pDev, location);
}

void LocationTreeFiller::slotOnUnitMoved(CHOIDev *pDev, T_tagLocation, T_tagLocation to)
{
    // Where the node is now is what the tree knows of "from".
    slotOnUnitAdded(pDev, to);
}

void LocationTreeFiller::slotOnUnitRemoved(CHOIDev *pDev, T_tagLocation)
{
    if (QTreeWidgetItem *pNode = NodeForDevice(pDev))
        DropDeviceNode(pNode);
}

void LocationTreeFiller::slotOnDeviceState(CHOIDev *pDev)
{
    RefreshDevice(pDev);
}

void LocationTreeFiller::slotOnDeviceDestroyed(QObject *pObj)
{
    // A device that went without leaving the index first takes its node along.
    if (QTreeWidgetItem *pNode = m_hashDevNodes.value(pObj, nullptr)) {
        QTreeWidgetItem *pParent = pNode->parent();
        Forget(pNode);
        delete pNode;
        DropPlaceIfGone(pParent);
    }
}
