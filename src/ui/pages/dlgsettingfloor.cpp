/*
 * Settings floor list; the constructor only forwards to DlgFloorList.
 */
#include "ui/pages/dlgsettingfloor.h"

DlgSettingFloor::DlgSettingFloor(CHOIDevMgr *pDevMgr, QWidget *parent) : DlgFloorList(pDevMgr, parent)
{
}
