/*
 * Control/monitor building list; the constructor only forwards to DlgBuildingList.
 */
#include "ui/pages/dlgcontrolbuilding.h"

DlgControlBuilding::DlgControlBuilding(CHOIDevMgr *pDevMgr, QWidget *parent)
    : DlgBuildingList(pDevMgr, parent)
{
}
