/*
 * Shows the room list of the Reporting function with a usage summary beside it, pointed at the
 * current node on each load. A room entry opens the node whose text equals the entry's text.
 */
#include "ui/reporting/dlgreportingroom.h"

#include "ui/pages/locationnode.h"
#include "ui/reporting/usagesummarypanel.h"

#include <QListWidgetItem>

DlgReportingRoom::DlgReportingRoom(CHOIDevMgr *pDevMgr, QWidget *parent)
    : DlgRoomList(pDevMgr, parent), m_pSummary(new UsageSummaryPanel(pDevMgr, this))
{
    UsageSummaryPanel::PlaceBesideList(this, GetListWidget(), m_pSummary);
}

void DlgReportingRoom::slt_onLoadData(QString strSearchText)
{
    DlgRoomList::slt_onLoadData(strSearchText);
    m_pSummary->SetNode(GetCurrentItem());
}

bool DlgReportingRoom::IsEntryNode(const QTreeWidgetItem *pNode, const QListWidgetItem *pEntry,
                                   const CHOIDev *) const
{
    // Only the display texts are compared; the device argument plays no part.
    return pNode->text(LocationNode::kColText) == pEntry->text();
}
