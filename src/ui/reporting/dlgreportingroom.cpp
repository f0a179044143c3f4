#include "ui/pages/dlgreportingroom.h"

#include "ui/pages/locationnode.h"

#include <QListWidgetItem>

DlgReportingRoom::DlgReportingRoom(CHOIDevMgr *pDevMgr, QWidget *parent) : DlgRoomList(pDevMgr, parent)
{
}

bool DlgReportingRoom::IsEntryNode(const QTreeWidgetItem *pNode, const QListWidgetItem *pEntry,
                                   const CHOIDev *) const
{
    return pNode->text(LocationNode::kColText) == pEntry->text();
}
