#pragma once

#include "core/registry/locationindex.h"

#include <QPointer>

class LocationTreeFiller;
class QTreeWidgetItem;

// A location-tree node held by value: the place it stands for and which node that was.
// Item() finds the node again through the tree's filler and is null once that node is
// gone (its place left the tree, or the tree itself went), so a holder never points at a
// destroyed node. A device node that moved is still found, as it is the same node.
class LocationNodeRef
{
public:
    LocationNodeRef() = default;
    // Holds nothing for null or a node that no LocationTreeFiller made.
    explicit LocationNodeRef(QTreeWidgetItem *pItem);

    QTreeWidgetItem *Item() const;
    // The place held (E_LK_NONE also when nothing is held).
    const T_tagLocation &Location() const { return m_location; }
    bool IsHolding() const { return m_u64Serial != 0; }

private:
    QPointer<LocationTreeFiller> m_pFiller;
    T_tagLocation m_location;
    quint64 m_u64Serial = 0;
};
