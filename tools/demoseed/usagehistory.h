#pragma once

#include <QDate>
#include <QString>

class CSqliteOperate;

// Writes a plausible school-year pattern of day rows for one unit through the usage
// database layer: weekdays on from the morning into the afternoon, most weekends off, and
// now and then a room left on overnight (the next day's row then starts on the day before).
// The pattern depends on the MAC only, so a demo looks the same every time.
class UsageHistory
{
public:
    // Rows for the days before today back to today - nDays; a unit that has any row in
    // that range is left alone. Returns the rows written, or -1 when a write failed.
    static int Seed(CSqliteOperate &db, const QString &strMac, const QDate &today, int nDays);
};
