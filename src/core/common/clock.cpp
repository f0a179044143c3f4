/*
 * Keeps one process-wide "now" that either follows the system clock or is fixed, all behind one
 * mutex; an invalid s_fixed means the system clock is followed. While fixed, monotonicMs() returns
 * s_fixedMono, which only setNow() to a later time and a positive advance() move, so correct() and
 * backward steps leave it alone. useSystemTime() drops the fixed time, and the monotonic count
 * returns to the system count.
 */
#include "core/common/clock.h"

#include <QElapsedTimer>
#include <QMutex>

namespace {
QMutex s_mutex;
QDateTime s_fixed;      // invalid: follow the system clock
qint64 s_fixedMono = 0; // the monotonic count while the clock is fixed

// Counts from the first call, so the first reading is about 0.
qint64 systemMonotonicMs()
{
    static const QElapsedTimer started = [] {
        QElapsedTimer timer;
        timer.start();
        return timer;
    }();
    return started.elapsed();
}
} // namespace

QDateTime Clock::now()
{
    QMutexLocker lock(&s_mutex);
    return s_fixed.isValid() ? s_fixed : QDateTime::currentDateTime();
}

void Clock::setNow(const QDateTime &now)
{
    QMutexLocker lock(&s_mutex);
    // On the switch from system to fixed time the count starts at the current system count, so it
    // does not jump; e.g. fixed at 10:00:00, then setNow(10:00:05) adds 5000 ms.
    if (!s_fixed.isValid())
        s_fixedMono = systemMonotonicMs();
    else if (now.isValid() && s_fixed < now)
        s_fixedMono += s_fixed.msecsTo(now);
    s_fixed = now;
}

void Clock::advance(qint64 seconds)
{
    QMutexLocker lock(&s_mutex);
    if (!s_fixed.isValid()) {
        s_fixed = QDateTime::currentDateTime();
        s_fixedMono = systemMonotonicMs();
    }
    s_fixed = s_fixed.addSecs(seconds);
    // A negative step moves the wall time back but never lowers the monotonic count.
    if (seconds > 0)
        s_fixedMono += seconds * 1000;
}

void Clock::correct(qint64 seconds)
{
    QMutexLocker lock(&s_mutex);
    if (!s_fixed.isValid()) {
        s_fixed = QDateTime::currentDateTime();
        s_fixedMono = systemMonotonicMs();
    }
    s_fixed = s_fixed.addSecs(seconds);
}

void Clock::useSystemTime()
{
    QMutexLocker lock(&s_mutex);
    s_fixed = QDateTime();
}

bool Clock::isFixed()
{
    QMutexLocker lock(&s_mutex);
    return s_fixed.isValid();
}

qint64 Clock::monotonicMs()
{
    QMutexLocker lock(&s_mutex);
    return s_fixed.isValid() ? s_fixedMono : systemMonotonicMs();
}
