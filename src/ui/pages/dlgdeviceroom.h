#pragma once

#include "ui/pages/dlgroomlist.h"

// The room list of the Devices function.
class DlgDeviceRoom : public DlgRoomList
{
    Q_OBJECT
public:
    DlgDeviceRoom(CHOIDevMgr *pDevMgr, QWidget *parent = nullptr);
};
