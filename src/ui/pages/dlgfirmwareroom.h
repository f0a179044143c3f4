#pragma once

#include "ui/pages/dlgroomlist.h"

// The room list of the Firmware function.
class DlgFirmwareRoom : public DlgRoomList
{
    Q_OBJECT
public:
    DlgFirmwareRoom(CHOIDevMgr *pDevMgr, QWidget *parent = nullptr);
};
