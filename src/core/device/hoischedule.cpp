#include "core/device/hoischedule.h"

#include "core/common/clock.h"
#include "core/common/logging.h"
#include "core/common/timing.h"
#include "core/device/scheduleticker.h"

#include <QTime>

#include <algorithm>
#include <limits>
#include <tuple>

namespace {

// Dates are compared field by field, as stored: a record read from a damaged file may
// hold a date that is no calendar day, and it must still compare predictably.
using DateKey = std::tuple<int, int, int>;

DateKey keyOf(const QDate &date)
{
    return {date.year(), date.month(), date.day()};
}

DateKey startKey(const T_tagSchedule &s)
{
    return {s.m_u16StartYear, s.m_u16StartMonth, s.m_u16StartDay};
}

DateKey endKey(const T_tagSchedule &s)
{
    return {s.m_u16EndYear, s.m_u16EndMonth, s.m_u16EndDay};
}

bool passesDateGate(const T_tagSchedule &s, const DateKey &today)
{
    switch (s.m_nType) {
    case E_SP_YEARLY:
    case E_SP_MONTHLY:
    case E_SP_WEEKLY:
    case E_SP_DAILY:
        return !(today < startKey(s));
    case E_SP_ONCE:
        return today == startKey(s);
    default:
        return false;
    }
}

bool passesEndGate(const T_tagSchedule &s, const DateKey &today)
{
    switch (s.m_nEndType) {
    case E_SE_AFTER_COUNT:
        return s.m_nEndCount > 0;
    case E_SE_BY_DATE:
        if (s.m_nType == E_SP_ONCE)
            return today == endKey(s);
        return !(endKey(s) < today);
    default:
        return true;
    }
}

bool passesPatternGate(const T_tagSchedule &s, const QDate &today)
{
    switch (s.m_nType) {
    case E_SP_YEARLY:
        return s.m_listTypeTime.contains(today.year());
    case E_SP_MONTHLY:
        return s.m_listTypeTime.contains(today.month());
    case E_SP_WEEKLY:
        return s.m_listTypeTime.contains(today.dayOfWeek());
    default:
        return true;
    }
}

// "Now" for one pass of the checker: the local date and time, and, worked out only when
// a record needs it, the local date and time one minute of real time earlier.
class CheckMoment
{
public:
    explicit CheckMoment(const QDateTime &now)
        : m_local(now.timeSpec() == Qt::LocalTime ? now : now.toLocalTime())
    {
    }
    const QDateTime &local() const { return m_local; }
    const QDateTime &minuteAgo()
    {
        if (!m_minuteAgo.isValid())
            m_minuteAgo = m_local.addSecs(-60);
        return m_minuteAgo;
    }

private:
    QDateTime m_local;
    QDateTime m_minuteAgo;
};

// The day whose execution window the moment lies in. The window is the minute of real
// time after the local clock passes the execution time: it runs on past midnight (so a
// check just after 00:00 may still be in the previous day's window, and an execution
// time of 23:59:59 does not have a single second to be caught in), and on the day the
// clock jumps over the execution time (the start of summer time) it is the minute after
// the jump. False when the moment is in no window.
bool windowDay(const T_tagSchedule &s, CheckMoment &moment, QDate &day)
{
    const QTime exec(s.m_u8ExecHour, s.m_u8ExecMinute, s.m_u8ExecSecond);
    if (!exec.isValid())
        return false;
    const QDateTime &local = moment.local();
    constexpr int kSecondsPerDay = 24 * 60 * 60;
    constexpr int kLargestClockJump = 3 * 60 * 60;
    int seconds = exec.secsTo(local.time());
    day = local.date();
    if (seconds < 0) {
        seconds += kSecondsPerDay;
        day = day.addDays(-1);
    }
    if (seconds <= 59)
        return true;
    if (seconds > 59 + kLargestClockJump)
        return false;
    // Further from it on the wall clock than a minute: only a jump of the clock can have
    // passed the execution time within the last minute.
    const QDateTime &before = moment.minuteAgo();
    const auto key = [](const QDate &d, const QTime &t) { return std::make_tuple(d.toJulianDay(), t); };
    return key(before.date(), before.time()) < key(day, exec) &&
           !(key(local.date(), local.time()) < key(day, exec));
}

// Whether the record's window holds the moment and the gates of the window's day let it
// fire; the day is given back.
bool isDue(const T_tagSchedule &s, CheckMoment &moment, QDate *pDay = nullptr)
{
    QDate day;
    if (!windowDay(s, moment, day))
        return false;
    if (pDay)
        *pDay = day;
    const DateKey dayKey = keyOf(day);
    return passesDateGate(s, dayKey) && passesEndGate(s, dayKey) && passesPatternGate(s, day);
}

bool isKnownPattern(qint32 pattern)
{
    return pattern >= E_SP_YEARLY && pattern <= E_SP_ONCE;
}

// Scans up to three integers separated by `separator` the way "%d<sep>%d<sep>%d" does;
// returns how many were scanned.
int scanTriple(const QString &text, QChar separator, qint64 parts[3])
{
    int pos = 0;
    int scanned = 0;
    const int size = text.size();
    for (; scanned < 3; ++scanned) {
        if (scanned > 0) {
            if (pos >= size || text.at(pos) != separator)
                break;
            ++pos;
        }
        while (pos < size && text.at(pos).isSpace())
            ++pos;
        bool negative = false;
        if (pos < size && (text.at(pos) == QLatin1Char('+') || text.at(pos) == QLatin1Char('-'))) {
            negative = text.at(pos) == QLatin1Char('-');
            ++pos;
        }
        const int digitsStart = pos;
        qint64 value = 0;
        while (pos < size && text.at(pos) >= QLatin1Char('0') && text.at(pos) <= QLatin1Char('9')) {
            if (value < (qint64(1) << 40)) // long digit runs only need to stay out of range
                value = value * 10 + (text.at(pos).unicode() - '0');
            ++pos;
        }
        if (pos == digitsStart)
            break;
        parts[scanned] = negative ? -value : value;
    }
    return scanned;
}

template <typename T> T fieldValue(qint64 value)
{
    return value >= 0 && value <= qint64(std::numeric_limits<T>::max()) ? T(value) : T(0);
}

} // namespace

QString ScheduleTimeText(quint8 u8Hour, quint8 u8Minute, quint8 u8Second)
{
    return QStringLiteral("%1:%2:%3").arg(u8Hour).arg(u8Minute).arg(u8Second);
}

void ScanScheduleTime(const QString &text, quint8 &u8Hour, quint8 &u8Minute, quint8 &u8Second)
{
    qint64 parts[3] = {0, 0, 0};
    scanTriple(text, QLatin1Char(':'), parts);
    u8Hour = fieldValue<quint8>(parts[0]);
    u8Minute = fieldValue<quint8>(parts[1]);
    u8Second = fieldValue<quint8>(parts[2]);
}

QString ScheduleDateText(quint16 u16Year, quint16 u16Month, quint16 u16Day)
{
    return QStringLiteral("%1-%2-%3").arg(u16Year).arg(u16Month).arg(u16Day);
}

void ScanScheduleDate(const QString &text, quint16 &u16Year, quint16 &u16Month, quint16 &u16Day)
{
    qint64 parts[3] = {0, 0, 0};
    scanTriple(text, QLatin1Char('-'), parts);
    u16Year = fieldValue<quint16>(parts[0]);
    u16Month = fieldValue<quint16>(parts[1]);
    u16Day = fieldValue<quint16>(parts[2]);
}

CScheduleList::CScheduleList(QObject *parent) : QObject(parent)
{
}

CScheduleList::~CScheduleList()
{
    StopTimer();
}

int CScheduleList::AddSchedule(const T_tagSchedule &schedule)
{
    if (!isKnownPattern(schedule.m_nType))
        return -1;
    const int before = Count();
    m_listSchedules.push_back(std::make_unique<T_tagSchedule>(schedule));
    return before;
}

int CScheduleList::UpdateSchedule(const T_tagSchedule &schedule)
{
    for (auto &record : m_listSchedules) {
        if (record->m_strCommandShow == schedule.m_strCommandShow) {
            // Which window has fired is the checker's own knowledge, not the editor's: a
            // record saved again inside the window it has fired in does not fire twice.
            const QDate dateServed = record->m_dateServed;
            const QTime timeServed = record->m_timeServed;
            *record = schedule;
            record->m_dateServed = dateServed;
            record->m_timeServed = timeServed;
            return 0;
        }
    }
    return -1;
}

bool CScheduleList::RemoveSchedule(const T_tagSchedule *pSchedule)
{
    const auto it = std::find_if(m_listSchedules.begin(), m_listSchedules.end(),
                                 [pSchedule](const auto &record) { return record.get() == pSchedule; });
    if (it == m_listSchedules.end())
        return false;
    m_listSchedules.erase(it);
    return true;
}

void CScheduleList::ClearSchedules()
{
    m_listSchedules.clear();
}

QList<T_tagSchedule *> CScheduleList::GetSchedules() const
{
    QList<T_tagSchedule *> list;
    list.reserve(Count());
    for (const auto &record : m_listSchedules)
        list.append(record.get());
    return list;
}

void CScheduleList::StartTimer()
{
    if (!m_pTicker)
        m_pTicker = &CScheduleTicker::ForCurrentThread();
    m_pTicker->Add(this);
}

void CScheduleList::StopTimer()
{
    if (m_pTicker)
        m_pTicker->Remove(this);
}

bool CScheduleList::IsTimerActive() const
{
    return m_pTicker && m_pTicker->Contains(this) && m_pTicker->IsTimerActive();
}

void CScheduleList::slotOnCheckSchedule()
{
    CheckSchedules(Clock::now());
}

bool CScheduleList::IsDue(const T_tagSchedule &s, const QDateTime &now)
{
    CheckMoment moment(now);
    return isDue(s, moment);
}

void CScheduleList::CheckSchedules(const QDateTime &now)
{
    CheckMoment moment(now);
    // Indexes, not iterators: a receiver of our signals may add or remove records.
    for (std::size_t i = 0; i < m_listSchedules.size(); ++i) {
        T_tagSchedule &record = *m_listSchedules[i];
        if (!record.m_bActivited)
            continue;
        QDate day;
        if (!isDue(record, moment, &day)) {
            record.m_bFired = false; // may fire again in its next window
            continue;
        }
        // One day's window fires once: the clock going back (the end of summer time, a
        // corrected clock) can bring a window that has fired round again, and a check that
        // comes late (after a suspend) may find the flag of an earlier day's window still
        // set. A flag set from outside (an edited record) stands for the current window.
        const QTime exec(record.m_u8ExecHour, record.m_u8ExecMinute, record.m_u8ExecSecond);
        const bool bServed = record.m_dateServed.isValid()
                                 ? (record.m_dateServed == day && record.m_timeServed == exec)
                                 : record.m_bFired;
        record.m_bFired = true;
        if (bServed)
            continue;
        record.m_dateServed = day;
        record.m_timeServed = exec;
        Execute(record);
    }
}

void CScheduleList::Execute(T_tagSchedule &schedule)
{
    // Each execution uses up one of the allowed occurrences, whether or not the unit can
    // be reached, so a record with count N never fires more than N times.
    const bool bCounted = schedule.m_nEndType == E_SE_AFTER_COUNT;
    if (bCounted && schedule.m_nEndCount > 0)
        --schedule.m_nEndCount;

    // Copies: the receivers may change the record list while we emit.
    const QList<QByteArray> pieces = SplitCommand(schedule.m_strCommand);
    const QString log = ProgressLogText(schedule.m_strCommandShow);
    T_tagSchedule *pSchedule = &schedule;
    qCDebug(lcDevice) << "+++ schedule fires:" << schedule.m_strCommandShow << pieces.size() << "command(s)";
    emit OnScheduleFiring(bCounted);
    for (const QByteArray &piece : pieces)
        emit OnScheduleCommand(piece, log);
    if (GetSchedules().contains(pSchedule))
        emit OnScheduleFired(pSchedule);
}

QList<QByteArray> CScheduleList::SplitCommand(const QString &strCommand)
{
    QList<QByteArray> pieces;
    const QStringList parts = strCommand.simplified().split(QLatin1Char('|'), Qt::SkipEmptyParts);
    for (const QString &part : parts) {
        // The space left around a bar ("a || b") is no part of either command.
        const QString line = part.trimmed();
        if (!line.isEmpty())
            pieces.append(line.toLatin1());
    }
    return pieces;
}

QString CScheduleList::ProgressLogText(const QString &strCommandShow)
{
    return QStringLiteral("Command('%1') execute by schedule...").arg(strCommandShow);
}
