#pragma once

#include <QString>

// The use-time text of the usage database: hours and minutes, each with a leading "0"
// below 10 ("07:05", "26:30", "124:00"). A full day is "24:00".
namespace UseTime {
QString Format(qint64 hours, qint64 minutes);
// Whole minutes of a run time in seconds (seconds are dropped), as use-time text.
QString FromSeconds(qint64 seconds);
// Use times are bounded to this many minutes (about a thousand years), far beyond any
// sum of days, so that arithmetic on stored texts cannot overflow.
constexpr qint64 kMaxMinutes = 1000LL * 366 * 24 * 60;
// Minutes held by a use-time text: split at the first ":", each part decimal; a part
// that is not a non-negative number counts as 0. The result is at most kMaxMinutes.
qint64 ToMinutes(const QString &text);
QString FromMinutes(qint64 minutes);
// Sum of two use-time texts.
QString Add(const QString &a, const QString &b);
} // namespace UseTime
