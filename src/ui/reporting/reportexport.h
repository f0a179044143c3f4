#pragma once

#include "core/spreadsheet/reportsheet.h"

class QTreeWidget;
class QWidget;

// The report pages' spreadsheet export: the sheet is built from what the page's table
// shows, saved with the project's writer, and offered to be opened.
namespace ReportExport {

// The save question: a "Save" dialog in the documents folder; empty when none is chosen.
QString AskPath(QWidget *parent);

// Title, the table's header texts and on-screen column widths, and its top-level rows.
CReportSheet::T_tagReport FromTree(const QTreeWidget *pTree, const QString &strTitle);

// Writes the report to the chosen path (a chosen ".xls" goes to ".xlsx", after asking when
// that file exists), then asks "Complete" whether to open it and opens it with the
// desktop's default application on Yes. False when nothing was written.
bool Save(QWidget *parent, const CReportSheet::T_tagReport &report, const QString &strChosen);

} // namespace ReportExport
