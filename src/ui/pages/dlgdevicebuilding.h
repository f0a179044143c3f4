#pragma once

#include "ui/pages/dlgbuildinglist.h"

// The building list of the Devices function.
class DlgDeviceBuilding : public DlgBuildingList
{
    Q_OBJECT
public:
    DlgDeviceBuilding(CHOIDevMgr *pDevMgr, QWidget *parent = nullptr);

public slots:
    void slt_onSearchData(QString strSearchText) override;
    // Kept for the form's add button, which this page does not show.
    void on_btnAddBuilding_clicked();
};
