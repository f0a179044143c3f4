#pragma once

#include "ui/pages/dlgroomlist.h"

// The room list of the Schedule function.
class DlgScheduleRoom : public DlgRoomList
{
    Q_OBJECT
public:
    DlgScheduleRoom(CHOIDevMgr *pDevMgr, QWidget *parent = nullptr);
};
