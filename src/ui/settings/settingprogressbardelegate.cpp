/*
 * Draws the details model's progress column as a bar.
 */
#include "ui/settings/settingprogressbardelegate.h"

#include "ui/common/progressdetailsmodel.h"

SettingProgressBarDelegate::SettingProgressBarDelegate(QObject *parent)
    : ProgressBarDelegate(ProgressDetailsModel::ColProgress, parent)
{
}
