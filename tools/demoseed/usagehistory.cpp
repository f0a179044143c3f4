/*
 * Writes synthetic daily usage rows for one unit into the usage database through CSqliteOperate.
 * Seed skips any unit that already has rows in the range. Otherwise it walks the range day by day
 * with a random generator seeded from the MAC, so the same MAC and dates always give the same
 * rows. An overnight run is carried into the next day's row, which keeps the previous day's start
 * time.
 */
#include "usagehistory.h"

#include "core/reporting/sqliteoperate.h"
#include "core/reporting/usetime.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QRandomGenerator>

namespace {
const QString kDay = QStringLiteral("yyyy-MM-dd");
const QString kStart = QStringLiteral("yyyy-MM-dd hh:mm:ss");

// Seeds the generator with the first four bytes of the MAC's MD5 hash, read big-endian.
quint32 SeedOf(const QString &mac)
{
    const QByteArray hash = QCryptographicHash::hash(mac.toUtf8(), QCryptographicHash::Md5);
    return quint32(quint8(hash[0])) << 24 | quint32(quint8(hash[1])) << 16 | quint32(quint8(hash[2])) << 8 |
           quint32(quint8(hash[3]));
}
} // namespace

int UsageHistory::Seed(CSqliteOperate &db, const QString &strMac, const QDate &today, int nDays)
{
    const QDate first = today.addDays(-nDays);
    const QDate last = today.addDays(-1);
    QList<T_tagReporting> existing;
    // Any existing row means nothing is written and 0 is returned, so running the tool again adds
    // no duplicates.
    if (db.SelectSomeData(0, strMac, first.toString(kDay), last.toString(kDay), existing) > 0)
        return 0;

    QRandomGenerator random(SeedOf(strMac));
    const int busyness = random.bounded(40, 100); // percent of school days this room is used
    int written = 0;
    QDateTime carried; // the start of a run left on overnight into the next day
    for (QDate day = first; day <= last; day = day.addDays(1)) {
        // dayOfWeek() returns 6 or 7 for Saturday and Sunday.
        const bool weekend = day.dayOfWeek() >= Qt::Saturday;
        qint64 minutes = 0;
        QDateTime start;
        if (carried.isValid()) {
            // The run goes on through the night until someone switches it off next afternoon.
            start = carried;
            // This day's row gets 15 to 17 hours, and its start is still the previous morning.
            minutes = random.bounded(15 * 60, 17 * 60);
            carried = QDateTime();
        } else if (random.bounded(100) < (weekend ? 5 : busyness)) {
            const int on = 7 * 60 + random.bounded(0, 60);
            start = QDateTime(day, QTime(on / 60, on % 60));
            if (!weekend && random.bounded(100) < 4) {
                // Runs to midnight: switched on at 07:30 (450 minutes), it gets 1440 − 450 = 990
                // minutes, and the next day continues it.
                minutes = 24 * 60 - on; // left on in the evening
                carried = start;
            } else {
                minutes = random.bounded(5 * 60, 9 * 60);
            }
        }
        if (minutes == 0)
            continue;
        if (!db.InsertData(0, strMac, day.toString(kDay), UseTime::FromMinutes(minutes),
                           start.toString(kStart)))
            return -1;
        ++written;
    }
    return written;
}
