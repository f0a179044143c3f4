/*
 * Devices building list that logs each search text before the usual refill. Its add-building
 * handler does nothing.
 */
#include "ui/pages/dlgdevicebuilding.h"

#include "core/common/logging.h"

DlgDeviceBuilding::DlgDeviceBuilding(CHOIDevMgr *pDevMgr, QWidget *parent) : DlgBuildingList(pDevMgr, parent)
{
}

void DlgDeviceBuilding::slt_onSearchData(QString strSearchText)
{
    qCDebug(lcUi) << "search text:" << strSearchText;
    DlgBuildingList::slt_onSearchData(strSearchText);
}

void DlgDeviceBuilding::on_btnAddBuilding_clicked()
{
}
