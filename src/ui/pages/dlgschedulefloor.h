#pragma once

#include "ui/pages/dlgfloorlist.h"

// The floor list of the Schedule function.
class DlgScheduleFloor : public DlgFloorList
{
    Q_OBJECT
public:
    DlgScheduleFloor(CHOIDevMgr *pDevMgr, QWidget *parent = nullptr);
};
