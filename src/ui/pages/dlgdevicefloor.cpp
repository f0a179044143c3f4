/*
 * Devices floor list; the constructor only forwards to DlgFloorList.
 */
#include "ui/pages/dlgdevicefloor.h"

DlgDeviceFloor::DlgDeviceFloor(CHOIDevMgr *pDevMgr, QWidget *parent) : DlgFloorList(pDevMgr, parent)
{
}
