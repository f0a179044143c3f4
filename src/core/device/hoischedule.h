#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>

#include <memory>
#include <vector>

// Recurrence of a schedule record ("type" in the device-list file).
enum E_SchedulePattern : qint32 {
    E_SP_YEARLY = 1,
    E_SP_MONTHLY = 2,
    E_SP_WEEKLY = 3,
    E_SP_DAILY = 4,
    E_SP_ONCE = 5,
};

// End rule of a schedule record ("end_type").
enum E_ScheduleEnd : qint32 {
    E_SE_NEVER = 1,
    E_SE_AFTER_COUNT = 2, // m_nEndCount holds the executions still allowed
    E_SE_BY_DATE = 3,
};

// One schedule of a device: what to send, at which time of day, on which days, until when.
// The device-list key of each field is given beside it.
struct T_tagSchedule
{
    qint32 m_nType = 0;           // "type": E_SchedulePattern; other values are never added
    QList<qint32> m_listTypeTime; // "listtype"/"type_time": years, months 1..12 or ISO weekdays 1..7
    quint8 m_u8ExecHour = 0;      // "exec_time" hour
    quint8 m_u8ExecMinute = 0;    // "exec_time" minute
    quint8 m_u8ExecSecond = 0;    // "exec_time" second
    quint16 m_u16StartYear = 0;   // "start_date"
    quint16 m_u16StartMonth = 0;
    quint16 m_u16StartDay = 0;
    qint32 m_nEndType = 0;    // "end_type": E_ScheduleEnd
    qint32 m_nEndCount = 0;   // "end_count": remaining executions for E_SE_AFTER_COUNT
    quint16 m_u16EndYear = 0; // "end_date"
    quint16 m_u16EndMonth = 0;
    quint16 m_u16EndDay = 0;
    bool m_bActivited = true;  // "activited": inactive records are skipped
    bool m_bLimitDate = false; // "limit_date": carried, not consulted
    bool m_bFired = false;     // runtime only: fired inside the current window
    QDate m_dateServed;        // runtime only: the day and execution time of the
    QTime m_timeServed;        //   last window that fired, so it never fires twice
    qint32 m_nWeekdays = 255;  // "weekdays": carried, not consulted
    QString m_strCommand;      // "command": command lines joined by "||"
    QString m_strCommandShow;  // "commandshow": names the schedule within its device
    QString m_strStartShow;    // "startshow"
    QString m_strPatternShow;  // "patternshow"
    QString m_strEndShow;      // "endshow"
};

// Texts of the device-list file for a record's time and dates: decimal parts without
// leading zeros ("7:5:0", "2026-1-5"). Reading scans "%d:%d:%d" / "%d-%d-%d": the parts
// before the first one that does not scan are taken, the others are 0, and a part that
// does not fit its field (a byte for the time, 16 bits for a date) reads as 0.
QString ScheduleTimeText(quint8 u8Hour, quint8 u8Minute, quint8 u8Second);
void ScanScheduleTime(const QString &text, quint8 &u8Hour, quint8 &u8Minute, quint8 &u8Second);
QString ScheduleDateText(quint16 u16Year, quint16 u16Month, quint16 u16Day);
void ScanScheduleDate(const QString &text, quint16 &u16Year, quint16 &u16Month, quint16 &u16Day);

// The schedule records of one device and their checker. The device holds one of these,
// forwards AddSchedule/UpdateSchedule/RemoveSchedule/ClearSchedules to it, and sends every
// piece announced by OnScheduleCommand through its own send queue.
class CScheduleTicker;

class CScheduleList : public QObject
{
    Q_OBJECT
public:
    explicit CScheduleList(QObject *parent = nullptr);
    ~CScheduleList() override;

    // Appends a copy when the pattern is 1 to 5 and returns the number of records before
    // the append; -1 for any other pattern.
    int AddSchedule(const T_tagSchedule &schedule);
    // Assigns every field (fired flag included) to the first record with the same command
    // text, keeping which window it last fired in; 0 when found, -1 otherwise.
    int UpdateSchedule(const T_tagSchedule &schedule);
    // Removes and deletes that record; false when it is not one of ours.
    bool RemoveSchedule(const T_tagSchedule *pSchedule);
    void ClearSchedules();

    // The records in list order; the list keeps ownership.
    QList<T_tagSchedule *> GetSchedules() const;
    int Count() const { return static_cast<int>(m_listSchedules.size()); }

    // Starts the repeating check (Timing::instance().scheduleCheckMs) on Clock::now(). The
    // checks of every list of a thread share one timer (CScheduleTicker).
    void StartTimer();
    void StopTimer();
    bool IsTimerActive() const;

    // One pass of the checker over every record at the given local date and time.
    void CheckSchedules(const QDateTime &now);

    // The command pieces of a schedule's command text, in order, each as sent to the unit.
    static QList<QByteArray> SplitCommand(const QString &strCommand);
    // The progress-log text written for every piece: "Command('%1') execute by schedule...".
    static QString ProgressLogText(const QString &strCommandShow);

    // Whether that moment lies in one of the record's execution windows (the first minute
    // after the moment the clock shows its execution time, also past midnight) and the
    // gates of the window's day let it fire; its fired flag is ignored (no side effects).
    static bool IsDue(const T_tagSchedule &schedule, const QDateTime &now);

public slots:
    void slotOnCheckSchedule();

signals:
    // A record is firing: its remaining count (when it has one) is used up already, and
    // its command lines follow as OnScheduleCommand. bCounted: it ends after a number of
    // occurrences, so the count must be on disk before its lines go out.
    void OnScheduleFiring(bool bCounted);
    // One command line of a firing schedule, in Latin-1, and the progress-log text that
    // goes with it. The device queues the line (after making sure it is connecting) and
    // logs the text, once per piece.
    void OnScheduleCommand(QByteArray strLine, QString strLog);
    // A record has just fired (its remaining count may have changed, so the device list
    // is worth saving).
    void OnScheduleFired(T_tagSchedule *pSchedule);

private:
    void Execute(T_tagSchedule &schedule);

    std::vector<std::unique_ptr<T_tagSchedule>> m_listSchedules;
    CScheduleTicker *m_pTicker = nullptr; // the shared timer, once started
};
