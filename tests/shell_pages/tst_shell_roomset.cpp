#include <QtTest>
class TestShellRoomSet : public QObject { Q_OBJECT private slots: void none() { QVERIFY(true); } };
QTEST_MAIN(TestShellRoomSet)
#include "tst_shell_roomset.moc"
