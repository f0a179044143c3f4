/*
 * Builds the settings details table from a SettingTableModel over the registry and a bar delegate;
 * TableModel casts back to it.
 */
#include "ui/settings/settingdetailsview.h"

#include "ui/settings/settingprogressbardelegate.h"
#include "ui/settings/settingtablemodel.h"

SettingDetailsView::SettingDetailsView(const CHOIDevMgr *pDevMgr, QWidget *parent)
    : ProgressDetailsView(new SettingTableModel(pDevMgr), new SettingProgressBarDelegate, parent)
{
}

SettingTableModel *SettingDetailsView::TableModel() const
{
    // The static cast holds because the constructor always installs a SettingTableModel.
    return static_cast<SettingTableModel *>(DetailsModel());
}
