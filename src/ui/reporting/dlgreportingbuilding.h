#pragma once

#include "ui/pages/dlgbuildinglist.h"

// The building list of the Reporting function.
class DlgReportingBuilding : public DlgBuildingList
{
    Q_OBJECT
public:
    DlgReportingBuilding(CHOIDevMgr *pDevMgr, QWidget *parent = nullptr);
};
