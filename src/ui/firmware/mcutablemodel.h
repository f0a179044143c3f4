#pragma once

#include "ui/common/progressdetailsmodel.h"

// The rows of the MCU image upgrade details table (the one details-table model).
class MCUTableModel : public ProgressDetailsModel
{
    Q_OBJECT
public:
    explicit MCUTableModel(QObject *parent = nullptr);
};
