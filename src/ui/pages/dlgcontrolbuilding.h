#pragma once

#include "ui/pages/dlgbuildinglist.h"

// The building list of the Control/monitor function.
class DlgControlBuilding : public DlgBuildingList
{
    Q_OBJECT
public:
    DlgControlBuilding(CHOIDevMgr *pDevMgr, QWidget *parent = nullptr);
};
