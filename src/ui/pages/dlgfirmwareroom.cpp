/*
 * Firmware room list; the constructor only forwards to DlgRoomList.
 */
#include "ui/pages/dlgfirmwareroom.h"

DlgFirmwareRoom::DlgFirmwareRoom(CHOIDevMgr *pDevMgr, QWidget *parent) : DlgRoomList(pDevMgr, parent)
{
}
