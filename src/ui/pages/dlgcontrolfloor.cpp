/*
 * Floor list that announces a clicked entry's text when the page has no node.
 */
#include "ui/pages/dlgcontrolfloor.h"

DlgControlFloor::DlgControlFloor(CHOIDevMgr *pDevMgr, QWidget *parent) : DlgFloorList(pDevMgr, parent)
{
}

void DlgControlFloor::ClickWithoutNode(const QString &strText)
{
    emit sig_onListCtrlClickGetText(strText);
}
