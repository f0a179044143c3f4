#pragma once

#include "ui/common/progressbardelegate.h"

// Paints the progress column of the ARM image upgrade details table as a bar.
class ARMProgressBarDelegate : public ProgressBarDelegate
{
    Q_OBJECT
public:
    explicit ARMProgressBarDelegate(QObject *parent = nullptr);
};
