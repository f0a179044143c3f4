// Work on a whole fleet a slice at a time: the first slice at once, the rest after pauses,
// nothing twice, nothing for an object that went away, and a new list replaces the old one.
#include "core/common/slicedrun.h"

#include <QSignalSpy>
#include <QTest>

#include <memory>
#include <vector>

class TstSlicedRun : public QObject
{
    Q_OBJECT

private slots:
    void slicesInOrderSkippingTheDeleted()
    {
        std::vector<std::unique_ptr<QObject>> objects;
        QList<QObject *> items;
        for (int i = 0; i < 7; ++i) {
            objects.push_back(std::make_unique<QObject>());
            objects.back()->setObjectName(QString::number(i));
            items << objects.back().get();
        }
        QStringList done;
        CSlicedRun run(3, 10, [&](QObject *p) { done << p->objectName(); });
        QSignalSpy finished(&run, &CSlicedRun::OnFinished);

        run.Replace(items);
        QCOMPARE(done, (QStringList{"0", "1", "2"})); // the first slice within the call
        QVERIFY(run.IsRunning());
        objects[4].reset(); // goes away before its turn
        QTRY_COMPARE(finished.size(), 1);
        QCOMPARE(done, (QStringList{"0", "1", "2", "3", "5", "6"}));
        QVERIFY(!run.IsRunning());
    }

    void replaceStartsOverAndClearStops()
    {
        QObject a, b, c, d;
        a.setObjectName("a");
        b.setObjectName("b");
        c.setObjectName("c");
        d.setObjectName("d");
        QStringList done;
        CSlicedRun run(1, 20, [&](QObject *p) { done << p->objectName(); });
        QSignalSpy finished(&run, &CSlicedRun::OnFinished);

        run.Replace({&a, &b, &c});
        run.Replace({&d, &c}); // during the pause: its first slice waits for the pause's end
        QCOMPARE(done, QStringList{"a"});
        QTRY_COMPARE(finished.size(), 1);
        QCOMPARE(done, (QStringList{"a", "d", "c"}));

        done.clear();
        run.Replace({&a, &b});
        run.Append({&c});
        run.Clear();
        QTest::qWait(80);
        QCOMPARE(done, QStringList{"a"});
        QCOMPARE(finished.size(), 1);
    }
};

QTEST_GUILESS_MAIN(TstSlicedRun)
#include "tst_slicedrun.moc"
