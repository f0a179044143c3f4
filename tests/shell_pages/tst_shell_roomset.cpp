// The Devices function's room page against simulated units: what it shows and how it
// follows the unit's notifications.
#include "shelltestsupport.h"

#include "core/common/timing.h"
#include "registrytestsupport.h"
#include "ui/devices/dlgdeviceroomset.h"
#include "ui/shell/dlgleftbar.h"
#include "unitsimfleet.h"

#include <QLabel>
#include <QSignalSpy>
#include <QtTest>

// The test keeps only the temporary directory; the simulated units, the registry, the left bar and
// the page are built inside the test itself.
class TestShellRoomSet : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir m_dir;

private slots:
    void initTestCase()
    {
        Timing &t = Timing::instance();
        // Both online timers are set to one day (86,400,000 ms), far longer than any wait here,
        // which is at most 30 s; searching and reconnecting are shortened to 150 ms and 300 ms.
        t.onlineFirstRunMs = 24 * 3600 * 1000;
        t.onlineCheckMs = 24 * 3600 * 1000;
        t.searchBurstMs = 150;
        t.connectRetryMs = 300;
    }

    void showsTheUnitAndFollowsItsAlias()
    {
        UnitSimFleet fleet;
        UnitSim *first = fleet.addUnit(UnitSetup::Type::TX, "TXE-1", "North", "1F");
        UnitSim *second = fleet.addUnit(UnitSetup::Type::RX, "RXE-2", "North", "1F");
        first->setUartAlias("Projector A");
        second->setUartAlias("Screen B");
        CHOIDevMgr mgr(nullptr, m_dir.filePath("usage.db"));
        QVERIFY(mgr.LoadProductConfig(WriteTestProductConfig(m_dir)));
        QSignalSpy stops(&mgr, &CHOIDevMgr::OnSearchStop);
        QVERIFY(mgr.StartSearch(true));
        // Two units were added to the fleet, so the test waits, for up to 30 s, until the search
        // reports both of them.
        QTRY_COMPARE_WITH_TIMEOUT(LastSearchStopCount(stops), 2, 30000);
        // The left bar is built after the search, so its tree already holds both devices; the page
        // is only handed tree nodes found through the bar.
        DlgLeftBar bar(&mgr, nullptr);
        CHOIDev *devFirst = mgr.FindDeviceByMac(first->mac());
        CHOIDev *devSecond = mgr.FindDeviceByMac(second->mac());
        QVERIFY(devFirst && devSecond);

        DlgDeviceRoomSet page(&mgr, nullptr);
        auto *display = page.findChild<QLabel *>("labDisplay");
        auto *ip = page.findChild<QLabel *>("labIpAddr");
        auto *mac = page.findChild<QLabel *>("labMacAddr");
        QVERIFY(display && ip && mac);

        // Seen once, so that its signals stay connected to the page.
        page.SetCurrentItem(bar.FindDeviceNode(devSecond));
        emit page.sig_onLoadData(QString());
        QTRY_COMPARE_WITH_TIMEOUT(display->text(), QString("Screen B"), 10000);

        page.SetCurrentItem(bar.FindDeviceNode(devFirst));
        emit page.sig_onLoadData(QString());
        QCOMPARE(ip->text(), first->ip());
        QCOMPARE(mac->text(), first->mac());
        QTRY_COMPARE_WITH_TIMEOUT(display->text(), QString("Projector A"), 10000);
        // The alias on the label came from the unit itself, because the page asked for it with
        // this line.
        QVERIFY(first->receivedLines().contains("get dev uartalias"));

        first->setUartAlias("Beamer"); // "notify dev uartalias Beamer"
        QTRY_COMPARE_WITH_TIMEOUT(display->text(), QString("Beamer"), 10000);

        // Another device's news does not reach this page's labels.
        second->setUartAlias("Other");
        QTRY_COMPARE_WITH_TIMEOUT(devSecond->GetUartAlias(), QString("Other"), 10000);
        // An IP notification from the second device leaves the first device's labels unchanged.
        // The same notification from the first device updates the IP label at once, so no waiting
        // is needed.
        emit devSecond->OnNotifyUIIPAddr("10.9.9.9");
        QCOMPARE(display->text(), QString("Beamer"));
        QCOMPARE(ip->text(), first->ip());
        emit devFirst->OnNotifyUIIPAddr("10.9.9.8");
        QCOMPARE(ip->text(), QString("10.9.9.8"));

        // Searching does nothing; a node that is not a room is not shown.
        emit page.sig_onSearchData("zzz");
        QCOMPARE(display->text(), QString("Beamer"));
        // A device node's parent is its floor. Loading the floor leaves the labels of the last
        // room shown as they were.
        page.SetCurrentItem(bar.FindDeviceNode(devFirst)->parent());
        emit page.sig_onLoadData(QString());
        QCOMPARE(mac->text(), first->mac());
    }
};

QTEST_MAIN(TestShellRoomSet)
#include "tst_shell_roomset.moc"
