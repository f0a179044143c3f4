#pragma once

#include "ui/common/progressdetailsmodel.h"

// The rows of the ARM image upgrade details table (the one details-table model).
class ARMTableModel : public ProgressDetailsModel
{
    Q_OBJECT
public:
    explicit ARMTableModel(QObject *parent = nullptr);
};
