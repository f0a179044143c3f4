/*
 * Implements CSpreadsheetWriter and CellRange. The Set calls only record values, styles, widths,
 * heights and merges in maps keyed by row and column counted from 1, and nothing reaches
 * libxlsxwriter until Save. Save builds the workbook in a private temporary folder, turning each
 * key into the library's 0-based index. Styles are shared through FormatCache, and merges are
 * written before the cell values. Once the workbook is closed without error, the finished file is
 * copied over the target with WriteFileAtomically.
 */
#include "core/spreadsheet/spreadsheetwriter.h"

#include "core/common/gfunction.h"
#include "core/common/logging.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <xlsxwriter.h>

#include <cmath>
#include <vector>

namespace {

// Reads the letters as base 26 with no zero digit, so "AB" gives 1*26+2 = 28. Once the running
// value passes kMaxCols, as "XFE" (16385) does, it returns 0, which later fails IsValid.
int columnFromLetters(const QString &letters)
{
    int col = 0;
    for (const QChar c : letters) {
        col = col * 26 + (c.toUpper().unicode() - 'A' + 1);
        if (col > CSpreadsheetWriter::kMaxCols)
            return 0;
    }
    return col;
}

// Returns 0 for text that does not parse or lies outside 1..kMaxRows, such as "0" or "9999999", so
// the range it feeds is rejected by IsValid.
int rowFromDigits(const QString &digits)
{
    bool ok = false;
    const int row = digits.toInt(&ok);
    return ok && row >= 1 && row <= CSpreadsheetWriter::kMaxRows ? row : 0;
}

// E_HA_NONE and any value not listed map to LXW_ALIGN_NONE.
uint8_t lxwHAlign(CSpreadsheetWriter::E_HAlign align)
{
    switch (align) {
    case CSpreadsheetWriter::E_HA_LEFT:
        return LXW_ALIGN_LEFT;
    case CSpreadsheetWriter::E_HA_CENTER:
        return LXW_ALIGN_CENTER;
    case CSpreadsheetWriter::E_HA_RIGHT:
        return LXW_ALIGN_RIGHT;
    default:
        return LXW_ALIGN_NONE;
    }
}

uint8_t lxwVAlign(CSpreadsheetWriter::E_VAlign align)
{
    switch (align) {
    case CSpreadsheetWriter::E_VA_TOP:
        return LXW_ALIGN_VERTICAL_TOP;
    case CSpreadsheetWriter::E_VA_CENTER:
        return LXW_ALIGN_VERTICAL_CENTER;
    case CSpreadsheetWriter::E_VA_BOTTOM:
        return LXW_ALIGN_VERTICAL_BOTTOM;
    default:
        return LXW_ALIGN_NONE;
    }
}

// One libxlsxwriter format per distinct style, created on first use.
class FormatCache
{
public:
    explicit FormatCache(lxw_workbook *workbook) : m_workbook(workbook) {}

    // A plain style yields nullptr, which the library treats as its default format. Any other
    // style is looked up with operator== so that each distinct style creates one library format
    // per workbook.
    lxw_format *formatFor(const CSpreadsheetWriter::T_tagCellStyle &style)
    {
        if (style.IsPlain())
            return nullptr;
        for (const auto &entry : m_formats) {
            if (entry.first == style)
                return entry.second;
        }
        lxw_format *format = workbook_add_format(m_workbook);
        // If the library cannot add a format, the cell is written unformatted instead of failing
        // the save.
        if (!format)
            return nullptr;
        if (style.m_bBold)
            format_set_bold(format);
        if (style.m_dFontSize > 0)
            format_set_font_size(format, style.m_dFontSize);
        // A fill of 0 is black and still gets a solid fill; only -1 means no fill.
        if (style.m_nFillRgb >= 0) {
            format_set_pattern(format, LXW_PATTERN_SOLID);
            format_set_bg_color(format, static_cast<lxw_color_t>(style.m_nFillRgb));
        }
        // format_set_align is used for both axes, since the library tells horizontal from vertical
        // constants apart.
        if (style.m_eHAlign != CSpreadsheetWriter::E_HA_NONE)
            format_set_align(format, lxwHAlign(style.m_eHAlign));
        if (style.m_eVAlign != CSpreadsheetWriter::E_VA_NONE)
            format_set_align(format, lxwVAlign(style.m_eVAlign));
        if (style.m_bWrap)
            format_set_text_wrap(format);
        if (style.m_bBorder) {
            format_set_border(format, LXW_BORDER_THIN);
            format_set_border_color(format, LXW_COLOR_BLACK);
        }
        m_formats.emplace_back(style, format);
        return format;
    }

private:
    lxw_workbook *m_workbook;
    // Searched linearly, so a lookup costs time in proportion to the number of distinct styles
    // seen so far.
    std::vector<std::pair<CSpreadsheetWriter::T_tagCellStyle, lxw_format *>> m_formats;
};

// Bounds are inclusive on both axes: A1:A2 and A2:B2 overlap because they share A2, while A1:A2
// and A3:A4 do not.
bool overlaps(const CellRange &a, const CellRange &b)
{
    return a.m_nFirstRow <= b.m_nLastRow && b.m_nFirstRow <= a.m_nLastRow && a.m_nFirstCol <= b.m_nLastCol &&
           b.m_nFirstCol <= a.m_nLastCol;
}

} // namespace

// Subtracting 1 before each division makes the letters bijective: 26 gives rest 25, "Z", then 0
// and stops; 27 gives "A", then 26/26 = 1 gives another "A", so "AA". Zero or a negative number
// gives an empty string.
QString ColumnLetter(int nCol)
{
    QString letters;
    while (nCol > 0) {
        const int rest = (nCol - 1) % 26;
        letters.prepend(QChar('A' + rest));
        nCol = (nCol - 1) / 26;
    }
    return letters;
}

CellRange CellRange::FromA1(const QString &text)
{
    // The three anchored patterns are tried in order on the trimmed text, and letters match in
    // either case. The 3-letter and 7-digit caps only limit length; values past the sheet's limits
    // become 0 in the helpers.
    static const QRegularExpression cellPattern(QRegularExpression::anchoredPattern(
        QStringLiteral("([A-Za-z]{1,3})([0-9]{1,7})(?::([A-Za-z]{1,3})([0-9]{1,7}))?")));
    static const QRegularExpression columnsPattern(
        QRegularExpression::anchoredPattern(QStringLiteral("([A-Za-z]{1,3}):([A-Za-z]{1,3})")));
    static const QRegularExpression rowsPattern(
        QRegularExpression::anchoredPattern(QStringLiteral("([0-9]{1,7}):([0-9]{1,7})")));
    const QString trimmed = text.trimmed();
    CellRange range;
    QRegularExpressionMatch m = cellPattern.match(trimmed);
    if (m.hasMatch()) {
        range.m_nFirstCol = columnFromLetters(m.captured(1));
        range.m_nFirstRow = rowFromDigits(m.captured(2));
        // Capture 3 is empty when there is no ":" part, so a single cell such as "C3" becomes a
        // one-cell range.
        const bool pair = m.capturedLength(3) > 0;
        range.m_nLastCol = pair ? columnFromLetters(m.captured(3)) : range.m_nFirstCol;
        range.m_nLastRow = pair ? rowFromDigits(m.captured(4)) : range.m_nFirstRow;
    } else if ((m = columnsPattern.match(trimmed)).hasMatch()) {
        // The brace order is first row, first column, last row, last column, so "A:A" gives {1, 1,
        // 1048576, 1}.
        range = {1, columnFromLetters(m.captured(1)), CSpreadsheetWriter::kMaxRows,
                 columnFromLetters(m.captured(2))};
    } else if ((m = rowsPattern.match(trimmed)).hasMatch()) {
        // "2:5" gives {2, 1, 5, 16384}, every column of those rows.
        range = {rowFromDigits(m.captured(1)), 1, rowFromDigits(m.captured(2)), CSpreadsheetWriter::kMaxCols};
    }
    // A reversed range such as "B2:A1" is rejected here, not swapped.
    if (!range.IsValid())
        return CellRange();
    return range;
}

bool CellRange::IsValid() const
{
    return m_nFirstRow >= 1 && m_nFirstCol >= 1 && m_nLastRow >= m_nFirstRow && m_nLastCol >= m_nFirstCol &&
           m_nLastRow <= CSpreadsheetWriter::kMaxRows && m_nLastCol <= CSpreadsheetWriter::kMaxCols;
}

qint64 CellRange::CellCount() const
{
    // The product is taken in qint64 because a whole sheet has 1048576 * 16384 = 17179869184
    // cells, past the range of int.
    return IsValid() ? qint64(m_nLastRow - m_nFirstRow + 1) * (m_nLastCol - m_nFirstCol + 1) : 0;
}

bool CSpreadsheetWriter::T_tagCellStyle::IsPlain() const
{
    // A style set back to all defaults, for example by SetBold(range, false), counts as plain
    // again and gets no format.
    return *this == T_tagCellStyle();
}

bool CSpreadsheetWriter::T_tagCellStyle::operator==(const T_tagCellStyle &o) const
{
    return m_bBold == o.m_bBold && m_dFontSize == o.m_dFontSize && m_nFillRgb == o.m_nFillRgb &&
           m_eHAlign == o.m_eHAlign && m_eVAlign == o.m_eVAlign && m_bWrap == o.m_bWrap &&
           m_bBorder == o.m_bBorder;
}

CSpreadsheetWriter::CSpreadsheetWriter() = default;
CSpreadsheetWriter::~CSpreadsheetWriter() = default;

bool CSpreadsheetWriter::InSheet(int nRow, int nCol)
{
    return nRow >= 1 && nRow <= kMaxRows && nCol >= 1 && nCol <= kMaxCols;
}

bool CSpreadsheetWriter::SetText(int nRow, int nCol, const QString &text)
{
    if (!InSheet(nRow, nCol))
        return false;
    // operator[] creates the cell or keeps the existing one, so the style already on it survives.
    // left() counts UTF-16 units.
    m_mapCells[qMakePair(nRow, nCol)].m_value = text.left(kMaxTextLength);
    return true;
}

bool CSpreadsheetWriter::SetNumber(int nRow, int nCol, double value)
{
    // NaN and infinities are refused.
    if (!InSheet(nRow, nCol) || !std::isfinite(value))
        return false;
    m_mapCells[qMakePair(nRow, nCol)].m_value = value;
    return true;
}

bool CSpreadsheetWriter::SetColumnWidth(int nCol, double width)
{
    // The negated form also rejects NaN, because every comparison with NaN is false.
    if (nCol < 1 || nCol > kMaxCols || !(width >= 0 && width <= 255))
        return false;
    m_mapColumnWidths[nCol] = width;
    return true;
}

bool CSpreadsheetWriter::SetRowHeight(int nRow, double height)
{
    // A single row becomes a one-row range; the column in it is ignored.
    return SetRowHeight(CellRange{nRow, 1, nRow, 1}, height);
}

bool CSpreadsheetWriter::SetRowHeight(const CellRange &rows, double height)
{
    if (!rows.IsValid() || !(height >= 0 && height <= 409))
        return false;
    // Each row of the range gets its own map entry; the range's columns play no part.
    for (int row = rows.m_nFirstRow; row <= rows.m_nLastRow; ++row)
        m_mapRowHeights[row] = height;
    return true;
}

template <typename Change> bool CSpreadsheetWriter::Apply(const CellRange &range, Change change)
{
    // Cells already stored are counted in full even when they lie inside the range. With 10 stored
    // cells, 1999990 more are accepted and 1999991 refused. A whole column, 1048576 cells, passes
    // only while at most 951424 cells are stored.
    if (!range.IsValid() || m_mapCells.size() + range.CellCount() > kMaxFormattedCells) {
        qCWarning(lcSpreadsheet) << "@@@ format range refused" << range.m_nFirstRow << range.m_nFirstCol
                                 << range.m_nLastRow << range.m_nLastCol;
        return false;
    }
    for (int row = range.m_nFirstRow; row <= range.m_nLastRow; ++row) {
        // Each covered cell gets a map entry even without a value, which Save writes as a
        // formatted blank.
        for (int col = range.m_nFirstCol; col <= range.m_nLastCol; ++col)
            change(m_mapCells[qMakePair(row, col)].m_style);
    }
    return true;
}

bool CSpreadsheetWriter::SetBold(const CellRange &range, bool bBold)
{
    return Apply(range, [bBold](T_tagCellStyle &s) { s.m_bBold = bBold; });
}

bool CSpreadsheetWriter::SetFontSize(const CellRange &range, double points)
{
    // Range 1..409 points; NaN fails this test too.
    if (!(points >= 1 && points <= 409))
        return false;
    return Apply(range, [points](T_tagCellStyle &s) { s.m_dFontSize = points; });
}

bool CSpreadsheetWriter::SetFillColor(const CellRange &range, int red, int green, int blue)
{
    // Each channel is clamped rather than refused, then packed as 0xRRGGBB: (255, 128, 0) gives
    // 0xFF8000. Only an invalid or oversized range makes the call fail.
    const int rgb = (qBound(0, red, 255) << 16) | (qBound(0, green, 255) << 8) | qBound(0, blue, 255);
    return Apply(range, [rgb](T_tagCellStyle &s) { s.m_nFillRgb = rgb; });
}

bool CSpreadsheetWriter::SetHorizontalAlignment(const CellRange &range, E_HAlign align)
{
    return Apply(range, [align](T_tagCellStyle &s) { s.m_eHAlign = align; });
}

bool CSpreadsheetWriter::SetVerticalAlignment(const CellRange &range, E_VAlign align)
{
    return Apply(range, [align](T_tagCellStyle &s) { s.m_eVAlign = align; });
}

bool CSpreadsheetWriter::SetWrapText(const CellRange &range, bool bWrap)
{
    return Apply(range, [bWrap](T_tagCellStyle &s) { s.m_bWrap = bWrap; });
}

bool CSpreadsheetWriter::SetThinBorders(const CellRange &range)
{
    return Apply(range, [](T_tagCellStyle &s) { s.m_bBorder = true; });
}

bool CSpreadsheetWriter::MergeCells(const CellRange &range)
{
    // A single cell is refused because CellCount() < 2.
    if (!range.IsValid() || range.CellCount() < 2)
        return false;
    // Each new merge is checked against every earlier one in a linear scan.
    for (const CellRange &merged : qAsConst(m_listMerges)) {
        if (overlaps(merged, range))
            return false;
    }
    m_listMerges.append(range);
    return true;
}

// Cell texts carry characters XML cannot hold as "_xHHHH_", and readers undo every such
// sequence. A text that contains one literally has its "_" written as "_x005F_", so it
// reads back as itself. Overlapping sequences ("_x0041_x0042_") are each escaped.
QString CSpreadsheetWriter::EscapeText(const QString &text)
{
    // Without "_x" no escape sequence can occur, so the text is returned unchanged.
    if (!text.contains(QLatin1String("_x")))
        return text;
    const auto isHex = [](QChar c) {
        return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) ||
               (c >= QLatin1Char('a') && c <= QLatin1Char('f')) ||
               (c >= QLatin1Char('A') && c <= QLatin1Char('F'));
    };
    QString out;
    out.reserve(text.size() + 16);
    for (int i = 0; i < text.size(); ++i) {
        // A match needs seven characters, "_", a lower-case "x", four hex digits and "_", hence i
        // + 6 < size. Only the leading "_" is replaced, and the loop copies the rest, so "_x0041_"
        // becomes "_x005F_x0041_".
        const bool escape = text.at(i) == QLatin1Char('_') && i + 6 < text.size() &&
                            text.at(i + 1) == QLatin1Char('x') && isHex(text.at(i + 2)) &&
                            isHex(text.at(i + 3)) && isHex(text.at(i + 4)) && isHex(text.at(i + 5)) &&
                            text.at(i + 6) == QLatin1Char('_');
        if (escape)
            out += QLatin1String("_x005F_");
        else
            out += text.at(i);
    }
    return out;
}

QString CSpreadsheetWriter::XlsxPathFor(const QString &chosenPath)
{
    // "report.XLS" gives "report.xlsx", "report" gives "report.xlsx" and "report.csv" gives
    // "report.csv.xlsx".
    if (chosenPath.endsWith(QLatin1String(".xlsx"), Qt::CaseInsensitive))
        return chosenPath;
    if (chosenPath.endsWith(QLatin1String(".xls"), Qt::CaseInsensitive))
        return chosenPath.left(chosenPath.size() - 4) + QStringLiteral(".xlsx");
    return chosenPath + QStringLiteral(".xlsx");
}

CSpreadsheetWriter::E_SaveResult CSpreadsheetWriter::Save(const QString &chosenPath,
                                                          QString *pSavedPath) const
{
    if (chosenPath.trimmed().isEmpty())
        return E_SR_BAD_PATH;
    const QString target = XlsxPathFor(chosenPath);
    // The name is set before anything is written, so the caller gets it even when the save fails.
    if (pSavedPath)
        *pSavedPath = target;

    // The library writes a file by name; it goes to a private folder first and only a
    // complete workbook replaces the target.
    QTemporaryDir scratch;
    if (!scratch.isValid()) {
        qCWarning(lcSpreadsheet) << "@@@ no temporary folder for the workbook";
        return E_SR_WRITE_FAILED;
    }
    const QString scratchFile = scratch.filePath(QStringLiteral("book.xlsx"));
    const QByteArray scratchName = QFile::encodeName(scratchFile);
    const QByteArray tmpDir = QFile::encodeName(scratch.path());
    // With constant_memory off, cells may be written in any order, which the merge pass followed
    // by the cell pass needs. tmpdir keeps the library's own temporary files inside the scratch
    // folder, which is removed when scratch goes out of scope.
    lxw_workbook_options options = {};
    options.constant_memory = LXW_FALSE;
    options.tmpdir = const_cast<char *>(tmpDir.constData());
    lxw_workbook *workbook = workbook_new_opt(scratchName.constData(), &options);
    if (!workbook)
        return E_SR_WRITE_FAILED;
    // nullptr gives the sheet the library's default name.
    lxw_worksheet *sheet = workbook_add_worksheet(workbook, nullptr);
    if (!sheet) {
        // The workbook is closed to release it before returning.
        workbook_close(workbook);
        return E_SR_WRITE_FAILED;
    }
    FormatCache formats(workbook);
    bool ok = true;

    for (auto it = m_mapColumnWidths.cbegin(); it != m_mapColumnWidths.cend(); ++it) {
        // `ok && ...` short-circuits, so after the first failure the remaining calls are skipped.
        const lxw_col_t col = static_cast<lxw_col_t>(it.key() - 1);
        ok = ok && worksheet_set_column(sheet, col, col, it.value(), nullptr) == LXW_NO_ERROR;
    }
    for (auto it = m_mapRowHeights.cbegin(); it != m_mapRowHeights.cend(); ++it)
        ok = ok && worksheet_set_row(sheet, static_cast<lxw_row_t>(it.key() - 1), it.value(), nullptr) ==
                       LXW_NO_ERROR;

    // Merges first, with their first cell's format on every covered cell; the cells'
    // own values and formats are written over them below.
    for (const CellRange &range : m_listMerges) {
        // value() returns a default cell when the first cell was never set, so the merge then gets
        // no format.
        const T_tagCell first = m_mapCells.value(qMakePair(range.m_nFirstRow, range.m_nFirstCol));
        ok = ok && worksheet_merge_range(sheet, static_cast<lxw_row_t>(range.m_nFirstRow - 1),
                                         static_cast<lxw_col_t>(range.m_nFirstCol - 1),
                                         static_cast<lxw_row_t>(range.m_nLastRow - 1),
                                         static_cast<lxw_col_t>(range.m_nLastCol - 1), "",
                                         formats.formatFor(first.m_style)) == LXW_NO_ERROR;
    }

    // The loop stops at the first failure. QMap orders keys by (row, column), so cells go out row
    // by row.
    for (auto it = m_mapCells.cbegin(); it != m_mapCells.cend() && ok; ++it) {
        const lxw_row_t row = static_cast<lxw_row_t>(it.key().first - 1);
        const lxw_col_t col = static_cast<lxw_col_t>(it.key().second - 1);
        const T_tagCell &cell = it.value();
        lxw_format *format = formats.formatFor(cell.m_style);
        lxw_error result = LXW_NO_ERROR;
        if (cell.m_value.userType() == QMetaType::QString) {
            const QByteArray utf8 = EscapeText(cell.m_value.toString()).toUtf8();
            // An empty text is written as a blank cell, not as an empty string.
            result = utf8.isEmpty() ? worksheet_write_blank(sheet, row, col, format)
                                    : worksheet_write_string(sheet, row, col, utf8.constData(), format);
        } else if (cell.m_value.userType() == QMetaType::Double) {
            result = worksheet_write_number(sheet, row, col, cell.m_value.toDouble(), format);
        } else if (format) {
            result = worksheet_write_blank(sheet, row, col, format);
        }
        ok = result == LXW_NO_ERROR;
        if (!ok)
            qCWarning(lcSpreadsheet) << "@@@ cell" << it.key() << "not written:" << lxw_strerror(result);
    }

    // Closing writes the file and releases the workbook, so it runs on the failure path as well.
    const lxw_error closed = workbook_close(workbook);
    if (!ok || closed != LXW_NO_ERROR) {
        qCWarning(lcSpreadsheet) << "@@@ workbook not built:" << lxw_strerror(closed);
        return E_SR_WRITE_FAILED;
    }

    QFile built(scratchFile);
    if (!built.open(QIODevice::ReadOnly))
        return E_SR_WRITE_FAILED;
    // The copy must finish here, while scratch still holds the built file.
    if (!WriteFileAtomically(built, target)) {
        qCWarning(lcSpreadsheet) << "@@@ cannot write" << target;
        return E_SR_WRITE_FAILED;
    }
    return E_SR_OK;
}
