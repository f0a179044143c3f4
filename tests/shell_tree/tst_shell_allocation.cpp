// placeholder replaced below
#include <QtTest>
class TestShellAllocation : public QObject { Q_OBJECT private slots: void none() { QVERIFY(true); } };
QTEST_MAIN(TestShellAllocation)
#include "tst_shell_allocation.moc"
