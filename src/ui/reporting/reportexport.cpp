/*
 * Turns the table a report page shows into a report sheet and writes it to a path the user picks.
 * AskPath gets the path, and FromTree copies the header texts, the on-screen column widths and the
 * top-level rows. Save then checks the target, writes through CReportSheet and reports a failure
 * in a box. It logs and offers to open the path the writer reports back, which can differ from the
 * one chosen.
 */
#include "ui/reporting/reportexport.h"

#include "core/common/gfunction.h"
#include "core/common/logging.h"
#include "ui/common/messagebox.h"
#include "ui/common/spreadsheettarget.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QFileDialog>
#include <QHeaderView>
#include <QTreeWidget>
#include <QUrl>

namespace ReportExport {
namespace {
// The namespace is not a QObject, so its strings are translated under the "ReportExport" context
// here.
QString tr(const char *text)
{
    return QCoreApplication::translate("ReportExport", text);
}
} // namespace

QString AskPath(QWidget *parent)
{
    return QFileDialog::getSaveFileName(parent, tr("Save"), GetDocumentsPath(),
                                        tr("Excel file(*.xls *.xlsx)"));
}

CReportSheet::T_tagReport FromTree(const QTreeWidget *pTree, const QString &strTitle)
{
    CReportSheet::T_tagReport report;
    report.m_strTitle = strTitle;
    const QTreeWidgetItem *header = pTree->headerItem();
    // Headers and widths are appended together, so index i of each list describes the same column.
    for (int i = 0; i < pTree->columnCount(); ++i) {
        report.m_listHeaders << header->text(i);
        report.m_listPixelWidths << pTree->columnWidth(i);
    }
    // Only top-level items are read; a row's child items are not exported. Each row gets exactly
    // columnCount cells.
    for (int r = 0; r < pTree->topLevelItemCount(); ++r) {
        const QTreeWidgetItem *item = pTree->topLevelItem(r);
        QStringList cells;
        for (int k = 0; k < pTree->columnCount(); ++k)
            cells << item->text(k);
        report.m_listRows << cells;
    }
    return report;
}

bool Save(QWidget *parent, const CReportSheet::T_tagReport &report, const QString &strChosen)
{
    // An empty path stops here, and so does a false answer from ConfirmSpreadsheetTarget. Nothing
    // is written in either case.
    if (strChosen.isEmpty() || !ConfirmSpreadsheetTarget(parent, strChosen))
        return false;
    // Receives the path actually written; that path, not strChosen, is logged and opened.
    QString saved;
    if (CReportSheet::Save(report, strChosen, &saved) != CSpreadsheetWriter::E_SR_OK) {
        ShowCriticalBox(parent, tr("Error"), tr("The report could not be saved to %1.").arg(strChosen));
        return false;
    }
    qCInfo(lcUi) << "+++ report exported to" << saved;
    // No is the default button. The result is true whether or not the file is opened.
    if (ShowQuestionBox(parent, tr("Complete"), tr("The file has been exported, is it open now?"),
                        QMessageBox::Yes | QMessageBox::No, QMessageBox::No) == QMessageBox::Yes)
        QDesktopServices::openUrl(QUrl::fromLocalFile(saved));
    return true;
}

} // namespace ReportExport
