#pragma once

#include <QString>
#include <QStringList>

// Reads spreadsheet files for the address import: the first used column of the first
// sheet, row by row. The format is taken from the file's content, not its name: an
// OOXML workbook (.xlsx, a zip archive) or a BIFF workbook (.xls, an OLE2 container).
//
// The manager itself never calls this on a user's file: CSheetReadJob runs it in the
// child process orvix-sheetread, since a damaged .xls can crash the library that reads it.
class CSpreadsheetReader
{
public:
    enum E_ReadResult {
        E_RR_OK = 0,
        E_RR_OPEN_FAILED, // missing or unreadable file
        E_RR_BAD_FORMAT,  // neither workbook format, or a damaged workbook
        E_RR_UNREADABLE,  // the child reading the file crashed, passed its limits or could
                          // not be started (CSheetReadJob only)
    };

    // Every row from the first to the last used one gives one entry: the cell of the first
    // used column, a number written with no fraction digits, a text with the surrounding
    // white space removed, an empty text for an empty cell. On failure out is empty.
    static E_ReadResult ReadFirstColumn(const QString &path, QStringList &out);

    // How a cell's number is written: 'f' format, no fraction digits (12.0 gives "12").
    static QString NumberText(double value);

    // Limits against damaged or hostile files, sized for address lists: tens of thousands
    // of rows fit many times over, a file made to exhaust memory does not.
    static constexpr int kMaxRows = 1048576;
    static constexpr qint64 kMaxFileBytes = 16LL * 1024 * 1024;
    static constexpr qint64 kMaxPartBytes = 16LL * 1024 * 1024; // the unpacked sheet or string table
    static constexpr qint64 kMaxSmallPartBytes = 1024 * 1024;   // relationships, the workbook part
    // Texts read from a sheet's inline strings and kept from the string table.
    static constexpr qint64 kMaxTextChars = 4LL * 1024 * 1024;
    // All the texts read from the first column together (far beyond any address list).
    static constexpr qint64 kMaxColumnChars = 4LL * 1024 * 1024;

private:
    static E_ReadResult ReadXlsx(const QString &path, QStringList &out);
    static E_ReadResult ReadXls(const QString &path, QStringList &out);
};
