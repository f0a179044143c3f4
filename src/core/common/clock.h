#pragma once

#include <QDateTime>

// "Now" for schedules and usage accounting. The product reads the system clock;
// tests fix the time with setNow() and move it with advance().
class Clock
{
public:
    static QDateTime now();
    static void setNow(const QDateTime &now);
    static void advance(qint64 seconds);
    static void useSystemTime();
    static bool isFixed();
};
