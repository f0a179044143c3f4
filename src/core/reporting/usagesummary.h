#pragma once

#include "core/reporting/sqliteoperate.h"

#include <QList>
#include <QPair>
#include <QString>

// One room's usage over a date range.
struct T_tagRoomUsage
{
    QString mac;
    QString room;            // the unit's host name, which stands for its room
    qint64 totalMinutes = 0; // sum of the day rows
    int daysOn = 0;          // days whose use time is above 00:00
    int nightsOn = 0;        // days reached by a power-on period that began on an earlier day
};

// The usage of a set of rooms (a building or a floor) over a date range.
struct T_tagUsageSummary
{
    QString from; // "yyyy-MM-dd", inclusive
    QString to;
    int daysInRange = 0;
    QList<T_tagRoomUsage> rooms; // in the order asked for

    qint64 TotalMinutes() const;
    // daysOn / daysInRange, 0..1; 0 for an empty range.
    double ShareOfDaysOn(const T_tagRoomUsage &room) const;
};

// Hours per calendar day, for the usage charts.
struct T_tagDailyHours
{
    QString date; // "yyyy-MM-dd"
    double hours = 0;
};

// Read-only questions over the usage database for the report pages: per-room totals for
// a building or floor, and the per-day series of one unit. Every value reaches SQLite as a
// bound parameter; each room is one lookup on the (mac, date) index.
class CUsageSummary
{
public:
    static constexpr int kMaxDays = 3660; // ten years; longer ranges are cut to this

    explicit CUsageSummary(CSqliteOperate &db) : m_db(db) {}

    // rooms: (MAC, room name) pairs. A MAC may appear once; rows of a repeated date are
    // summed. An empty result (no database, start after end) still lists the rooms.
    T_tagUsageSummary Summarize(int type, const QList<QPair<QString, QString>> &rooms, const QString &from,
                                const QString &to) const;

    // Every day of [from, to] in order with the hours of the rows dated that day (0 for a
    // day without a row). Empty when the range is empty or not made of "yyyy-MM-dd" texts.
    static QList<T_tagDailyHours> DailyHours(const QList<T_tagReporting> &rows, const QString &from,
                                             const QString &to);
    // Days from from to to inclusive; 0 when from lies after to or a text is not a date.
    static int DaysInRange(const QString &from, const QString &to);

private:
    CSqliteOperate &m_db;
};
