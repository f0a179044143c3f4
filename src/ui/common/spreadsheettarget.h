#pragma once

#include <QString>

class QWidget;

// The exports write OOXML workbooks: a chosen "x.xls" is saved as "x.xlsx". The save
// dialog only asked about the name chosen, so replacing another existing file is asked
// here ("Confirm"); true when the export may go ahead.
bool ConfirmSpreadsheetTarget(QWidget *parent, const QString &strChosen);
