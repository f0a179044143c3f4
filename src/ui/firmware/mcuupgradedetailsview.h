#pragma once

#include "ui/common/progressdetailsview.h"

class MCUTableModel;

// The details table of a batch MCU image upgrade: one row per target unit. Its state-only changeValue takes
// the unit's own installation reports.
class MCUUpgradeDetailsView : public ProgressDetailsView
{
    Q_OBJECT
public:
    explicit MCUUpgradeDetailsView(QWidget *parent = nullptr);
};
