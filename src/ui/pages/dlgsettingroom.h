#pragma once

#include "ui/pages/dlgroomlist.h"

// The room list of the Settings function.
class DlgSettingRoom : public DlgRoomList
{
    Q_OBJECT
public:
    DlgSettingRoom(CHOIDevMgr *pDevMgr, QWidget *parent = nullptr);
};
