#pragma once

#include "ui/pages/dlgfloorlist.h"

// The floor list of the Devices function.
class DlgDeviceFloor : public DlgFloorList
{
    Q_OBJECT
public:
    DlgDeviceFloor(CHOIDevMgr *pDevMgr, QWidget *parent = nullptr);
};
