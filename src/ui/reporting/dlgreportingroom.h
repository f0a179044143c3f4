#pragma once

#include "ui/pages/dlgroomlist.h"

// The room list of the Reporting function.
class DlgReportingRoom : public DlgRoomList
{
    Q_OBJECT
public:
    DlgReportingRoom(CHOIDevMgr *pDevMgr, QWidget *parent = nullptr);

protected:
    // A usage room entry opens the node with the entry's text.
    bool IsEntryNode(const QTreeWidgetItem *pNode, const QListWidgetItem *pEntry,
                     const CHOIDev *pDev) const override;
};
