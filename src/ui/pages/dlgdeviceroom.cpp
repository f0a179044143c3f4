/*
 * Devices room list; the constructor only forwards to DlgRoomList.
 */
#include "ui/pages/dlgdeviceroom.h"

DlgDeviceRoom::DlgDeviceRoom(CHOIDevMgr *pDevMgr, QWidget *parent) : DlgRoomList(pDevMgr, parent)
{
}
