/*
 * Writes the location list into a spreadsheet writer. Row 1 is a grey, bold, centred header over
 * five columns of equal width, followed by one left-aligned row per device from row 2. Save runs
 * Fill on a fresh writer and saves the result.
 */
#include "core/spreadsheet/locationsheet.h"

namespace {
constexpr int kColumns = 5;
constexpr double kColumnWidth = 20;
} // namespace

void CLocationSheet::Fill(CSpreadsheetWriter &writer, const QList<T_tagRow> &rows)
{
    static const char *const headers[kColumns] = {"IP", "MAC", "BUILDING", "FLOOR", "ROOM"};
    // Rows and columns count from 1, so header text i lands in column i + 1.
    for (int col = 1; col <= kColumns; ++col) {
        writer.SetColumnWidth(col, kColumnWidth);
        writer.SetText(1, col, QLatin1String(headers[col - 1]));
    }
    const CellRange header{1, 1, 1, kColumns};
    writer.SetBold(header);
    writer.SetFillColor(header, 191, 191, 191);
    writer.SetHorizontalAlignment(header, CSpreadsheetWriter::E_HA_CENTER);
    writer.SetVerticalAlignment(header, CSpreadsheetWriter::E_VA_CENTER);

    int row = 2;
    for (const T_tagRow &device : rows) {
        // Data starts in row 2, so at most kMaxRows - 1 devices are written and any further rows
        // are dropped without notice.
        if (row > CSpreadsheetWriter::kMaxRows)
            break;
        const QString values[kColumns] = {device.m_strIpAddr, device.m_strMac, device.m_strBuilding,
                                          device.m_strFloor, device.m_strHostName};
        for (int col = 1; col <= kColumns; ++col)
            writer.SetText(row, col, values[col - 1]);
        const CellRange line{row, 1, row, kColumns};
        writer.SetHorizontalAlignment(line, CSpreadsheetWriter::E_HA_LEFT);
        writer.SetVerticalAlignment(line, CSpreadsheetWriter::E_VA_CENTER);
        ++row;
    }
}

CSpreadsheetWriter::E_SaveResult CLocationSheet::Save(const QList<T_tagRow> &rows, const QString &chosenPath,
                                                      QString *pSavedPath)
{
    CSpreadsheetWriter writer;
    Fill(writer, rows);
    return writer.Save(chosenPath, pSavedPath);
}
