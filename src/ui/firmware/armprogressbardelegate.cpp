/*
 * Gives the ARM upgrade table a bar painter for the details model's progress column.
 */
#include "ui/firmware/armprogressbardelegate.h"

#include "ui/common/progressdetailsmodel.h"

ARMProgressBarDelegate::ARMProgressBarDelegate(QObject *parent)
    : ProgressBarDelegate(ProgressDetailsModel::ColProgress, parent)
{
}
