#pragma once

#include "ui/pages/dlgfloorlist.h"

// The floor list of the Firmware function.
class DlgFirmwareFloor : public DlgFloorList
{
    Q_OBJECT
public:
    DlgFirmwareFloor(CHOIDevMgr *pDevMgr, QWidget *parent = nullptr);
};
