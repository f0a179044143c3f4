#pragma once

#include "ui/common/progressdetailsview.h"

class ARMTableModel;

// The details table of a batch ARM image upgrade: one row per target unit.
class ARMUpgradeDetailsView : public ProgressDetailsView
{
    Q_OBJECT
public:
    explicit ARMUpgradeDetailsView(QWidget *parent = nullptr);
};
