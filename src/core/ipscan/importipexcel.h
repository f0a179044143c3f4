#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace bcHelper {

enum E_ImportResult {
    E_IR_OK = 0,
    E_IR_OPEN_FAILED = 1,     // the file is missing or cannot be read
    E_IR_NOT_SPREADSHEET = 2, // the file is no workbook (or a damaged one)
    E_IR_UNREADABLE = 3,      // the reading child crashed, passed its limits or did not start
};

// Appends the addresses listed in a spreadsheet to out: the first used column of the first
// sheet, every used row (a header too), numbers without fraction digits, texts trimmed.
// Nothing is appended on failure. The file is read by the child process orvix-sheetread
// and waited for: worker threads and tests only; the GUI reads with CSheetReadJob and
// hands its answer to ImportIPColumn. The page shows the messages.
E_ImportResult ImportIPExcel(const QString &path, QList<QString> &out);

// The addresses of a column that CSheetReadJob read (nReadResult: its result).
E_ImportResult ImportIPColumn(int nReadResult, const QStringList &column, QList<QString> &out);

} // namespace bcHelper
