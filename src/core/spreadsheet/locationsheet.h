#pragma once

#include "core/spreadsheet/spreadsheetwriter.h"

#include <QList>
#include <QString>

// The location-list export: one row per device under the header "IP", "MAC", "BUILDING",
// "FLOOR", "ROOM" (the room is the device's host name).
class CLocationSheet
{
public:
    struct T_tagRow
    {
        QString m_strIpAddr;
        QString m_strMac;
        QString m_strBuilding;
        QString m_strFloor;
        QString m_strHostName;
    };

    // Writes the rows in the given order; *pSavedPath receives the name written (".xlsx").
    static CSpreadsheetWriter::E_SaveResult Save(const QList<T_tagRow> &rows, const QString &chosenPath,
                                                 QString *pSavedPath = nullptr);
    // The sheet itself, for callers that want to add to it before saving.
    static void Fill(CSpreadsheetWriter &writer, const QList<T_tagRow> &rows);
};
