#pragma once

#include "ui/reporting/dlgreportingusage.h"

// The system-usage report of one room: its usage rows of type 0.
class DlgReportingSystemUsage : public DlgReportingUsage
{
    Q_OBJECT
public:
    static constexpr int kUsageType = 0;

    DlgReportingSystemUsage(CHOIDevMgr *pDevMgr, QWidget *parent = nullptr);
};
