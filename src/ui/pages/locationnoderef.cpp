#include "ui/pages/locationnoderef.h"

#include "ui/pages/locationtreefiller.h"

LocationNodeRef::LocationNodeRef(QTreeWidgetItem *pItem)
{
    LocationTreeFiller *pFiller = LocationTreeFiller::Of(pItem);
    if (!pFiller || !pFiller->LocationOfNode(pItem, m_location))
        return;
    m_pFiller = pFiller;
    m_u64Serial = pFiller->SerialOf(pItem);
}

QTreeWidgetItem *LocationNodeRef::Item() const
{
    if (!m_pFiller)
        return nullptr;
    // The serial tells the node held from a later one made for the same place (or for a new
    // device that happens to get the address of a deleted one).
    QTreeWidgetItem *pNode = m_pFiller->NodeForLocation(m_location);
    return pNode && m_pFiller->SerialOf(pNode) == m_u64Serial ? pNode : nullptr;
}
