/*
 * Control/monitor room list; the constructor only forwards to DlgRoomList.
 */
#include "ui/pages/dlgcontrolroom.h"

DlgControlRoom::DlgControlRoom(CHOIDevMgr *pDevMgr, QWidget *parent) : DlgRoomList(pDevMgr, parent)
{
}
