#include "core/common/clock.h"

#include <QMutex>

namespace {
QMutex s_mutex;
QDateTime s_fixed; // invalid: follow the system clock
} // namespace

QDateTime Clock::now()
{
    QMutexLocker lock(&s_mutex);
    return s_fixed.isValid() ? s_fixed : QDateTime::currentDateTime();
}

void Clock::setNow(const QDateTime &now)
{
    QMutexLocker lock(&s_mutex);
    s_fixed = now;
}

void Clock::advance(qint64 seconds)
{
    QMutexLocker lock(&s_mutex);
    if (!s_fixed.isValid())
        s_fixed = QDateTime::currentDateTime();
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
