/*
 * Sets up the display-usage report as the shared usage page, with usage type 1 and its own heading
 * and column header.
 */
#include "ui/reporting/dlgreportingdisplayusage.h"

DlgReportingDisplayUsage::DlgReportingDisplayUsage(CHOIDevMgr *pDevMgr, QWidget *parent)
    : DlgReportingUsage(pDevMgr, kUsageType, tr("DISPLAY USAGE REPORT:"), tr("DISPLAY USAGE(HOURS:MINUTES)"),
                        parent)
{
}
