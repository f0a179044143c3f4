#pragma once

#include "ui/pages/dlgbuildinglist.h"

// The building list of the Firmware function.
class DlgFirmwareBuilding : public DlgBuildingList
{
    Q_OBJECT
public:
    DlgFirmwareBuilding(CHOIDevMgr *pDevMgr, QWidget *parent = nullptr);
};
