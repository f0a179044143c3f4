/*
 * Lays out a report in three bands: a merged title row, a header row and the data rows. Every band
 * is sized from the same column count, so the title, headers and borders span the same columns.
 * Save runs Fill on a fresh writer and saves it.
 */
#include "core/spreadsheet/reportsheet.h"

void CReportSheet::Fill(CSpreadsheetWriter &writer, const T_tagReport &report)
{
    // Keeping at least one column leaves every range valid when there are no headers; headers
    // beyond kMaxCols are dropped.
    const int columns = qBound(1, report.m_listHeaders.size(), CSpreadsheetWriter::kMaxCols);
    // Rows 1 and 2 hold the title and header, so data row r goes to sheet row r + 3, and the cap
    // leaves room for both.
    const int rows = qMin(report.m_listRows.size(), CSpreadsheetWriter::kMaxRows - 2);

    writer.SetText(1, 1, report.m_strTitle);
    writer.SetFontSize(CellRange::Cell(1, 1), 18);
    writer.SetRowHeight(1, 50);
    const CellRange title{1, 1, 1, columns};
    writer.SetWrapText(title);
    writer.MergeCells(title); // refused for a single column, which needs no merge
    writer.SetHorizontalAlignment(title, CSpreadsheetWriter::E_HA_CENTER);
    writer.SetVerticalAlignment(title, CSpreadsheetWriter::E_VA_CENTER);

    for (int i = 0; i < columns; ++i) {
        const int pixels = report.m_listPixelWidths.value(i, 0);
        // A 120-pixel column becomes width 20; a missing or non-positive width keeps the writer's
        // default.
        if (pixels > 0)
            writer.SetColumnWidth(i + 1, pixels / 6);
        writer.SetText(2, i + 1, report.m_listHeaders.value(i));
    }
    const CellRange header{2, 1, 2, columns};
    writer.SetBold(header);
    writer.SetFillColor(header, 191, 191, 191);
    writer.SetHorizontalAlignment(header, CSpreadsheetWriter::E_HA_CENTER);
    writer.SetVerticalAlignment(header, CSpreadsheetWriter::E_VA_CENTER);

    for (int r = 0; r < rows; ++r) {
        const QStringList &cells = report.m_listRows.at(r);
        for (int k = 0; k < columns; ++k)
            writer.SetText(r + 3, k + 1, cells.value(k));
    }
    writer.SetThinBorders(CellRange{2, 1, rows + 2, columns});
    writer.SetRowHeight(CellRange{2, 1, rows + 2, 1}, 20);
}

CSpreadsheetWriter::E_SaveResult CReportSheet::Save(const T_tagReport &report, const QString &chosenPath,
                                                    QString *pSavedPath)
{
    CSpreadsheetWriter writer;
    Fill(writer, report);
    return writer.Save(chosenPath, pSavedPath);
}
