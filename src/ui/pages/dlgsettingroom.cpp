/*
 * Settings room list; the constructor only forwards to DlgRoomList.
 */
#include "ui/pages/dlgsettingroom.h"

DlgSettingRoom::DlgSettingRoom(CHOIDevMgr *pDevMgr, QWidget *parent) : DlgRoomList(pDevMgr, parent)
{
}
