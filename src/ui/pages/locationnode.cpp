/*
 * Reads and writes the user-role data of a location-tree node: its level in column 1 and its
 * device pointer in column 0.
 */
#include "ui/pages/locationnode.h"

#include "core/device/hoidev.h"

namespace LocationNode {

int Level(const QTreeWidgetItem *pItem)
{
    // A null node or a node without a level gives 0, the same value as the top node.
    return pItem ? pItem->data(kColLevel, Qt::UserRole).toInt() : 0;
}

void SetLevel(QTreeWidgetItem *pItem, int nLevel)
{
    pItem->setData(kColLevel, Qt::UserRole, nLevel);
}

CHOIDev *Device(const QTreeWidgetItem *pItem)
{
    return pItem ? DevicePointer(pItem->data(kColText, Qt::UserRole)) : nullptr;
}

void SetDevice(QTreeWidgetItem *pItem, CHOIDev *pDev)
{
    pItem->setData(kColText, Qt::UserRole, QVariant::fromValue(pDev));
}

CHOIDev *DevicePointer(const QVariant &value)
{
    // value<CHOIDev *>() would cast through the object's meta-object; read the stored
    // pointer instead.
    if (value.userType() != qMetaTypeId<CHOIDev *>())
        return nullptr;
    // constData points at the stored CHOIDev* itself, so only the pointer value is copied. A value
    // of any other type gives null.
    return *static_cast<CHOIDev *const *>(value.constData());
}

} // namespace LocationNode
