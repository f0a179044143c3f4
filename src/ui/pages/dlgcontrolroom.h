#pragma once

#include "ui/pages/dlgroomlist.h"

// The room list of the Control/monitor function.
class DlgControlRoom : public DlgRoomList
{
    Q_OBJECT
public:
    DlgControlRoom(CHOIDevMgr *pDevMgr, QWidget *parent = nullptr);

signals:
    // A room's settings button asks for the room page of the control function.
    void sig_onBtnSettingClickEvent(QTreeWidgetItem *item);
};
