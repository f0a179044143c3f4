/*
 * Answers report questions from the usage database. DaysInRange turns two "yyyy-MM-dd" texts into
 * an inclusive day count, and DailyHours spreads rows the caller already fetched over every day of
 * a range. Summarize runs one prepared query per room to total its minutes, days on and nights on.
 * It lists every requested room before touching the database, so an empty range, a closed database
 * or a failed prepare still return the rooms with zero counts. Dates are compared as text, which
 * matches date order only because the format has a fixed width.
 */
#include "core/reporting/usagesummary.h"

#include "core/common/logging.h"
#include "core/reporting/usetime.h"

#include <QDate>
#include <QHash>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace {
const QString kDateFormat = QStringLiteral("yyyy-MM-dd");

// Used to cut the date part off a start-time text.
constexpr int kDateLength = 10; // "yyyy-MM-dd"
// One room's rows of the range in date order, straight from the (mac, date) index.
const QString kRoomQuery = QStringLiteral("select date, usetime, starttime from report "
                                          "where mac = ? and date >= ? and date <= ? and type = ? "
                                          "order by date");
} // namespace

qint64 T_tagUsageSummary::TotalMinutes() const
{
    qint64 total = 0;
    for (const T_tagRoomUsage &room : rooms)
        total += room.totalMinutes;
    return total;
}

double T_tagUsageSummary::ShareOfDaysOn(const T_tagRoomUsage &room) const
{
    return daysInRange > 0 ? double(room.daysOn) / daysInRange : 0.0;
}

int CUsageSummary::DaysInRange(const QString &from, const QString &to)
{
    const QDate first = QDate::fromString(from, kDateFormat);
    const QDate last = QDate::fromString(to, kDateFormat);
    if (!first.isValid() || !last.isValid() || first > last)
        return 0;
    // The same day for both gives 1, and the next day gives 2. Longer spans are clipped to
    // kMaxDays.
    return int(qMin<qint64>(first.daysTo(last) + 1, kMaxDays));
}

QList<T_tagDailyHours> CUsageSummary::DailyHours(const QList<T_tagReporting> &rows, const QString &from,
                                                 const QString &to)
{
    QHash<QString, qint64> minutes;
    // Only dates of the range are looked up below, so rows dated outside it add nothing.
    for (const T_tagReporting &row : rows)
        minutes[row.date] += UseTime::ToMinutes(row.usetime);
    QList<T_tagDailyHours> days;
    const int count = DaysInRange(from, to);
    const QDate first = QDate::fromString(from, kDateFormat);
    // An invalid or reversed range gives a count of 0, so the loop never steps from an invalid
    // first date.
    days.reserve(count);
    for (int i = 0; i < count; ++i) {
        const QString date = first.addDays(i).toString(kDateFormat);
        // value() is 0 for a day without rows; 90 minutes become 1.5 hours.
        days.append({date, minutes.value(date) / 60.0});
    }
    return days;
}

T_tagUsageSummary CUsageSummary::Summarize(int type, const QList<QPair<QString, QString>> &rooms,
                                           const QString &from, const QString &to) const
{
    T_tagUsageSummary summary;
    summary.from = from;
    summary.to = to;
    summary.daysInRange = DaysInRange(from, to);
    for (const auto &room : rooms) {
        T_tagRoomUsage usage;
        usage.mac = room.first;
        usage.room = room.second;
        summary.rooms.append(usage);
    }
    if (!m_db.IsOpen() || summary.daysInRange == 0)
        return summary;

    // Uses m_db's existing connection by name; false means it is not opened here.
    QSqlQuery query(QSqlDatabase::database(m_db.ConnectionName(), false));
    query.setForwardOnly(true);
    // Prepared once and rebound for each room.
    if (!query.prepare(kRoomQuery)) {
        qCWarning(lcReporting) << query.lastError().text();
        return summary;
    }
    for (T_tagRoomUsage &usage : summary.rooms) {
        query.bindValue(0, usage.mac);
        query.bindValue(1, from);
        query.bindValue(2, to);
        query.bindValue(3, type);
        if (!query.exec()) {
            qCWarning(lcReporting) << query.lastError().text();
            continue;
        }
        // Rows of one date come together; a date is counted once however many rows it has.
        QString lastOn;
        QString lastNight;
        while (query.next()) {
            const QString date = query.value(0).toString();
            const qint64 minutes = UseTime::ToMinutes(query.value(1).toString());
            usage.totalMinutes += minutes;
            // The query orders rows by date, so the rows of one date are adjacent and comparing
            // with the last counted date is enough.
            if (minutes > 0 && date != lastOn) {
                ++usage.daysOn;
                lastOn = date;
            }
            // The day was last computed from a period that began before it: the unit was on
            // when that day began.
            const QString startDay = query.value(2).toString().left(kDateLength);
            // A start time shorter than a date is ignored. A row whose start date sorts before its
            // own date counts as a night on, once per date.
            if (startDay.size() == kDateLength && startDay < date && date != lastNight) {
                ++usage.nightsOn;
                lastNight = date;
            }
        }
        // Releases the result set before the next room rebinds and runs the query again.
        query.finish();
    }
    return summary;
}
