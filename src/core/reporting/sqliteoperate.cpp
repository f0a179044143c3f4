#include "core/reporting/sqliteoperate.h"

#include "core/common/clock.h"
#include "core/common/gfunction.h"
#include "core/common/logging.h"
#include "core/reporting/usetime.h"

#include <QSet>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <limits>

namespace {
const QString kDriver = QStringLiteral("QSQLITE");
const QString kConnectionName = QStringLiteral("Old_DB");
const QString kFileName = QStringLiteral("reporting.db");
const QString kTable = QStringLiteral("report");
const QString kPeriodTable = QStringLiteral("report_period");
const QString kDateFormat = QStringLiteral("yyyy-MM-dd");
const QString kStartFormat = QStringLiteral("yyyy-MM-dd hh:mm:ss");
const QString kFullDay = QStringLiteral("24:00");
constexpr int kSystemUsage = 0;
// Two run-time replies whose starts lie this close belong to the same power-on period.
constexpr qint64 kSamePeriodSeconds = 3600;
constexpr qint64 kSameStartDaySeconds = 3599;
constexpr qint64 kFullDayMinutes = 24 * 60;
// How far a computed start may lie before the true one (whole seconds, reply delay).
constexpr qint64 kStartSlackSeconds = 60;

QString uniqueConnectionName()
{
    if (!QSqlDatabase::contains(kConnectionName))
        return kConnectionName;
    for (int n = 2;; ++n) {
        const QString name = kConnectionName + QLatin1Char('_') + QString::number(n);
        if (!QSqlDatabase::contains(name))
            return name;
    }
}

// Seconds from b to a, or a value beyond every tolerance when either text is not a time.
qint64 secondsBetween(const QString &a, const QDateTime &b)
{
    const QDateTime time = QDateTime::fromString(a, kStartFormat);
    return time.isValid() ? b.secsTo(time) : std::numeric_limits<qint64>::max() / 2;
}
// The first moment of a day. Where summer time begins at midnight the day has no 00:00
// (it starts at 01:00), and a midnight QDateTime would be invalid.
QDateTime dayStart(const QDate &day)
{
    return day.startOfDay();
}
} // namespace

CSqliteOperate::CSqliteOperate() = default;

CSqliteOperate::~CSqliteOperate()
{
    CloseDatabase();
}

QString CSqliteOperate::DefaultDatabasePath()
{
    return GetDocumentsSubPath(QStringLiteral("DurezIzedavi")) + kFileName;
}

bool CSqliteOperate::OpenDatabase(const QString &strPath)
{
    CloseDatabase();
    m_strPath = strPath.isEmpty() ? DefaultDatabasePath() : strPath;
    m_strConnection = uniqueConnectionName();
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(kDriver, m_strConnection);
        db.setDatabaseName(m_strPath);
        db.setUserName(QString());
        db.setPassword(QString());
        if (!db.open()) {
            qCWarning(lcReporting) << "Error: Failed to connect database." << m_strPath
                                   << db.lastError().text();
            CloseDatabase();
            return false;
        }
    }
    // The journal first: the tables of a new file are then made without a sync each.
    bool ready = setJournal();
    if (ready && !IsTableExist(kTable))
        ready = CreateTable();
    else if (ready)
        qCDebug(lcReporting) << "Info: report table already exists";
    ready = ready && createIndex() && createPeriodTable() && prepareStatements() && loadPeriods();
    if (!ready) {
        CloseDatabase();
        return false;
    }
    return true;
}

void CSqliteOperate::CloseDatabase()
{
    m_pSelect.reset();
    m_pInsert.reset();
    m_pUpdate.reset();
    m_pSavePeriod.reset();
    m_pSavepoint.reset();
    m_pRelease.reset();
    m_pRollbackTo.reset();
    m_hashPeriods.clear();
    if (m_strConnection.isEmpty())
        return;
    {
        QSqlDatabase db = QSqlDatabase::database(m_strConnection, false);
        if (db.isOpen())
            db.close();
    }
    QSqlDatabase::removeDatabase(m_strConnection);
    m_strConnection.clear();
}

bool CSqliteOperate::IsOpen() const
{
    return m_pSelect && m_pInsert && m_pUpdate && m_pSavePeriod && m_pSavepoint && m_pRelease &&
           m_pRollbackTo;
}

QString CSqliteOperate::PeriodTableName()
{
    return kPeriodTable;
}

bool CSqliteOperate::exec(QSqlQuery &query)
{
    if (query.exec())
        return true;
    qCWarning(lcReporting) << query.lastError().text();
    return false;
}

bool CSqliteOperate::CreateTable()
{
    QSqlQuery query(QSqlDatabase::database(m_strConnection, false));
    if (!query.exec(QStringLiteral("create table report ( type int,mac varchar(64), date varchar(64), "
                                   "usetime varchar(64),starttime varchar(64))"))) {
        qCWarning(lcReporting) << "Error: Fail to create table." << query.lastError().text();
        return false;
    }
    qCDebug(lcReporting) << "Table created!";
    return true;
}

// A write-ahead log with syncs only at its checkpoints: a transaction costs no flush of
// the file, and a process killed at any moment still leaves the database whole with
// every committed transaction in it (only a power loss may take back the last ones).
bool CSqliteOperate::setJournal()
{
    QSqlQuery query(QSqlDatabase::database(m_strConnection, false));
    if (!query.exec(QStringLiteral("pragma journal_mode=wal")) || !query.next() ||
        query.value(0).toString().compare(QLatin1String("wal"), Qt::CaseInsensitive) != 0) {
        // Some file systems cannot share the log's memory; the rollback journal still works.
        qCWarning(lcReporting) << "@@@ usage database without write-ahead log:" << query.lastError().text();
    }
    query.finish();
    if (!query.exec(QStringLiteral("pragma synchronous=normal"))) {
        qCWarning(lcReporting) << query.lastError().text();
        return false;
    }
    return true;
}

// Every reply looks its (mac, date) up; the index keeps that fast however many years of
// rows the table holds.
bool CSqliteOperate::createIndex()
{
    QSqlQuery query(QSqlDatabase::database(m_strConnection, false));
    if (!query.exec(QStringLiteral("create index if not exists report_mac_date on report (mac, date)"))) {
        qCWarning(lcReporting) << "Error: Fail to create index." << query.lastError().text();
        return false;
    }
    return true;
}

// One row per MAC: the power-on period its last reply belonged to. Without it a restart
// of the manager inside a later period of a day could not tell what that period had
// already added to the day.
//
// The table holds nothing but what the next replies recompute, so one that is not in
// this layout (damaged, or made by something else) is replaced rather than keeping the
// usage database from opening.
bool CSqliteOperate::createPeriodTable()
{
    QSqlQuery query(QSqlDatabase::database(m_strConnection, false));
    if (query.exec(QStringLiteral("select mac,startdate,starttime,startutc,runtime,baseminutes,lastday "
                                  "from report_period limit 0"))) {
        return true;
    }
    query.finish();
    if (IsTableExist(kPeriodTable)) {
        qCWarning(lcReporting) << "@@@ the table of power-on periods is not in its layout; made anew";
        if (!query.exec(QStringLiteral("drop table report_period"))) {
            qCWarning(lcReporting) << query.lastError().text();
            return false;
        }
    }
    if (!query.exec(
            QStringLiteral("create table if not exists report_period (mac varchar(64) primary key, "
                           "startdate varchar(64), starttime varchar(64), startutc integer, runtime integer, "
                           "baseminutes integer, lastday varchar(64))"))) {
        qCWarning(lcReporting) << "Error: Fail to create table." << query.lastError().text();
        return false;
    }
    return true;
}

bool CSqliteOperate::loadPeriods()
{
    QSqlQuery query(QSqlDatabase::database(m_strConnection, false));
    query.setForwardOnly(true);
    if (!query.exec(QStringLiteral("select mac,startdate,starttime,startutc,runtime,baseminutes,lastday "
                                   "from report_period"))) {
        qCWarning(lcReporting) << query.lastError().text();
        return false;
    }
    while (query.next()) {
        PeriodMemo memo;
        memo.startDate = query.value(1).toString();
        memo.writtenStart = query.value(2).toString();
        memo.startUtc = query.value(3).toLongLong();
        memo.runtime = query.value(4).toLongLong();
        memo.baseMinutes = query.value(5).toLongLong();
        memo.lastToday = query.value(6).toString();
        // A damaged row is no period to continue.
        if (memo.runtime < 0 || memo.runtime > kMaxRuntimeSeconds || memo.baseMinutes < 0 ||
            memo.baseMinutes > kFullDayMinutes)
            continue;
        m_hashPeriods.insert(query.value(0).toString(), memo);
    }
    return true;
}

bool CSqliteOperate::savePeriod(const QString &mac, const PeriodMemo &memo)
{
    m_pSavePeriod->bindValue(0, mac);
    m_pSavePeriod->bindValue(1, memo.startDate);
    m_pSavePeriod->bindValue(2, memo.writtenStart);
    m_pSavePeriod->bindValue(3, memo.startUtc);
    m_pSavePeriod->bindValue(4, memo.runtime);
    m_pSavePeriod->bindValue(5, memo.baseMinutes);
    m_pSavePeriod->bindValue(6, memo.lastToday);
    return exec(*m_pSavePeriod);
}

bool CSqliteOperate::prepareStatements()
{
    const QSqlDatabase db = QSqlDatabase::database(m_strConnection, false);
    auto select = std::make_unique<QSqlQuery>(db);
    auto insert = std::make_unique<QSqlQuery>(db);
    auto update = std::make_unique<QSqlQuery>(db);
    auto savePeriod = std::make_unique<QSqlQuery>(db);
    auto savepoint = std::make_unique<QSqlQuery>(db);
    auto release = std::make_unique<QSqlQuery>(db);
    auto rollbackTo = std::make_unique<QSqlQuery>(db);
    if (!select->prepare(QStringLiteral("select usetime,starttime from report where mac = ? and date = ?")) ||
        !insert->prepare(QStringLiteral("insert into report values (?, ?, ?,?,?)")) ||
        !update->prepare(QStringLiteral("update report set usetime = :usetime,starttime = :starttime "
                                        "where mac = :mac and date = :date")) ||
        !savePeriod->prepare(QStringLiteral("insert or replace into report_period "
                                            "(mac,startdate,starttime,startutc,runtime,baseminutes,lastday) "
                                            "values (?, ?, ?, ?, ?, ?, ?)")) ||
        !savepoint->prepare(QStringLiteral("savepoint reply")) ||
        !release->prepare(QStringLiteral("release reply")) ||
        !rollbackTo->prepare(QStringLiteral("rollback to reply"))) {
        qCWarning(lcReporting) << "Error: Fail to prepare statements." << db.lastError().text();
        return false;
    }
    m_pSelect = std::move(select);
    m_pInsert = std::move(insert);
    m_pUpdate = std::move(update);
    m_pSavePeriod = std::move(savePeriod);
    m_pSavepoint = std::move(savepoint);
    m_pRelease = std::move(release);
    m_pRollbackTo = std::move(rollbackTo);
    return true;
}

bool CSqliteOperate::IsTableExist(const QString &strTable)
{
    QSqlQuery query(QSqlDatabase::database(m_strConnection, false));
    if (!query.prepare(QStringLiteral("select name from sqlite_master where name = ?")))
        return false;
    query.addBindValue(strTable);
    return exec(query) && query.next();
}

bool CSqliteOperate::InsertData(const int &type, const QString &mac, const QString &date,
                                const QString &usetime, const QString &starttime)
{
    if (!IsOpen())
        return false;
    m_pInsert->bindValue(0, type);
    m_pInsert->bindValue(1, mac);
    m_pInsert->bindValue(2, date);
    m_pInsert->bindValue(3, usetime);
    m_pInsert->bindValue(4, starttime);
    if (!exec(*m_pInsert))
        return false;
    qCDebug(lcReporting) << "inserted user!";
    return true;
}

bool CSqliteOperate::UpdateData(const QString &mac, const QString &date, const QString &usetime,
                                const QString &starttime)
{
    if (!IsOpen())
        return false;
    m_pUpdate->bindValue(QStringLiteral(":usetime"), usetime);
    m_pUpdate->bindValue(QStringLiteral(":starttime"), starttime);
    m_pUpdate->bindValue(QStringLiteral(":mac"), mac);
    m_pUpdate->bindValue(QStringLiteral(":date"), date);
    if (!exec(*m_pUpdate))
        return false;
    qCDebug(lcReporting) << "updated!";
    return true;
}

CSqliteOperate::Lookup CSqliteOperate::lookup(const QString &mac, const QString &date, QString *usetime,
                                              QString *starttime)
{
    if (!IsOpen())
        return Lookup::Failed;
    m_pSelect->bindValue(0, mac);
    m_pSelect->bindValue(1, date);
    if (!exec(*m_pSelect))
        return Lookup::Failed;
    bool found = false;
    while (m_pSelect->next()) {
        found = true;
        *usetime = m_pSelect->value(0).toString();
        *starttime = m_pSelect->value(1).toString();
        qCDebug(lcReporting).noquote() << QStringLiteral("usetime: %1").arg(*usetime);
    }
    m_pSelect->finish();
    return found ? Lookup::Found : Lookup::Missing;
}

bool CSqliteOperate::SelectDataFromMacandDate(const QString &mac, const QString &date, QString &usetime,
                                              QString &starttime)
{
    return lookup(mac, date, &usetime, &starttime) == Lookup::Found;
}

int CSqliteOperate::SelectSomeData(int type, const QString &mac, const QString &strFrom, const QString &strTo,
                                   QList<T_tagReporting> &list)
{
    if (!IsOpen())
        return list.size();
    QSqlQuery query(QSqlDatabase::database(m_strConnection, false));
    query.setForwardOnly(true);
    if (!query.prepare(QStringLiteral("select type,mac,date,usetime from report where type = ? and mac = ? "
                                      "and date >= ? and date <= ? order by date, rowid"))) {
        qCWarning(lcReporting) << query.lastError().text();
        return list.size();
    }
    query.addBindValue(type);
    query.addBindValue(mac);
    query.addBindValue(strFrom);
    query.addBindValue(strTo);
    if (!exec(query))
        return list.size();
    QList<T_tagReporting> rows;
    while (query.next()) {
        T_tagReporting row;
        row.type = query.value(0).toInt();
        row.mac = query.value(1).toString();
        row.date = query.value(2).toString();
        row.usetime = query.value(3).toString();
        rows.append(row);
    }
    list.append(rows);
    return list.size();
}

namespace {
// The run time of a reply. A reply without a number in it says nothing about the unit's
// power. Taken as 0 it would stand for a period starting now, and the next real reply
// would then be added to the day's use as a second period on top of the first.
bool ParseRuntime(const QString &mac, const QByteArray &strRuntime, qint64 *seconds)
{
    bool ok = false;
    *seconds = strRuntime.trimmed().toLongLong(&ok);
    if (!ok) {
        qCWarning(lcReporting).noquote()
            << "@@@run time" << QString::fromLatin1(strRuntime.left(64).toPercentEncoding()) << "of" << mac
            << "is not a number; ignored";
    }
    return ok;
}
} // namespace

CSqliteOperate::E_RuntimeResult CSqliteOperate::RecordRuntime(const QString &mac,
                                                              const QByteArray &strRuntime)
{
    qint64 seconds = 0;
    if (!ParseRuntime(mac, strRuntime, &seconds))
        return IsOpen() ? E_RR_REJECTED : E_RR_NO_DATABASE;
    return RecordRuntime(mac, seconds);
}

CSqliteOperate::E_RuntimeResult CSqliteOperate::checkReply(const QString &mac, qint64 runtimeSeconds) const
{
    if (!IsOpen())
        return E_RR_NO_DATABASE;
    if (mac.isEmpty()) {
        // Rows of every unit without a MAC would fall together under one empty key.
        qCWarning(lcReporting) << "@@@run time of a device without MAC ignored";
        return E_RR_REJECTED;
    }
    if (runtimeSeconds < 0 || runtimeSeconds > kMaxRuntimeSeconds) {
        qCWarning(lcReporting) << "@@@run time" << runtimeSeconds << "of" << mac
                               << "puts the power-on before now or beyond reason; ignored";
        return E_RR_REJECTED;
    }
    return E_RR_RECORDED;
}

CSqliteOperate::E_RuntimeResult CSqliteOperate::RecordRuntime(const QString &mac, qint64 runtimeSeconds)
{
    const E_RuntimeResult check = checkReply(mac, runtimeSeconds);
    if (check != E_RR_RECORDED)
        return check;
    // One reply is one transaction: either all its rows change or none do, and the next
    // reply recomputes from what is stored.
    QSqlDatabase db = QSqlDatabase::database(m_strConnection, false);
    if (!db.transaction()) {
        qCWarning(lcReporting) << db.lastError().text();
        return E_RR_FAILED;
    }
    const PeriodMemo before = m_hashPeriods.value(mac);
    const bool hadMemo = m_hashPeriods.contains(mac);
    if (recordPeriod(mac, runtimeSeconds, Clock::now(), Clock::monotonicMs()) && db.commit())
        return E_RR_RECORDED;
    db.rollback();
    if (hadMemo)
        m_hashPeriods.insert(mac, before);
    else
        m_hashPeriods.remove(mac);
    return E_RR_FAILED;
}

int CSqliteOperate::RecordRuntimes(const QVector<T_tagRuntimeReply> &replies,
                                   QVector<E_RuntimeResult> *results)
{
    QVector<E_RuntimeResult> outcome(replies.size(), IsOpen() ? E_RR_FAILED : E_RR_NO_DATABASE);
    QSqlDatabase db = QSqlDatabase::database(m_strConnection, false);
    if (!IsOpen() || replies.isEmpty() || !db.transaction()) {
        if (IsOpen() && !replies.isEmpty())
            qCWarning(lcReporting) << db.lastError().text();
        if (results)
            *results = outcome;
        return 0;
    }
    // The periods as they were before the batch, put back when the batch is not kept.
    QHash<QString, PeriodMemo> memosBefore;
    QSet<QString> newMacs;
    int recorded = 0;
    for (int i = 0; i < replies.size(); ++i) {
        const T_tagRuntimeReply &reply = replies.at(i);
        qint64 seconds = 0;
        if (!ParseRuntime(reply.mac, reply.runtime, &seconds)) {
            outcome[i] = E_RR_REJECTED;
            continue;
        }
        outcome[i] = checkReply(reply.mac, seconds);
        if (outcome[i] != E_RR_RECORDED)
            continue;
        const auto memoIt = m_hashPeriods.constFind(reply.mac);
        if (memoIt == m_hashPeriods.cend())
            newMacs.insert(reply.mac);
        else if (!newMacs.contains(reply.mac) && !memosBefore.contains(reply.mac))
            memosBefore.insert(reply.mac, *memoIt);
        outcome[i] = recordInSavepoint(reply, seconds);
        recorded += outcome[i] == E_RR_RECORDED ? 1 : 0;
    }
    if (!db.commit()) {
        qCWarning(lcReporting) << "@@@ run times not written:" << db.lastError().text();
        db.rollback();
        for (auto it = memosBefore.cbegin(); it != memosBefore.cend(); ++it)
            m_hashPeriods.insert(it.key(), it.value());
        for (const QString &mac : qAsConst(newMacs))
            m_hashPeriods.remove(mac);
        for (E_RuntimeResult &result : outcome)
            result = result == E_RR_RECORDED ? E_RR_FAILED : result;
        recorded = 0;
    }
    if (results)
        *results = outcome;
    return recorded;
}

// One reply of a batch: its rows change together or not at all, the other replies of the
// batch keep theirs.
CSqliteOperate::E_RuntimeResult CSqliteOperate::recordInSavepoint(const T_tagRuntimeReply &reply,
                                                                  qint64 runtimeSeconds)
{
    if (!exec(*m_pSavepoint))
        return E_RR_FAILED;
    const auto memoIt = m_hashPeriods.constFind(reply.mac);
    const bool hadMemo = memoIt != m_hashPeriods.cend();
    const PeriodMemo before = hadMemo ? *memoIt : PeriodMemo();
    if (recordPeriod(reply.mac, runtimeSeconds, reply.now, reply.monotonicMs) && exec(*m_pRelease))
        return E_RR_RECORDED;
    exec(*m_pRollbackTo);
    exec(*m_pRelease);
    if (hadMemo)
        m_hashPeriods.insert(reply.mac, before);
    else
        m_hashPeriods.remove(reply.mac);
    return E_RR_FAILED;
}

// Writes a day's use time, inserting the row when the day has none. A full day already
// recorded is left as it is (keepFullDay), which spares a write per day and reply for
// units that have been on for days.
bool CSqliteOperate::writeDay(const QString &mac, const QString &date, const QString &usetime,
                              const QString &starttime, bool keepFullDay)
{
    QString storedUse, storedStart;
    switch (lookup(mac, date, &storedUse, &storedStart)) {
    case Lookup::Failed:
        return false;
    case Lookup::Missing:
        return InsertData(kSystemUsage, mac, date, usetime, starttime);
    case Lookup::Found:
        break;
    }
    if (keepFullDay && storedUse == usetime)
        return true;
    return UpdateData(mac, date, usetime, starttime);
}

// Whether a reply continues the period of the memo. The unit's run-time counter is the
// clock that matters here: it does not jump when the system clock is corrected.
bool CSqliteOperate::samePeriod(const PeriodMemo &memo, qint64 runtime, const QDateTime &start,
                                qint64 monotonicMs)
{
    if (runtime < memo.runtime)
        return false; // the counter went back: the unit restarted
    const qint64 drift = start.toSecsSinceEpoch() - memo.startUtc;
    if (qAbs(drift) <= kSamePeriodSeconds)
        return true; // the system clock agrees
    // A later period begins after the unit was last seen running, so its start lies at
    // least the run time then reported after the old start. A start before that is the
    // same period seen through a clock set back, or forward by less than the run time.
    if (drift < memo.runtime - kStartSlackSeconds)
        return true;
    // The counter advanced as much as time passed by the monotonic clock (which the
    // correction did not move); unknown for a period read back after a restart.
    if (memo.monotonicMs < 0 || monotonicMs < memo.monotonicMs)
        return false;
    const qint64 passed = (monotonicMs - memo.monotonicMs) / 1000;
    return qAbs((runtime - memo.runtime) - passed) <= kSamePeriodSeconds;
}

// The unit has run for `runtime` seconds at `wallNow`: it was switched on at start =
// now - runtime. The start day gets the part of the period that fell on it (added to
// what earlier periods of that day left), every following day before today a full day,
// and today the time since midnight.
//
// A period already seen keeps the start it was first seen with, and its "now" is that
// start plus the run time: a correction of the system clock then neither moves the
// period onto days before it began nor counts it twice. No day gets more than 24:00.
bool CSqliteOperate::recordPeriod(const QString &mac, qint64 runtime, const QDateTime &wallNow,
                                  qint64 monotonicMs)
{
    const auto memoIt = m_hashPeriods.constFind(mac);
    const bool hasMemo = memoIt != m_hashPeriods.cend();
    const PeriodMemo memo = hasMemo ? *memoIt : PeriodMemo();

    QDateTime start = wallNow.addSecs(-runtime);
    bool continuing = hasMemo && samePeriod(memo, runtime, start, monotonicMs);
    if (continuing)
        start = QDateTime::fromSecsSinceEpoch(memo.startUtc);

    QString storedUse, storedStart;
    Lookup found = lookup(mac, start.date().toString(kDateFormat), &storedUse, &storedStart);
    if (found == Lookup::Failed)
        return false;
    if (continuing && (found != Lookup::Found || memo.writtenStart != storedStart ||
                       memo.startDate != start.date().toString(kDateFormat))) {
        // The start day's row was changed by someone else: what it holds of this period
        // is unknown, so the reply is taken as the system clock tells it.
        continuing = false;
        start = wallNow.addSecs(-runtime);
        found = lookup(mac, start.date().toString(kDateFormat), &storedUse, &storedStart);
        if (found == Lookup::Failed)
            return false;
    }
    const QDateTime now = continuing ? start.addSecs(runtime) : wallNow;

    const QDate startDay = start.date();
    const QDate today = now.date();
    const QString startDate = startDay.toString(kDateFormat);
    const QString todayText = today.toString(kDateFormat);
    const QString startText = start.toString(kStartFormat);
    const bool startedToday = startDay == today;

    const qint64 shareSeconds = startedToday ? runtime : start.secsTo(dayStart(startDay.addDays(1)));
    const qint64 shareMinutes = qMax<qint64>(0, shareSeconds / 60); // seconds are dropped

    qint64 baseMinutes = 0;
    if (continuing) {
        baseMinutes = memo.baseMinutes; // the same period again: replace its share
    } else if (found == Lookup::Found) {
        const qint64 storedMinutes = UseTime::ToMinutes(storedUse);
        const qint64 sinceStored = qAbs(secondsBetween(storedStart, start));
        if (startedToday && shareMinutes < storedMinutes)
            baseMinutes = storedMinutes; // the counter went back: the unit restarted
        else if (sinceStored <= (startedToday ? kSamePeriodSeconds : kSameStartDaySeconds))
            baseMinutes = 0; // the period the row was computed from
        else
            baseMinutes = storedMinutes; // a later period of the same day
        // The day's earlier periods all lie before this one began.
        baseMinutes = qBound<qint64>(0, baseMinutes, dayStart(startDay).secsTo(start) / 60);
    }
    const QString startUse = UseTime::FromMinutes(qMin(baseMinutes + shareMinutes, kFullDayMinutes));
    if (found == Lookup::Missing) {
        if (!InsertData(kSystemUsage, mac, startDate, startUse, startText))
            return false;
    } else if (!UpdateData(mac, startDate, startUse, startText)) {
        return false;
    }

    if (!startedToday) {
        // Full days in between are written once per period; later replies only move today on.
        const bool daysWritten = continuing && memo.lastToday == todayText;
        for (QDate day = startDay.addDays(1); !daysWritten && day < today; day = day.addDays(1)) {
            if (!writeDay(mac, day.toString(kDateFormat), kFullDay, startText, true))
                return false;
        }
        const QString todayUse = UseTime::Format(now.time().hour(), now.time().minute());
        if (!writeDay(mac, todayText, todayUse, startText, false))
            return false;
    }

    PeriodMemo next;
    next.startDate = startDate;
    next.writtenStart = startText;
    next.startUtc = start.toSecsSinceEpoch();
    next.runtime = runtime;
    next.baseMinutes = baseMinutes;
    next.lastToday = todayText;
    next.monotonicMs = monotonicMs;
    // The stored period is written when the period or its day changes, not for every
    // reply: a run time older than the last one only makes the next start more careful
    // in taking a reply for the same period, and a write per reply would cost a sync of
    // the file per unit every online check.
    const bool changed = !hasMemo || memo.startDate != next.startDate ||
                         memo.writtenStart != next.writtenStart || memo.startUtc != next.startUtc ||
                         memo.baseMinutes != next.baseMinutes || memo.lastToday != next.lastToday;
    if (changed && !savePeriod(mac, next))
        return false;
    m_hashPeriods.insert(mac, next);
    return true;
}
