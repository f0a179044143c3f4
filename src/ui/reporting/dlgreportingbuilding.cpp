/*
 * Makes the Reporting building list: a DlgBuildingList that adds nothing of its own.
 */
#include "ui/reporting/dlgreportingbuilding.h"

DlgReportingBuilding::DlgReportingBuilding(CHOIDevMgr *pDevMgr, QWidget *parent)
    : DlgBuildingList(pDevMgr, parent)
{
}
