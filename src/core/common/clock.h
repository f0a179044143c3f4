#pragma once

#include <QDateTime>

// "Now" for schedules and usage accounting. The product reads the system clock;
// tests fix the time with setNow() and move it with advance().
//
// Beside the wall time there is a monotonic count of elapsed milliseconds that corrections
// of the system clock do not move. With a fixed clock, setNow() to a later time and
// advance() count as time passing; correct() moves the wall time alone, as when the
// user or a time service sets the system clock.
class Clock
{
public:
    static QDateTime now();
    static void setNow(const QDateTime &now);
    static void advance(qint64 seconds);
    static void correct(qint64 seconds);
    static void useSystemTime();
    static bool isFixed();
    static qint64 monotonicMs();
};
