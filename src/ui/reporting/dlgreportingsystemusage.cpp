/*
 * Sets up the system-usage report as the shared usage page, with usage type 0 and its own heading
 * and column header.
 */
#include "ui/reporting/dlgreportingsystemusage.h"

DlgReportingSystemUsage::DlgReportingSystemUsage(CHOIDevMgr *pDevMgr, QWidget *parent)
    : DlgReportingUsage(pDevMgr, kUsageType, tr("SYSTEM USAGE REPORT:"), tr("SYSTEM USAGE(HOURS:MINUTES)"),
                        parent)
{
}
