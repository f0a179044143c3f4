#include "core/ipscan/importipexcel.h"

#include "core/common/logging.h"
#include "core/spreadsheet/spreadsheetreader.h"

namespace bcHelper {

E_ImportResult ImportIPExcel(const QString &path, QList<QString> &out)
{
    QStringList rows;
    switch (CSpreadsheetReader::ReadFirstColumn(path, rows)) {
    case CSpreadsheetReader::E_RR_OK:
        break;
    case CSpreadsheetReader::E_RR_OPEN_FAILED:
        qCInfo(lcDiscovery) << "address file cannot be opened:" << path;
        return E_IR_OPEN_FAILED;
    default:
        qCInfo(lcDiscovery) << "address file is no spreadsheet:" << path;
        return E_IR_NOT_SPREADSHEET;
    }
    for (const QString &row : qAsConst(rows))
        out.append(row.trimmed());
    qCDebug(lcDiscovery) << "addresses read from" << path << ":" << rows.size();
    return E_IR_OK;
}

} // namespace bcHelper
