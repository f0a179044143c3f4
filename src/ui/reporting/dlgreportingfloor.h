#pragma once

#include "ui/pages/dlgfloorlist.h"

class UsageSummaryPanel;

// The floor list of the Reporting function, beside the usage summary of every room of
// the building.
class DlgReportingFloor : public DlgFloorList
{
    Q_OBJECT
public:
    DlgReportingFloor(CHOIDevMgr *pDevMgr, QWidget *parent = nullptr);

    UsageSummaryPanel *GetSummaryPanel() const { return m_pSummary; }

public slots:
    void slt_onLoadData(QString strSearchText) override;
    // The usage floor list is not filtered.
    void slt_onSearchData(QString strSearchText) override;

private:
    UsageSummaryPanel *m_pSummary;
};
