#pragma once

#include "ui/reporting/dlgreportingusage.h"

// The display-usage report of one room: its usage rows of type 1.
class DlgReportingDisplayUsage : public DlgReportingUsage
{
    Q_OBJECT
public:
    static constexpr int kUsageType = 1;

    DlgReportingDisplayUsage(CHOIDevMgr *pDevMgr, QWidget *parent = nullptr);
};
