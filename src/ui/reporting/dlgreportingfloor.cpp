#include "ui/pages/dlgreportingfloor.h"

DlgReportingFloor::DlgReportingFloor(CHOIDevMgr *pDevMgr, QWidget *parent) : DlgFloorList(pDevMgr, parent)
{
}

void DlgReportingFloor::slt_onSearchData(QString)
{
}
