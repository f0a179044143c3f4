/*
 * Settings building list; the constructor only forwards to DlgBuildingList.
 */
#include "ui/pages/dlgsettingbuilding.h"

DlgSettingBuilding::DlgSettingBuilding(CHOIDevMgr *pDevMgr, QWidget *parent)
    : DlgBuildingList(pDevMgr, parent)
{
}
