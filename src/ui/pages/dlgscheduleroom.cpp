/*
 * Schedule room list; the constructor only forwards to DlgRoomList.
 */
#include "ui/pages/dlgscheduleroom.h"

DlgScheduleRoom::DlgScheduleRoom(CHOIDevMgr *pDevMgr, QWidget *parent) : DlgRoomList(pDevMgr, parent)
{
}
