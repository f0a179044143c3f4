#pragma once

#include <QList>
#include <QString>

namespace bcHelper {

enum E_ImportResult {
    E_IR_OK = 0,
    E_IR_OPEN_FAILED = 1,     // the file is missing or cannot be read
    E_IR_NOT_SPREADSHEET = 2, // the file is no workbook (or a damaged one)
};

// Appends the addresses listed in a spreadsheet to out: the first used column of the first
// sheet, every used row (a header too), numbers without fraction digits, texts trimmed.
// Nothing is appended on failure. The page shows the messages.
E_ImportResult ImportIPExcel(const QString &path, QList<QString> &out);

} // namespace bcHelper
