// The shared deadline timers that stand in for a timer per unit channel: they must keep the
// promises of a precise QTimer (never early, in order, a stop cancels) while thousands of
// them share one real timer.
#include "core/common/deadlinescheduler.h"
#include "core/common/shareddeadlinetimer.h"

#include <QElapsedTimer>
#include <QTest>

#include <memory>
#include <vector>

class TstDeadlineTimer : public QObject
{
    Q_OBJECT

private slots:
    void firesOnceNeverEarlyAndInOrder()
    {
        // Deadlines armed out of order, equal ones among them: they fire by deadline, equal
        // ones in the order they were armed, none before its time, each once.
        const QList<int> intervals = {60, 20, 40, 20, 0, 40};
        std::vector<std::unique_ptr<CSharedDeadlineTimer>> timers;
        QList<int> fired;
        QList<qint64> firedAt;
        QElapsedTimer clock;
        clock.start();
        for (int i = 0; i < intervals.size(); ++i) {
            timers.push_back(std::make_unique<CSharedDeadlineTimer>());
            connect(timers.back().get(), &CSharedDeadlineTimer::timeout, this, [&, i] {
                fired << i;
                firedAt << clock.elapsed();
            });
            timers.back()->start(intervals.at(i));
            QVERIFY(timers.back()->isActive());
        }
        QTRY_COMPARE(fired.size(), intervals.size());
        QTest::qWait(80);
        QCOMPARE(fired, (QList<int>{4, 1, 3, 2, 5, 0}));
        for (int n = 0; n < fired.size(); ++n)
            QVERIFY2(firedAt.at(n) >= intervals.at(fired.at(n)), qPrintable(QString::number(fired.at(n))));
        for (const auto &timer : timers)
            QVERIFY(!timer->isActive());
    }

    void stopRestartAndDeleteWithinOneBatch()
    {
        // Three timers due at the same moment. The first one's timeout stops the second,
        // restarts the third and deletes a fourth: the stopped and deleted ones never fire,
        // the restarted one fires once, later.
        auto first = std::make_unique<CSharedDeadlineTimer>();
        auto second = std::make_unique<CSharedDeadlineTimer>();
        auto third = std::make_unique<CSharedDeadlineTimer>();
        auto *fourth = new CSharedDeadlineTimer;
        int nSecond = 0, nThird = 0, nFourth = 0;
        QElapsedTimer clock;
        connect(first.get(), &CSharedDeadlineTimer::timeout, this, [&] {
            second->stop();
            third->start(50);
            delete fourth;
            fourth = nullptr;
            clock.start();
        });
        connect(second.get(), &CSharedDeadlineTimer::timeout, this, [&] { ++nSecond; });
        qint64 thirdAfter = -1;
        connect(third.get(), &CSharedDeadlineTimer::timeout, this, [&] {
            ++nThird;
            thirdAfter = clock.elapsed();
        });
        connect(fourth, &CSharedDeadlineTimer::timeout, this, [&] { ++nFourth; });
        first->start(10);
        second->start(10);
        third->start(10);
        fourth->start(10);
        QTRY_COMPARE(nThird, 1);
        QTest::qWait(100);
        QCOMPARE(nSecond, 0);
        QCOMPARE(nThird, 1);
        QCOMPARE(nFourth, 0);
        QVERIFY(thirdAfter >= 50);
        QVERIFY(!second->isActive());
    }

    void repeatingTimerKeepsGoingUntilStopped()
    {
        CSharedDeadlineTimer timer;
        timer.setSingleShot(false);
        int nFired = 0;
        connect(&timer, &CSharedDeadlineTimer::timeout, this, [&] {
            if (++nFired == 3)
                timer.stop();
        });
        timer.start(15);
        QTRY_COMPARE(nFired, 3);
        QTest::qWait(60);
        QCOMPARE(nFired, 3);
        QVERIFY(!timer.isActive());
    }

    void stoppedAndDeletedTimersLeaveTheSchedule()
    {
        CDeadlineScheduler &scheduler = CDeadlineScheduler::ForCurrentThread();
        const int nBefore = scheduler.Count();
        {
            CSharedDeadlineTimer stopped, deleted;
            stopped.start(10000);
            stopped.start(20000); // a restart replaces its deadline
            deleted.start(10000);
            QCOMPARE(scheduler.Count(), nBefore + 2);
            stopped.stop();
            QCOMPARE(scheduler.Count(), nBefore + 1);
        }
        QCOMPARE(scheduler.Count(), nBefore);
    }
};

QTEST_GUILESS_MAIN(TstDeadlineTimer)
#include "tst_deadlinetimer.moc"
