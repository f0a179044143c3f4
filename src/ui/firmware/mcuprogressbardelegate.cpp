/*
 * Binds the shared progress-bar painting to the progress column of the details model.
 */
#include "ui/firmware/mcuprogressbardelegate.h"

#include "ui/common/progressdetailsmodel.h"

MCUProgressBarDelegate::MCUProgressBarDelegate(QObject *parent)
    : ProgressBarDelegate(ProgressDetailsModel::ColProgress, parent)
{
}
