#pragma once

#include "ui/pages/dlgfloorlist.h"

// The floor list of the Reporting function.
class DlgReportingFloor : public DlgFloorList
{
    Q_OBJECT
public:
    DlgReportingFloor(CHOIDevMgr *pDevMgr, QWidget *parent = nullptr);

public slots:
    // The usage floor list is not filtered.
    void slt_onSearchData(QString strSearchText) override;
};
