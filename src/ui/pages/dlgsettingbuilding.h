#pragma once

#include "ui/pages/dlgbuildinglist.h"

// The building list of the Settings function.
class DlgSettingBuilding : public DlgBuildingList
{
    Q_OBJECT
public:
    DlgSettingBuilding(CHOIDevMgr *pDevMgr, QWidget *parent = nullptr);
};
