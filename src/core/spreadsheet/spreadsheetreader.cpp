#include "core/spreadsheet/spreadsheetreader.h"

#include "core/common/logging.h"
#include "core/spreadsheet/zipreader.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <QXmlStreamReader>

#include <freexl.h>

#include <algorithm>
#include <memory>

namespace {

// Keeps, for every row, its leftmost cell with a value; at the end the first used column
// is the leftmost of them all and every row from the first to the last used one gives the
// text of its cell in that column. A cell of an .xlsx string table is kept by its index
// and resolved at the end, so only the strings the first column uses are ever read.
class FirstColumnCollector
{
public:
    // Whether a cell would be kept: it lies left of the one its row already has.
    bool wants(int row, int col) const
    {
        const auto it = m_rows.constFind(row);
        return it == m_rows.cend() || col < it->col;
    }

    // False once the kept texts pass CSpreadsheetReader::kMaxColumnChars.
    bool add(int row, int col, const QString &text, int sharedIndex = -1)
    {
        if (!wants(row, col))
            return true;
        Cell cell{col, text.trimmed(), sharedIndex};
        auto it = m_rows.find(row);
        if (it != m_rows.end()) {
            m_nChars -= it->text.size();
            *it = cell;
        } else {
            m_rows.insert(row, cell);
        }
        m_nChars += cell.text.size();
        return m_nChars <= CSpreadsheetReader::kMaxColumnChars;
    }

    // The string-table indices that the first column refers to.
    QSet<int> sharedIndices() const
    {
        QSet<int> indices;
        const int firstCol = firstColumn();
        for (const Cell &cell : m_rows) {
            if (cell.col == firstCol && cell.sharedIndex >= 0)
                indices.insert(cell.sharedIndex);
        }
        return indices;
    }

    // One long text that many rows share (a shared string, an .xls string table entry)
    // would be copied into every row: false when the column grows past kMaxColumnChars.
    bool result(const QHash<int, QString> &shared, QStringList &list) const
    {
        list.clear();
        if (m_rows.isEmpty())
            return true;
        const int firstCol = firstColumn();
        const int firstRow = m_rows.firstKey();
        const int lastRow = m_rows.lastKey();
        list.reserve(lastRow - firstRow + 1);
        qint64 chars = 0;
        for (int row = firstRow; row <= lastRow; ++row) {
            const auto it = m_rows.constFind(row);
            QString text;
            if (it != m_rows.cend() && it->col == firstCol)
                text = it->sharedIndex >= 0 ? shared.value(it->sharedIndex).trimmed() : it->text;
            chars += text.size();
            if (chars > CSpreadsheetReader::kMaxColumnChars) {
                list.clear();
                return false;
            }
            list.append(text);
        }
        return true;
    }

private:
    struct Cell
    {
        int col = 0;
        QString text;
        int sharedIndex = -1;
    };

    int firstColumn() const
    {
        int firstCol = m_rows.cbegin()->col;
        for (const Cell &cell : m_rows)
            firstCol = qMin(firstCol, cell.col);
        return firstCol;
    }

    QMap<int, Cell> m_rows;
    qint64 m_nChars = 0;
};

// ---- OOXML --------------------------------------------------------------------------

// One of the small parts of the workbook (relationships, the workbook part), unpacked;
// empty when missing or refused.
QByteArray readPart(const CZipReader &zip, const QString &name)
{
    QByteArray bytes;
    if (!zip.Read(name, CSpreadsheetReader::kMaxSmallPartBytes, bytes))
        return QByteArray();
    return bytes;
}

// Next token, refusing document type declarations: a workbook part never needs one and
// it is the only way entities could come in.
QXmlStreamReader::TokenType nextToken(QXmlStreamReader &xml)
{
    const QXmlStreamReader::TokenType token = xml.readNext();
    if (token == QXmlStreamReader::DTD) {
        xml.raiseError(QStringLiteral("document type declarations are not accepted"));
        return QXmlStreamReader::Invalid;
    }
    return token;
}

QString partDir(const QString &part)
{
    const int slash = part.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? QString() : part.left(slash + 1);
}

QString relsPathOf(const QString &part)
{
    const int slash = part.lastIndexOf(QLatin1Char('/'));
    return partDir(part) + QStringLiteral("_rels/") + part.mid(slash + 1) + QStringLiteral(".rels");
}

QString resolveTarget(const QString &baseDir, const QString &target)
{
    QString path = target.startsWith(QLatin1Char('/')) ? target.mid(1) : baseDir + target;
    path = QDir::cleanPath(path);
    while (path.startsWith(QLatin1String("../")))
        path = path.mid(3);
    return path;
}

struct Relationship
{
    QString type;
    QString target;
};

// Id -> relationship of a ".rels" part; empty when the part is missing or unreadable.
QHash<QString, Relationship> readRelationships(const CZipReader &zip, const QString &relsPath,
                                               const QString &baseDir)
{
    QHash<QString, Relationship> rels;
    QXmlStreamReader xml(readPart(zip, relsPath));
    while (!xml.atEnd() && rels.size() < 10000) {
        if (nextToken(xml) != QXmlStreamReader::StartElement || xml.name() != QLatin1String("Relationship"))
            continue;
        const QXmlStreamAttributes a = xml.attributes();
        rels.insert(a.value(QLatin1String("Id")).toString(),
                    {a.value(QLatin1String("Type")).toString(),
                     resolveTarget(baseDir, a.value(QLatin1String("Target")).toString())});
    }
    return rels;
}

QString findByType(const QHash<QString, Relationship> &rels, const QString &typeSuffix)
{
    for (const Relationship &rel : rels) {
        if (rel.type.endsWith(typeSuffix))
            return rel.target;
    }
    return QString();
}

// The relationship id of the first sheet listed by the workbook.
QString firstSheetRelId(const CZipReader &zip, const QString &workbookPath)
{
    QXmlStreamReader xml(readPart(zip, workbookPath));
    while (!xml.atEnd()) {
        if (nextToken(xml) != QXmlStreamReader::StartElement || xml.name() != QLatin1String("sheet"))
            continue;
        for (const QXmlStreamAttribute &attribute : xml.attributes()) {
            if (attribute.name() == QLatin1String("id") &&
                attribute.namespaceUri().endsWith(QLatin1String("/relationships")))
                return attribute.value().toString();
        }
        return QString();
    }
    return QString();
}

// Cell texts escape characters that XML cannot carry as "_xHHHH_" (a literal "_x" is
// written "_x005F_x").
QString unescapeText(const QString &text)
{
    if (!text.contains(QLatin1String("_x")))
        return text;
    static const QRegularExpression escape(QStringLiteral("_x([0-9A-Fa-f]{4})_"));
    QString result;
    int last = 0;
    QRegularExpressionMatchIterator it = escape.globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        result += text.midRef(last, m.capturedStart() - last);
        result += QChar(ushort(m.capturedRef(1).toUInt(nullptr, 16)));
        last = m.capturedEnd();
    }
    result += text.midRef(last);
    return result;
}

// Reads the text of a string item ("si" or "is") up to its end element: the "t" runs,
// leaving out phonetic runs.
QString readStringItem(QXmlStreamReader &xml, qint64 &budget)
{
    QString text;
    int depth = 1;
    int phoneticDepth = 0;
    bool inText = false;
    while (depth > 0 && !xml.atEnd()) {
        switch (nextToken(xml)) {
        case QXmlStreamReader::StartElement:
            ++depth;
            if (xml.name() == QLatin1String("rPh"))
                phoneticDepth = depth;
            inText = xml.name() == QLatin1String("t") && phoneticDepth == 0;
            break;
        case QXmlStreamReader::EndElement:
            if (depth == phoneticDepth)
                phoneticDepth = 0;
            --depth;
            inText = false;
            break;
        case QXmlStreamReader::Characters:
            if (inText) {
                budget -= xml.text().size();
                if (budget < 0) {
                    xml.raiseError(QStringLiteral("shared strings too large"));
                    return QString();
                }
                text += xml.text();
            }
            break;
        default:
            break;
        }
    }
    return text;
}

// Reads the string-table entries of the given indices and skips all others.
bool readSharedStrings(const CZipReader &zip, const QString &path, const QSet<int> &wanted,
                       QHash<int, QString> &strings)
{
    if (wanted.isEmpty() || path.isEmpty() || !zip.Contains(path))
        return true; // no shared strings: a sheet that needs them shows empty cells
    QByteArray bytes;
    if (!zip.Read(path, CSpreadsheetReader::kMaxPartBytes, bytes))
        return false;
    const int last = *std::max_element(wanted.cbegin(), wanted.cend());
    QXmlStreamReader xml(bytes);
    qint64 budget = CSpreadsheetReader::kMaxTextChars;
    int index = 0;
    while (!xml.atEnd() && index <= last) {
        if (nextToken(xml) != QXmlStreamReader::StartElement || xml.name() != QLatin1String("si"))
            continue;
        if (wanted.contains(index))
            strings.insert(index, unescapeText(readStringItem(xml, budget)));
        else
            xml.skipCurrentElement();
        ++index;
    }
    if (xml.hasError()) {
        qCWarning(lcSpreadsheet) << "@@@ shared strings unreadable:" << xml.errorString();
        return false;
    }
    return true;
}

// "BC12" -> column 55, row 12; parts missing from the reference stay 0.
void parseCellRef(const QStringRef &ref, int &row, int &col)
{
    int i = 0;
    col = 0;
    while (i < ref.size() && ref.at(i).isLetter() && col <= 16384) {
        col = col * 26 + (ref.at(i).toUpper().unicode() - 'A' + 1);
        ++i;
    }
    bool ok = false;
    row = ref.mid(i).toInt(&ok);
    if (!ok)
        row = 0;
}

// The text of a cell that is not a shared string.
QString cellText(const QStringRef &type, const QString &value, const QString &inlineText)
{
    if (type == QLatin1String("inlineStr"))
        return inlineText;
    if (type == QLatin1String("b"))
        return value.trimmed() == QLatin1String("1") ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
    if (type.isEmpty() || type == QLatin1String("n")) {
        bool ok = false;
        const double number = value.trimmed().toDouble(&ok);
        return ok ? CSpreadsheetReader::NumberText(number) : value;
    }
    return value; // "str" (formula text), "e" (error), "d" (date text)
}

// Reads the cells of the sheet that can lie in the first used column: a cell right of
// one its row already has is skipped unread.
bool readSheet(const CZipReader &zip, const QString &path, FirstColumnCollector &collector)
{
    QByteArray bytes;
    if (!zip.Read(path, CSpreadsheetReader::kMaxPartBytes, bytes)) {
        qCWarning(lcSpreadsheet) << "@@@ first sheet missing or damaged:" << path;
        return false;
    }
    QXmlStreamReader xml(bytes);
    int row = 0;
    int col = 0;
    qint64 textBudget = CSpreadsheetReader::kMaxTextChars;
    while (!xml.atEnd()) {
        if (nextToken(xml) != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == QLatin1String("row")) {
            bool ok = false;
            const int r = xml.attributes().value(QLatin1String("r")).toInt(&ok);
            // A row without a number follows the one before; counting on from a huge
            // number stops just past the sheet instead of overflowing.
            row = ok ? r : qBound(0, row, CSpreadsheetReader::kMaxRows) + 1;
            col = 0;
            continue;
        }
        if (xml.name() != QLatin1String("c"))
            continue;
        const QXmlStreamAttributes a = xml.attributes();
        const QString type = a.value(QLatin1String("t")).toString();
        int refRow = 0;
        int refCol = 0;
        parseCellRef(a.value(QLatin1String("r")), refRow, refCol);
        col = refCol > 0 ? refCol : col + 1;
        if (refRow > 0)
            row = refRow;
        const bool inSheet = row >= 1 && row <= CSpreadsheetReader::kMaxRows && col >= 1 && col <= 16384;
        if (inSheet && !collector.wants(row, col)) {
            xml.skipCurrentElement();
            continue;
        }
        // The cell's children: "v" (value), "is" (inline string), "f" (formula, ignored).
        QString value;
        QString inlineText;
        bool hasValue = false;
        while (!xml.atEnd()) {
            const QXmlStreamReader::TokenType token = nextToken(xml);
            if (token == QXmlStreamReader::EndElement && xml.name() == QLatin1String("c"))
                break;
            if (token != QXmlStreamReader::StartElement)
                continue;
            if (xml.name() == QLatin1String("v")) {
                value = xml.readElementText(QXmlStreamReader::IncludeChildElements);
                textBudget -= value.size();
                if (textBudget < 0)
                    xml.raiseError(QStringLiteral("cell texts too large"));
                hasValue = true;
            } else if (xml.name() == QLatin1String("is")) {
                inlineText = unescapeText(readStringItem(xml, textBudget));
                hasValue = true;
            } else {
                xml.skipCurrentElement();
            }
        }
        if (xml.hasError())
            break;
        if (!hasValue)
            continue;
        if (!inSheet) {
            xml.raiseError(QStringLiteral("cell outside the sheet"));
            break;
        }
        bool added = false;
        if (type == QLatin1String("s")) {
            // An index that is not a number, or names no entry, reads as an empty text.
            bool ok = false;
            const int index = value.trimmed().toInt(&ok);
            added = collector.add(row, col, QString(), ok && index >= 0 ? index : -1);
        } else {
            added = collector.add(row, col, cellText(QStringRef(&type), value, inlineText));
        }
        if (!added) {
            xml.raiseError(QStringLiteral("first column too large"));
            break;
        }
    }
    if (xml.hasError()) {
        qCWarning(lcSpreadsheet) << "@@@ sheet unreadable at line" << xml.lineNumber() << xml.errorString();
        return false;
    }
    return true;
}

} // namespace

QString CSpreadsheetReader::NumberText(double value)
{
    return QString::number(value, 'f', 0);
}

CSpreadsheetReader::E_ReadResult CSpreadsheetReader::ReadFirstColumn(const QString &path, QStringList &out)
{
    out.clear();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        qCWarning(lcSpreadsheet) << "@@@ cannot open" << path << file.errorString();
        return E_RR_OPEN_FAILED;
    }
    if (file.size() > kMaxFileBytes) {
        qCWarning(lcSpreadsheet) << "@@@ spreadsheet too large:" << path << file.size();
        return E_RR_BAD_FORMAT;
    }
    const QByteArray magic = file.read(8);
    file.close();
    E_ReadResult result = E_RR_BAD_FORMAT;
    if (magic.startsWith("PK\x03\x04"))
        result = ReadXlsx(path, out);
    else if (magic == QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8))
        result = ReadXls(path, out);
    else
        qCWarning(lcSpreadsheet) << "@@@ not a workbook:" << path;
    if (result != E_RR_OK)
        out.clear();
    return result;
}

CSpreadsheetReader::E_ReadResult CSpreadsheetReader::ReadXlsx(const QString &path, QStringList &out)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return E_RR_OPEN_FAILED;
    CZipReader zip;
    if (!zip.Open(file.readAll())) {
        qCWarning(lcSpreadsheet) << "@@@ not a readable zip archive:" << path;
        return E_RR_BAD_FORMAT;
    }
    const QHash<QString, Relationship> packageRels =
        readRelationships(zip, QStringLiteral("_rels/.rels"), QString());
    QString workbookPath = findByType(packageRels, QStringLiteral("/officeDocument"));
    if (workbookPath.isEmpty())
        workbookPath = QStringLiteral("xl/workbook.xml");
    const QString baseDir = partDir(workbookPath);
    const QHash<QString, Relationship> workbookRels =
        readRelationships(zip, relsPathOf(workbookPath), baseDir);

    QString sheetPath = workbookRels.value(firstSheetRelId(zip, workbookPath)).target;
    if (sheetPath.isEmpty())
        sheetPath = baseDir + QStringLiteral("worksheets/sheet1.xml");
    QString sharedPath = findByType(workbookRels, QStringLiteral("/sharedStrings"));
    if (sharedPath.isEmpty())
        sharedPath = baseDir + QStringLiteral("sharedStrings.xml");

    FirstColumnCollector collector;
    QHash<int, QString> shared;
    if (!readSheet(zip, sheetPath, collector) ||
        !readSharedStrings(zip, sharedPath, collector.sharedIndices(), shared))
        return E_RR_BAD_FORMAT;
    if (!collector.result(shared, out)) {
        qCWarning(lcSpreadsheet) << "@@@ first column too large:" << path;
        return E_RR_BAD_FORMAT;
    }
    return E_RR_OK;
}

CSpreadsheetReader::E_ReadResult CSpreadsheetReader::ReadXls(const QString &path, QStringList &out)
{
    const QByteArray name = QFile::encodeName(path);
    const void *handle = nullptr;
    const int opened = freexl_open(name.constData(), &handle);
    const auto closer = [](const void *h) {
        if (h)
            freexl_close(h);
    };
    std::unique_ptr<const void, decltype(closer)> guard(handle, closer);
    if (opened != FREEXL_OK) {
        qCWarning(lcSpreadsheet) << "@@@ .xls workbook unreadable:" << path << "error" << opened;
        return E_RR_BAD_FORMAT;
    }
    unsigned int rows = 0;
    unsigned short cols = 0;
    if (freexl_select_active_worksheet(handle, 0) != FREEXL_OK ||
        freexl_worksheet_dimensions(handle, &rows, &cols) != FREEXL_OK) {
        qCWarning(lcSpreadsheet) << "@@@ .xls workbook has no readable first sheet:" << path;
        return E_RR_BAD_FORMAT;
    }
    rows = qMin<unsigned int>(rows, kMaxRows);
    FirstColumnCollector collector;
    for (unsigned int r = 0; r < rows; ++r) {
        for (unsigned short c = 0; c < cols; ++c) {
            FreeXL_CellValue cell;
            if (freexl_get_cell_value(handle, r, c, &cell) != FREEXL_OK)
                continue;
            QString text;
            switch (cell.type) {
            case FREEXL_CELL_INT:
                text = QString::number(cell.value.int_value);
                break;
            case FREEXL_CELL_DOUBLE:
                text = NumberText(cell.value.double_value);
                break;
            case FREEXL_CELL_TEXT:
            case FREEXL_CELL_SST_TEXT:
            case FREEXL_CELL_DATE:
            case FREEXL_CELL_DATETIME:
            case FREEXL_CELL_TIME:
                text = QString::fromUtf8(cell.value.text_value);
                break;
            default:
                continue; // empty cell
            }
            if (!collector.add(int(r) + 1, int(c) + 1, text)) {
                qCWarning(lcSpreadsheet) << "@@@ .xls first column too large:" << path;
                return E_RR_BAD_FORMAT;
            }
            break; // only the leftmost value of a row matters
        }
    }
    if (!collector.result(QHash<int, QString>(), out)) {
        qCWarning(lcSpreadsheet) << "@@@ .xls first column too large:" << path;
        return E_RR_BAD_FORMAT;
    }
    return E_RR_OK;
}
