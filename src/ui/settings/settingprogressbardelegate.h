#pragma once

#include "ui/common/progressbardelegate.h"

// Paints the progress column of the settings details table as a bar.
class SettingProgressBarDelegate : public ProgressBarDelegate
{
    Q_OBJECT
public:
    explicit SettingProgressBarDelegate(QObject *parent = nullptr);
};
