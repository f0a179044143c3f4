/*
 * Schedule floor list; the constructor only forwards to DlgFloorList.
 */
#include "ui/pages/dlgschedulefloor.h"

DlgScheduleFloor::DlgScheduleFloor(CHOIDevMgr *pDevMgr, QWidget *parent) : DlgFloorList(pDevMgr, parent)
{
}
