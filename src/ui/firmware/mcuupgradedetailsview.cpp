/*
 * Assembles the shared progress details view from a new MCU table model and a progress-bar
 * delegate.
 */
#include "ui/firmware/mcuupgradedetailsview.h"

#include "ui/firmware/mcuprogressbardelegate.h"
#include "ui/firmware/mcutablemodel.h"

MCUUpgradeDetailsView::MCUUpgradeDetailsView(QWidget *parent)
    : ProgressDetailsView(new MCUTableModel, new MCUProgressBarDelegate, parent)
{
}
