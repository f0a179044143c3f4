#pragma once

#include "ui/pages/dlgfloorlist.h"

// The floor list of the Settings function.
class DlgSettingFloor : public DlgFloorList
{
    Q_OBJECT
public:
    DlgSettingFloor(CHOIDevMgr *pDevMgr, QWidget *parent = nullptr);
};
