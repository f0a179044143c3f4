// The pace of display updates that follow every unit: the first at once, the rest of an
// interval folded into one at its end.
#include "ui/common/uithrottle.h"

#include <QtTest>

class TestUiThrottle : public QObject
{
    Q_OBJECT
private slots:
    void burstRunsAtOnceAndOnceMore()
    {
        QStringList shown;
        QString latest;
        UiThrottle throttle(40, [&] { shown << latest; });
        for (int i = 1; i <= 500; ++i) {
            latest = QString::number(i);
            throttle.Request();
        }
        QCOMPARE(shown, QStringList{"1"});
        QVERIFY(throttle.IsPending());
        QTRY_COMPARE(shown, (QStringList{"1", "500"}));
        QVERIFY(!throttle.IsPending());
    }

    void flushRunsWhatWaits()
    {
        int runs = 0;
        UiThrottle throttle(60000, [&] { ++runs; });
        throttle.Flush(); // nothing waits
        QCOMPARE(runs, 0);
        throttle.Request();
        throttle.Request();
        QCOMPARE(runs, 1);
        throttle.Flush();
        QCOMPARE(runs, 2);
        QVERIFY(!throttle.IsPending());
    }
};

QTEST_MAIN(TestUiThrottle)
#include "tst_uithrottle.moc"
