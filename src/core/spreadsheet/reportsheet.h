#pragma once

#include "core/spreadsheet/spreadsheetwriter.h"

#include <QList>
#include <QString>
#include <QStringList>

// The usage-report export: a title merged over the columns in row 1, the table's header
// texts in row 2, then the rows; borders around the header and the rows.
class CReportSheet
{
public:
    struct T_tagReport
    {
        QString m_strTitle;            // "%1 %2 \r\n %3": heading, room, dates
        QStringList m_listHeaders;     // one per column
        QList<int> m_listPixelWidths;  // on-screen column widths; a sheet column is 1/6 of it
        QList<QStringList> m_listRows; // cell texts per row; missing cells stay empty
    };

    static CSpreadsheetWriter::E_SaveResult Save(const T_tagReport &report, const QString &chosenPath,
                                                 QString *pSavedPath = nullptr);
    static void Fill(CSpreadsheetWriter &writer, const T_tagReport &report);
};
