/*
 * Schedule building list; the constructor only forwards to DlgBuildingList.
 */
#include "ui/pages/dlgschedulebuilding.h"

DlgScheduleBuilding::DlgScheduleBuilding(CHOIDevMgr *pDevMgr, QWidget *parent)
    : DlgBuildingList(pDevMgr, parent)
{
}
