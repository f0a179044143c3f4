/*
 * Turns a spreadsheet's first column into address texts: ImportIPExcel reads the file through
 * CSheetReadJob and hands the reader's result and column to ImportIPColumn, which maps that result
 * onto an import result and appends rows only on success.
 */
#include "core/ipscan/importipexcel.h"

#include "core/common/logging.h"
#include "core/spreadsheet/sheetreadjob.h"

namespace bcHelper {

E_ImportResult ImportIPExcel(const QString &path, QList<QString> &out)
{
    QStringList column;
    const int nResult = CSheetReadJob::ReadFirstColumn(path, column);
    qCDebug(lcDiscovery) << "address file" << path << "read:" << nResult;
    return ImportIPColumn(nResult, column, out);
}

E_ImportResult ImportIPColumn(int nReadResult, const QStringList &column, QList<QString> &out)
{
    switch (nReadResult) {
    case CSpreadsheetReader::E_RR_OK:
        break;
    case CSpreadsheetReader::E_RR_OPEN_FAILED:
        return E_IR_OPEN_FAILED;
    case CSpreadsheetReader::E_RR_BAD_FORMAT:
        return E_IR_NOT_SPREADSHEET;
    // Any other reader result, known or not, counts as unreadable.
    default:
        return E_IR_UNREADABLE;
    }
    // Rows are only trimmed: empty rows and duplicates are kept, and out is appended to, never
    // cleared.
    for (const QString &row : column)
        out.append(row.trimmed());
    return E_IR_OK;
}

} // namespace bcHelper
