/*
 * Builds the ARM details table from a new ARM model and a new bar delegate, both passed to the
 * base view.
 */
#include "ui/firmware/armupgradedetailsview.h"

#include "ui/firmware/armprogressbardelegate.h"
#include "ui/firmware/armtablemodel.h"

ARMUpgradeDetailsView::ARMUpgradeDetailsView(QWidget *parent)
    : ProgressDetailsView(new ARMTableModel, new ARMProgressBarDelegate, parent)
{
}
