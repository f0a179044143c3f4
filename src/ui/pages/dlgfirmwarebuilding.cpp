/*
 * Firmware building list; the constructor only forwards to DlgBuildingList.
 */
#include "ui/pages/dlgfirmwarebuilding.h"

DlgFirmwareBuilding::DlgFirmwareBuilding(CHOIDevMgr *pDevMgr, QWidget *parent)
    : DlgBuildingList(pDevMgr, parent)
{
}
