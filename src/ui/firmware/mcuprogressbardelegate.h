#pragma once

#include "ui/common/progressbardelegate.h"

// Paints the progress column of the MCU image upgrade details table as a bar.
class MCUProgressBarDelegate : public ProgressBarDelegate
{
    Q_OBJECT
public:
    explicit MCUProgressBarDelegate(QObject *parent = nullptr);
};
