#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QVector>

#include <memory>

class QSqlQuery;

// One usage row as the report pages read it.
struct T_tagReporting
{
    int type = 0; // 0 system usage, 1 display usage
    QString mac;
    QString date;    // "yyyy-MM-dd"
    QString usetime; // use-time text, "HH:MM"
};

// The usage database "reporting.db": per device and per calendar day, how long the unit
// was powered, computed from the run-time counter the units report every online check.
//
// The registry owns one instance, opens it once and calls RecordRuntime() for every
// run-time reply; the report pages read rows back with SelectSomeData(). A database that
// cannot be opened leaves every call harmless: nothing is recorded, queries return nothing.
// Every value reaches SQLite as a bound parameter. Used by one thread, the one that opened
// it; the registry's run-time replies are written by a CUsageWriter on a thread of its own.
class CSqliteOperate
{
public:
    enum E_RuntimeResult {
        E_RR_RECORDED = 0,    // the rows are written
        E_RR_NO_DATABASE = 1, // the database is not open; nothing recorded
        E_RR_REJECTED = 2,    // an empty MAC, a reply that is not a number, or a run time
                              // that puts the start after "now" or is absurd; logged,
                              // nothing written
        E_RR_FAILED = 3,      // a statement failed; nothing of this reply is kept, the next one retries
    };

    static constexpr qint64 kMaxRuntimeSeconds = 10LL * 366 * 24 * 3600; // ten years

    CSqliteOperate();
    ~CSqliteOperate();
    CSqliteOperate(const CSqliteOperate &) = delete;
    CSqliteOperate &operator=(const CSqliteOperate &) = delete;

    // {Documents}/DurezIzedavi/reporting.db, the folder created on demand.
    static QString DefaultDatabasePath();

    // Opens (creating when missing) the database at strPath, or at DefaultDatabasePath()
    // when strPath is empty, with its table and index. False when the file cannot be
    // opened or prepared; the object then stays closed.
    bool OpenDatabase(const QString &strPath = QString());
    void CloseDatabase();
    bool IsOpen() const;
    QString DatabasePath() const { return m_strPath; }
    // The SQL connection's name, for read-only queries of the report summaries.
    QString ConnectionName() const { return m_strConnection; }

    bool CreateTable();
    bool IsTableExist(const QString &strTable);
    bool InsertData(const int &type, const QString &mac, const QString &date, const QString &usetime,
                    const QString &starttime);
    bool UpdateData(const QString &mac, const QString &date, const QString &usetime,
                    const QString &starttime);
    // True when a row exists; usetime and starttime then hold the last row's values.
    bool SelectDataFromMacandDate(const QString &mac, const QString &date, QString &usetime,
                                  QString &starttime);
    // Appends the rows of one type and MAC whose date lies in [strFrom, strTo] (inclusive,
    // "yyyy-MM-dd" texts), in date order; returns the list's size.
    int SelectSomeData(int type, const QString &mac, const QString &strFrom, const QString &strTo,
                       QList<T_tagReporting> &list);

    // A unit's run-time reply: its decimal text (anything else is rejected) or seconds.
    // "Now" comes from Clock::now(). One transaction per reply.
    E_RuntimeResult RecordRuntime(const QString &mac, const QByteArray &strRuntime);
    E_RuntimeResult RecordRuntime(const QString &mac, qint64 runtimeSeconds);

    // A run-time reply as it arrived: the unit's text and the clock's reading at arrival.
    struct T_tagRuntimeReply
    {
        QString mac;
        QByteArray runtime;
        QDateTime now;
        qint64 monotonicMs = 0;
    };
    // Many replies in one transaction: each reply's rows change together or not at all,
    // as with RecordRuntime, but the file is written once for all of them. The result of
    // every reply, in order, goes to results when given; returns how many were recorded.
    int RecordRuntimes(const QVector<T_tagRuntimeReply> &replies,
                       QVector<E_RuntimeResult> *results = nullptr);

    // The side table that keeps, per MAC, what the last reply wrote for the unit's current
    // power-on period, so that a restart of the manager does not lose it. The `report`
    // table itself keeps its columns.
    static QString PeriodTableName();

private:
    // What was last written for a MAC's current power-on period, so that the replies of
    // one period replace their own share of the day instead of adding it again. Kept in
    // memory and in the side table; the table's row is written, in the same transaction as
    // the usage rows, when the period or its day changes (its run time is then that of
    // the first reply of the period or day, which only makes the next start more careful).
    struct PeriodMemo
    {
        QString startDate;       // the start day's date text
        QString writtenStart;    // the starttime text last written to the start day's row
        qint64 startUtc = 0;     // the period's start, seconds since the epoch
        qint64 runtime = 0;      // the run time of that reply
        qint64 baseMinutes = 0;  // the start day's use from earlier periods
        QString lastToday;       // "today" of that reply; days before it are written
        qint64 monotonicMs = -1; // Clock::monotonicMs() of that reply; -1 when read back
    };
    enum class Lookup { Found, Missing, Failed };

    bool setJournal();
    bool createIndex();
    bool createPeriodTable();
    bool loadPeriods();
    bool savePeriod(const QString &mac, const PeriodMemo &memo);
    bool prepareStatements();
    bool exec(QSqlQuery &query);
    Lookup lookup(const QString &mac, const QString &date, QString *usetime, QString *starttime);
    bool writeDay(const QString &mac, const QString &date, const QString &usetime, const QString &starttime,
                  bool keepFullDay);
    E_RuntimeResult checkReply(const QString &mac, qint64 runtimeSeconds) const;
    E_RuntimeResult recordInSavepoint(const T_tagRuntimeReply &reply, qint64 runtimeSeconds);
    static bool samePeriod(const PeriodMemo &memo, qint64 runtime, const QDateTime &start,
                           qint64 monotonicMs);
    bool recordPeriod(const QString &mac, qint64 runtime, const QDateTime &wallNow, qint64 monotonicMs);

    QString m_strConnection;
    QString m_strPath;
    std::unique_ptr<QSqlQuery> m_pSelect;
    std::unique_ptr<QSqlQuery> m_pInsert;
    std::unique_ptr<QSqlQuery> m_pUpdate;
    std::unique_ptr<QSqlQuery> m_pSavePeriod;
    std::unique_ptr<QSqlQuery> m_pSavepoint;
    std::unique_ptr<QSqlQuery> m_pRelease;
    std::unique_ptr<QSqlQuery> m_pRollbackTo;
    QHash<QString, PeriodMemo> m_hashPeriods;
};
