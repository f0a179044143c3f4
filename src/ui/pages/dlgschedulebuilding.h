#pragma once

#include "ui/pages/dlgbuildinglist.h"

// The building list of the Schedule function.
class DlgScheduleBuilding : public DlgBuildingList
{
    Q_OBJECT
public:
    DlgScheduleBuilding(CHOIDevMgr *pDevMgr, QWidget *parent = nullptr);
};
