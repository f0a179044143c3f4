/*
 * Converts between minute counts and "hh:mm" use-time texts, clamping every value to kMaxMinutes
 * so that sums of stored texts stay bounded.
 */
#include "core/reporting/usetime.h"

namespace UseTime {
namespace {
// A part of a use-time text, bounded so that hours times 60 plus minutes stays far from
// the limits of 64 bits.
qint64 part(const QString &text)
{
    bool ok = false;
    const qint64 value = text.trimmed().toLongLong(&ok);
    // Negative values and texts that are not numbers give 0.
    return ok && value > 0 ? qMin(value, kMaxMinutes) : 0;
}

QString twoDigits(qint64 value)
{
    return value < 10 ? QLatin1Char('0') + QString::number(value) : QString::number(value);
}
} // namespace

QString Format(qint64 hours, qint64 minutes)
{
    return twoDigits(hours) + QLatin1Char(':') + twoDigits(minutes);
}

QString FromSeconds(qint64 seconds)
{
    // 3725 seconds give hours 1 and minutes 2, so "01:02".
    const qint64 hours = seconds >= 3600 ? seconds / 3600 : 0;
    const qint64 minutes = (seconds - hours * 3600) / 60;
    return Format(hours, minutes);
}

qint64 ToMinutes(const QString &text)
{
    const int colon = text.indexOf(QLatin1Char(':'));
    if (colon < 0)
        return qMin(part(text) * 60, kMaxMinutes);
    // The minutes part is not limited to 59: "7:65" gives 485.
    return qMin(part(text.left(colon)) * 60 + part(text.mid(colon + 1)), kMaxMinutes);
}

QString FromMinutes(qint64 minutes)
{
    // A negative count becomes "00:00".
    minutes = qBound<qint64>(0, minutes, kMaxMinutes);
    return Format(minutes / 60, minutes % 60);
}

QString Add(const QString &a, const QString &b)
{
    return FromMinutes(ToMinutes(a) + ToMinutes(b));
}
} // namespace UseTime
