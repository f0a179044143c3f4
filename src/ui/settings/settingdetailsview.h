#pragma once

#include "ui/common/progressdetailsview.h"

class CHOIDevMgr;
class SettingTableModel;

// The details table of a batch settings run: one row per target unit with its progress bar
// and state text.
class SettingDetailsView : public ProgressDetailsView
{
    Q_OBJECT
public:
    explicit SettingDetailsView(const CHOIDevMgr *pDevMgr, QWidget *parent = nullptr);

    SettingTableModel *TableModel() const;
};
