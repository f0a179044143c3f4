/*
 * Table-driven checks of the usage-time text helpers. FromSeconds turns a count of seconds into
 * hours:minutes text, dropping any leftover seconds. Add sums two such texts. Each data function
 * lists rows that the matching test slot fetches by column name. The add slot checks both argument
 * orders, so the sum must not depend on which text comes first.
 */
#include "core/reporting/usetime.h"

#include <QtTest>

class TestUseTime : public QObject
{
    Q_OBJECT
private slots:
    void fromSeconds_data()
    {
        QTest::addColumn<qint64>("seconds");
        QTest::addColumn<QString>("text");
        QTest::newRow("nothing") << qint64(0) << QStringLiteral("00:00");
        // 119 s is 1 min 59 s; the 59 seconds are cut, not rounded, so the text is 00:01.
        QTest::newRow("seconds dropped") << qint64(119) << QStringLiteral("00:01");
        QTest::newRow("7 h 5 min") << qint64(7 * 3600 + 5 * 60 + 59) << QStringLiteral("07:05");
        QTest::newRow("1 h 30 min") << qint64(5400) << QStringLiteral("01:30");
        // Hours do not wrap at 24: a full day reads 24:00, and longer spans keep counting,
        // widening past two digits.
        QTest::newRow("full day") << qint64(86400) << QStringLiteral("24:00");
        QTest::newRow("26 h 30 min") << qint64(26 * 3600 + 30 * 60) << QStringLiteral("26:30");
        QTest::newRow("hours beyond 99") << qint64(1234 * 3600 + 9 * 60) << QStringLiteral("1234:09");
    }

    void fromSeconds()
    {
        QFETCH(qint64, seconds);
        QFETCH(QString, text);
        QCOMPARE(UseTime::FromSeconds(seconds), text);
    }

    void add_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<QString>("sum");
        QTest::newRow("no carry") << QStringLiteral("01:10") << QStringLiteral("02:20")
                                  << QStringLiteral("03:30");
        QTest::newRow("minute carry")
            << QStringLiteral("03:00") << QStringLiteral("00:10") << QStringLiteral("03:10");
        QTest::newRow("carry over 60")
            << QStringLiteral("01:45") << QStringLiteral("00:30") << QStringLiteral("02:15");
        QTest::newRow("into three digits")
            << QStringLiteral("99:59") << QStringLiteral("00:01") << QStringLiteral("100:00");
        // An unreadable part counts as zero minutes instead of failing, so the sum is just the
        // other text.
        QTest::newRow("garbage counts as nothing")
            << QStringLiteral("x:y") << QStringLiteral("01:05") << QStringLiteral("01:05");
        QTest::newRow("empty") << QString() << QStringLiteral("24:00") << QStringLiteral("24:00");
        // A stored text whose parts pass any real use: bounded, not wrapped around 64 bits.
        QTest::newRow("huge hours") << QStringLiteral("153722867280912931:00") << QStringLiteral("01:00")
                                    << UseTime::FromMinutes(UseTime::kMaxMinutes);
        QTest::newRow("huge minutes") << QStringLiteral("00:9223372036854775807") << QStringLiteral("00:01")
                                      << UseTime::FromMinutes(UseTime::kMaxMinutes);
        // A text too long for 64 bits counts as nothing, unlike the huge but representable rows
        // above, which are capped at kMaxMinutes, so only the one added minute remains.
        QTest::newRow("beyond 64 bits") << QStringLiteral("99999999999999999999999:00")
                                        << QStringLiteral("00:01") << UseTime::FromMinutes(1);
    }

    void add()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(QString, sum);
        QCOMPARE(UseTime::Add(a, b), sum);
        // Summing in both orders checks that Add is symmetric for every row, including the garbage
        // and capped ones.
        QCOMPARE(UseTime::Add(b, a), sum);
    }
};

QTEST_GUILESS_MAIN(TestUseTime)
#include "tst_usetime.moc"
