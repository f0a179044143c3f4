/*
 * Puts a usage summary panel beside the floor list and points it at the current node each time the
 * page loads; search text changes nothing.
 */
#include "ui/reporting/dlgreportingfloor.h"

#include "ui/reporting/usagesummarypanel.h"

#include <QGridLayout>
#include <QListWidget>

DlgReportingFloor::DlgReportingFloor(CHOIDevMgr *pDevMgr, QWidget *parent)
    : DlgFloorList(pDevMgr, parent), m_pSummary(new UsageSummaryPanel(pDevMgr, this))
{
    UsageSummaryPanel::PlaceBesideList(this, GetListWidget(), m_pSummary);
}

void DlgReportingFloor::slt_onLoadData(QString strSearchText)
{
    DlgFloorList::slt_onLoadData(strSearchText);
    // Runs after the base load, so the summary follows the node that the list has just loaded.
    m_pSummary->SetNode(GetCurrentItem());
}

void DlgReportingFloor::slt_onSearchData(QString)
{
}
