/*
 * A details model with no behaviour of its own beyond the shared base it builds on.
 */
#include "ui/firmware/armtablemodel.h"

ARMTableModel::ARMTableModel(QObject *parent) : ProgressDetailsModel(parent)
{
}
