#pragma once

#include <QMap>
#include <QPair>
#include <QString>
#include <QVariant>

// A range of cells, rows and columns counted from 1 as in the sheet ("A1" is row 1, column 1).
struct CellRange
{
    int m_nFirstRow = 0;
    int m_nFirstCol = 0;
    int m_nLastRow = 0;
    int m_nLastCol = 0;

    static CellRange Cell(int nRow, int nCol) { return {nRow, nCol, nRow, nCol}; }
    // "A2:B7", "C3", a whole column range "A:A" or a whole row range "2:5"; an invalid
    // range (IsValid() false) for anything else.
    static CellRange FromA1(const QString &text);
    bool IsValid() const;
    qint64 CellCount() const;
};

// Column letters as the sheet names them: 1 "A", 26 "Z", 27 "AA".
QString ColumnLetter(int nCol);

// Builds one worksheet in memory and writes it as an OOXML workbook (.xlsx). The calls
// follow how the exports describe a sheet: values into cells, then widths, heights and
// formats on ranges. Formats set on a range apply to every cell in it.
class CSpreadsheetWriter
{
public:
    enum E_HAlign { E_HA_NONE, E_HA_LEFT, E_HA_CENTER, E_HA_RIGHT };
    enum E_VAlign { E_VA_NONE, E_VA_TOP, E_VA_CENTER, E_VA_BOTTOM };
    enum E_SaveResult {
        E_SR_OK = 0,
        E_SR_BAD_PATH,     // empty path
        E_SR_WRITE_FAILED, // the workbook could not be built or the file not written
    };

    CSpreadsheetWriter();
    ~CSpreadsheetWriter();
    CSpreadsheetWriter(const CSpreadsheetWriter &) = delete;
    CSpreadsheetWriter &operator=(const CSpreadsheetWriter &) = delete;

    // Cell values; false when the cell lies outside the sheet. Texts longer than a cell
    // can hold are cut.
    bool SetText(int nRow, int nCol, const QString &text);
    bool SetNumber(int nRow, int nCol, double value);

    // Widths in characters, heights in points. A whole-row range sets every row of it.
    bool SetColumnWidth(int nCol, double width);
    bool SetRowHeight(int nRow, double height);
    bool SetRowHeight(const CellRange &rows, double height);

    bool SetBold(const CellRange &range, bool bBold = true);
    bool SetFontSize(const CellRange &range, double points);
    bool SetFillColor(const CellRange &range, int red, int green, int blue);
    bool SetHorizontalAlignment(const CellRange &range, E_HAlign align);
    bool SetVerticalAlignment(const CellRange &range, E_VAlign align);
    bool SetWrapText(const CellRange &range, bool bWrap = true);
    // Thin black lines around every cell of the range.
    bool SetThinBorders(const CellRange &range);
    // Merges the range; its first cell's value and format show. False when it overlaps
    // an earlier merge or covers a single cell.
    bool MergeCells(const CellRange &range);

    // Writes the workbook atomically (a temporary file renamed over the target) and puts
    // the name actually written into *pSavedPath: a name ending in ".xls" becomes ".xlsx",
    // and a name without the ".xlsx" suffix gets it.
    E_SaveResult Save(const QString &chosenPath, QString *pSavedPath = nullptr) const;
    // The name Save() writes for a chosen name.
    static QString XlsxPathFor(const QString &chosenPath);
    // A cell text as stored: a literal "_xHHHH_" in it is escaped so it reads back as itself.
    static QString EscapeText(const QString &text);

    // Excel's limits.
    static constexpr int kMaxRows = 1048576;
    static constexpr int kMaxCols = 16384;
    static constexpr int kMaxTextLength = 32767;
    // Formatting more cells than this in one sheet is refused.
    static constexpr qint64 kMaxFormattedCells = 2000000;

    struct T_tagCellStyle
    {
        bool m_bBold = false;
        double m_dFontSize = 0; // 0: the default size
        int m_nFillRgb = -1;    // -1: no fill, else 0xRRGGBB
        E_HAlign m_eHAlign = E_HA_NONE;
        E_VAlign m_eVAlign = E_VA_NONE;
        bool m_bWrap = false;
        bool m_bBorder = false;

        bool IsPlain() const;
        bool operator==(const T_tagCellStyle &other) const;
    };

    struct T_tagCell
    {
        QVariant m_value; // QString, double or nothing
        T_tagCellStyle m_style;
    };

private:
    template <typename Change> bool Apply(const CellRange &range, Change change);
    static bool InSheet(int nRow, int nCol);

    QMap<QPair<int, int>, T_tagCell> m_mapCells; // (row, col) from 1
    QMap<int, double> m_mapColumnWidths;
    QMap<int, double> m_mapRowHeights;
    QList<CellRange> m_listMerges;
};
