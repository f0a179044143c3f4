// The address import reads user-chosen spreadsheets through the child process
// orvix-sheetread. fixtures/xls-crash-*.xls are small .xls files that crash the .xls
// library when it opens them, fixtures/xls-damaged-*.xls files that make it misuse memory;
// read in the test's own process they would end it.
#include "core/spreadsheet/sheetreadjob.h"

#include <QDir>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

namespace {
const QString kPython = QStringLiteral("/usr/bin/python3");
const QString kScripts = QStringLiteral(ORVIX_SPREADSHEET_SCRIPTS);

// Runs a helper script from kScripts with the system interpreter. It counts as done only if it
// ends within 60 seconds, normally, and with exit code 0. A timeout, a crash or a nonzero code all
// give false, and the script's output is ignored.
bool runPython(const QString &script, const QStringList &args)
{
    QProcess process;
    process.start(kPython, QStringList{kScripts + QLatin1Char('/') + script} + args);
    return process.waitForFinished(60000) && process.exitStatus() == QProcess::NormalExit &&
           process.exitCode() == 0;
}

// Reads through a job and waits for its answer.
int readWithJob(const QString &path, QStringList &column)
{
    // The spy is attached before Start so that no answer can slip past it. The negative results
    // name the step that failed: -1 when Start is refused, when the job is not running afterwards,
    // or when it has already answered. -2 when no single answer comes within 60 seconds, and -3
    // when the job still reports running after it answered.
    CSheetReadJob job;
    QSignalSpy finished(&job, &CSheetReadJob::OnFinished);
    if (!job.Start(path) || !job.IsRunning() || finished.count() != 0)
        return -1;
    if (!finished.wait(60000) || finished.count() != 1)
        return -2;
    if (job.IsRunning())
        return -3;
    // OnFinished carries the result code first and the column second. The column is assigned only
    // here, so on the negative paths it keeps whatever the caller put in.
    column = finished.at(0).at(1).toStringList();
    return finished.at(0).at(0).toInt();
}
} // namespace

// Each slot drives CSheetReadJob, which reads through the helper process. m_dir holds the
// workbooks the scripts generate and is removed with the test object.
class tst_SheetRead : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QVERIFY(QFileInfo::exists(QStringLiteral(ORVIX_SHEETREAD)));
        // The helper path is set through a static, so it holds for every job and every static
        // ReadFirstColumn call in the later slots.
        CSheetReadJob::SetHelperPath(QStringLiteral(ORVIX_SHEETREAD));
    }

    void crashingXlsIsReportedNotFatal_data()
    {
        QTest::addColumn<QString>("path");
        const QDir fixtures(kScripts + QStringLiteral("/fixtures"));
        const QStringList files =
            fixtures.entryList({QStringLiteral("xls-crash-*.xls")}, QDir::Files, QDir::Name);
        // An empty fixture list fails here, so the test cannot pass with no rows at all.
        QVERIFY(!files.isEmpty());
        for (const QString &file : files)
            QTest::newRow(qPrintable(file)) << fixtures.filePath(file);
    }

    void crashingXlsIsReportedNotFatal()
    {
        QFETCH(QString, path);
        // Starting with a stale entry shows that a failed read empties the column rather than
        // leaving the caller's data in it.
        QStringList column{QStringLiteral("stale")};
        QCOMPARE(readWithJob(path, column), int(CSpreadsheetReader::E_RR_UNREADABLE));
        QVERIFY(column.isEmpty());
        column = QStringList{QStringLiteral("stale")};
        // The synchronous ReadFirstColumn of the job class must give the same result as the
        // asynchronous job, and the test process must survive it.
        QCOMPARE(CSheetReadJob::ReadFirstColumn(path, column), CSpreadsheetReader::E_RR_UNREADABLE);
        QVERIFY(column.isEmpty());
        QCOMPARE(CSheetReadJob::ResultText(CSpreadsheetReader::E_RR_UNREADABLE),
                 QStringLiteral("this file cannot be read"));
    }

    // Files on which the library writes before a stack buffer while converting text: the
    // plain library refuses them, under the sanitizer the child is stopped. Either way no
    // column comes back and the manager lives on.
    void damagedXlsIsRefused_data()
    {
        QTest::addColumn<QString>("path");
        const QDir fixtures(kScripts + QStringLiteral("/fixtures"));
        const QStringList files =
            fixtures.entryList({QStringLiteral("xls-damaged-*.xls")}, QDir::Files, QDir::Name);
        QVERIFY(!files.isEmpty());
        for (const QString &file : files)
            QTest::newRow(qPrintable(file)) << fixtures.filePath(file);
    }

    void damagedXlsIsRefused()
    {
        QFETCH(QString, path);
        QStringList column{QStringLiteral("stale")};
        const int result = readWithJob(path, column);
        // Either code is accepted, depending on how the library was built; the failure message
        // shows the code that was received.
        QVERIFY2(result == CSpreadsheetReader::E_RR_BAD_FORMAT ||
                     result == CSpreadsheetReader::E_RR_UNREADABLE,
                 qPrintable(QString::number(result)));
        QVERIFY(column.isEmpty());
    }

    void workbooksReadInTheChild()
    {
        const QString xlsx = m_dir.filePath(QStringLiteral("addresses.xlsx"));
        const QString xls = m_dir.filePath(QStringLiteral("addresses.xls"));
        // The script writes both workbooks. The expected lists keep blank cells as empty texts
        // inside the column, and the .xls keeps its header text.
        QVERIFY(runPython(QStringLiteral("make_address_fixtures.py"), {xlsx, xls}));
        QStringList column;
        QCOMPARE(readWithJob(xlsx, column), int(CSpreadsheetReader::E_RR_OK));
        QCOMPARE(column, (QStringList{"127.0.3.1", "1234", "", "8", "127.0.3.2", ""}));
        // The same list is reused, and each read replaces its contents, so the exact comparison
        // would fail if results were appended.
        QCOMPARE(readWithJob(xls, column), int(CSpreadsheetReader::E_RR_OK));
        QCOMPARE(column, (QStringList{"ADDRESS", "127.0.4.1", "42", "", "4", "127.0.4.2"}));
        QCOMPARE(CSheetReadJob::ReadFirstColumn(xls, column), CSpreadsheetReader::E_RR_OK);
        QCOMPARE(column, (QStringList{"ADDRESS", "127.0.4.1", "42", "", "4", "127.0.4.2"}));
        // Only failures have a text; success maps to an empty one.
        QVERIFY(CSheetReadJob::ResultText(CSpreadsheetReader::E_RR_OK).isEmpty());
    }

    void refusedFilesKeepTheirReason()
    {
        const QString bomb = m_dir.filePath(QStringLiteral("bomb.xlsx"));
        QVERIFY(runPython(QStringLiteral("make_zip_bomb.py"), {bomb, QStringLiteral("sheet")}));
        QStringList column{QStringLiteral("stale")};
        // A file the child refuses for its format keeps E_RR_BAD_FORMAT across the process
        // boundary, instead of being folded into E_RR_UNREADABLE as a crash is. Both codes still
        // show the same user text.
        QCOMPARE(readWithJob(bomb, column), int(CSpreadsheetReader::E_RR_BAD_FORMAT));
        QVERIFY(column.isEmpty());
        QCOMPARE(CSheetReadJob::ResultText(CSpreadsheetReader::E_RR_BAD_FORMAT),
                 QStringLiteral("this file cannot be read"));

        // missing.xls is never created, so opening fails before any parsing.
        QCOMPARE(readWithJob(m_dir.filePath(QStringLiteral("missing.xls")), column),
                 int(CSpreadsheetReader::E_RR_OPEN_FAILED));
        QCOMPARE(CSheetReadJob::ResultText(CSpreadsheetReader::E_RR_OPEN_FAILED),
                 QStringLiteral("Excel file does not exist!"));
    }

    void helperMissing()
    {
        const QString xlsx = m_dir.filePath(QStringLiteral("any.xlsx"));
        const QString xls = m_dir.filePath(QStringLiteral("any.xls"));
        QVERIFY(runPython(QStringLiteral("make_address_fixtures.py"), {xlsx, xls}));
        CSheetReadJob::SetHelperPath(m_dir.filePath(QStringLiteral("no-such-helper")));
        // The guard restores the real helper on every way out of the slot, including a failed
        // QCOMPARE returning early, so the following slots do not inherit the broken path.
        const auto restore =
            qScopeGuard([] { CSheetReadJob::SetHelperPath(QStringLiteral(ORVIX_SHEETREAD)); });
        QStringList column{QStringLiteral("stale")};
        // A helper that cannot be started reports the same E_RR_UNREADABLE as one that crashes.
        QCOMPARE(readWithJob(xlsx, column), int(CSpreadsheetReader::E_RR_UNREADABLE));
        QVERIFY(column.isEmpty());
        column = QStringList{QStringLiteral("stale")};
        QCOMPARE(CSheetReadJob::ReadFirstColumn(xlsx, column), CSpreadsheetReader::E_RR_UNREADABLE);
        QVERIFY(column.isEmpty());
    }

    void cancelledReadReportsNothing()
    {
        const QString xlsx = m_dir.filePath(QStringLiteral("cancel.xlsx"));
        const QString xls = m_dir.filePath(QStringLiteral("cancel.xls"));
        QVERIFY(runPython(QStringLiteral("make_address_fixtures.py"), {xlsx, xls}));
        CSheetReadJob job;
        QSignalSpy finished(&job, &CSheetReadJob::OnFinished);
        QVERIFY(job.Start(xls));
        QVERIFY(!job.Start(xlsx)); // one read at a time
        // Cancel takes effect at once: the job is no longer running on return, and the cancelled
        // read never emits OnFinished.
        job.Cancel();
        QVERIFY(!job.IsRunning());
        QStringList column;
        QVERIFY(job.Start(xlsx));
        QVERIFY(finished.wait(60000));
        QCOMPARE(finished.count(), 1);
        QCOMPARE(finished.at(0).at(0).toInt(), int(CSpreadsheetReader::E_RR_OK));
        QCOMPARE(finished.at(0).at(1).toStringList().value(0), QStringLiteral("127.0.3.1"));
    }
};

// Builds a core application without GUI; QSignalSpy::wait runs its event loop while waiting for
// the job's signal.
QTEST_GUILESS_MAIN(tst_SheetRead)
#include "tst_sheetread.moc"
