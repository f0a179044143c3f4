/*
 * Passes only the parent on to the shared progress details model, which supplies the rows.
 */
#include "ui/firmware/mcutablemodel.h"

MCUTableModel::MCUTableModel(QObject *parent) : ProgressDetailsModel(parent)
{
}
