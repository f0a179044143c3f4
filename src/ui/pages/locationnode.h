#pragma once

#include <QTreeWidgetItem>
#include <QVariant>

class CHOIDev;

// What a location-tree node stands for. Column 1 of a node holds its level under the
// user role; a device node holds its CHOIDev under the user role of column 0.
enum E_NodeLevel : int {
    E_NL_TOP = 0, // "All Devices" (reads as 0: it carries no level)
    E_NL_BUILDING = 1,
    E_NL_FLOOR = 2,
    E_NL_ROOM = 3,        // a device; its host name stands for the room
    E_NL_UNGROUPED = 255, // the node of devices without a complete location
};

namespace LocationNode {

constexpr int kColText = 0;
constexpr int kColLevel = 1;

// The node's level; 0 for none or no level.
int Level(const QTreeWidgetItem *pItem);
void SetLevel(QTreeWidgetItem *pItem, int nLevel);
// The node's device; null for none or a node without a device.
CHOIDev *Device(const QTreeWidgetItem *pItem);
void SetDevice(QTreeWidgetItem *pItem, CHOIDev *pDev);
// The device pointer a value holds, taken as stored: the object is not touched, so this
// is safe for a pointer whose device is gone (compare it, never use it then).
CHOIDev *DevicePointer(const QVariant &value);

} // namespace LocationNode
