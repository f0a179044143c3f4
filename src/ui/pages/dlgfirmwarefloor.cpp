/*
 * Firmware floor list; the constructor only forwards to DlgFloorList.
 */
#include "ui/pages/dlgfirmwarefloor.h"

DlgFirmwareFloor::DlgFirmwareFloor(CHOIDevMgr *pDevMgr, QWidget *parent) : DlgFloorList(pDevMgr, parent)
{
}
