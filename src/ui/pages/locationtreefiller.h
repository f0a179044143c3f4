#pragma once

#include "core/registry/locationindex.h"

#include <QHash>
#include <QIcon>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QString>

class CHOIDev;
class QTreeWidget;
class QTreeWidgetItem;

// Fills a tree widget with the location nodes of a CLocationIndex ("All Devices", buildings,
// floors, device nodes and "Ungrouped", see locationnode.h) and keeps them in step with the
// index's signals. A device node is moved, never recreated, while its unit stays in the
// index, so a node somebody shows remains the same node; a floor, building or "Ungrouped"
// goes once the index no longer has the place. Each device node's colour and tool tip follow
// the device.
//
// Every node it makes carries a serial number unique within the filler, so that a holder of
// a node can tell the node it meant from a later one at the same place (LocationNodeRef).
// The filler is a child of its tree widget: Of() finds it from any of the tree's nodes.
class LocationTreeFiller : public QObject
{
    Q_OBJECT
public:
    enum E_Option {
        E_FO_PLAIN = 0,
        // Building, floor and device nodes carry a check box (unchecked when made).
        E_FO_CHECKABLE = 1,
    };

    // Fills pTree at once. pIndex may be null: the tree then holds the top node only.
    LocationTreeFiller(QTreeWidget *pTree, const CLocationIndex *pIndex, E_Option eOption = E_FO_PLAIN);
    ~LocationTreeFiller() override;

    // The filler of the tree pItem is in, or null.
    static LocationTreeFiller *Of(const QTreeWidgetItem *pItem);

    QTreeWidget *GetTree() const { return m_pTree; }
    const CLocationIndex *GetIndex() const { return m_pIndex; }
    bool IsCheckable() const { return m_eOption == E_FO_CHECKABLE; }
    QTreeWidgetItem *GetTopItem() const { return m_pTopItem; }

    // ---- lookups (hashed) ----
    // The node of a place: E_LK_NONE is the top node, a unit is found by its device alone
    // (wherever it is shown now). Null when the tree has no such node.
    QTreeWidgetItem *NodeForLocation(const T_tagLocation &place) const;
    QTreeWidgetItem *NodeForDevice(const CHOIDev *pDev) const;
    QTreeWidgetItem *GetUngroupedItem() const { return m_pUngrouped; }
    // The place a node of this filler stands for (the top node: E_LK_NONE); false for null
    // or a node this filler did not make.
    bool LocationOfNode(const QTreeWidgetItem *pNode, T_tagLocation &location) const;
    // The node's serial; 0 for null or a node this filler did not make.
    quint64 SerialOf(const QTreeWidgetItem *pNode) const;

    // Renews the colour and the tool tip of the device's node, if it has one.
    void RefreshDevice(const CHOIDev *pDev);

private slots:
    void slotOnUnitAdded(CHOIDev *pDev, T_tagLocation location);
    void slotOnUnitMoved(CHOIDev *pDev, T_tagLocation from, T_tagLocation to);
    void slotOnUnitRemoved(CHOIDev *pDev, T_tagLocation from);
    void slotOnDeviceState(CHOIDev *pDev);
    void slotOnDeviceDestroyed(QObject *pObj);

private:
    using T_FloorKey = QPair<QString, QString>; // building, floor

    void Fill();
    QTreeWidgetItem *NewNode(QTreeWidgetItem *pParent, const QString &strText, int nLevel,
                             const char *pszIcon);
    QTreeWidgetItem *EnsureBuilding(const QString &strBuilding);
    QTreeWidgetItem *EnsureFloor(const QString &strBuilding, const QString &strFloor);
    QTreeWidgetItem *EnsureUngrouped();
    QTreeWidgetItem *EnsureParentOf(const T_tagLocation &location);
    QTreeWidgetItem *AddDeviceNode(CHOIDev *pDev, const T_tagLocation &location);
    void PlaceDeviceNode(QTreeWidgetItem *pNode, const T_tagLocation &location);
    void ShowDeviceText(QTreeWidgetItem *pNode, const CHOIDev *pDev, const T_tagLocation &location);
    void DropDeviceNode(QTreeWidgetItem *pNode);
    void DropPlaceIfGone(QTreeWidgetItem *pPlace);
    void DropPlaceNode(QTreeWidgetItem *pNode);
    void Forget(QTreeWidgetItem *pNode);

    QTreeWidget *m_pTree;
    QPointer<const CLocationIndex> m_pIndex;
    E_Option m_eOption;
    quint64 m_u64NextSerial = 1;
    bool m_bFilling = false; // Fill builds the nodes before the tree has them
    QHash<const char *, QIcon> m_hashIcons;
    QTreeWidgetItem *m_pTopItem = nullptr;
    QTreeWidgetItem *m_pUngrouped = nullptr;
    QHash<QString, QTreeWidgetItem *> m_hashBuildings;
    QHash<T_FloorKey, QTreeWidgetItem *> m_hashFloors;
    // Keyed by the device's QObject: when a device is destroyed only that address is left.
    QHash<const QObject *, QTreeWidgetItem *> m_hashDevNodes;
};
