// The allocation dialog: what it shows, what it refuses, and the road of a new location
// through a simulated unit back into the tree.
#include "shelltestsupport.h"

#include "core/common/timing.h"
#include "modalwatcher.h"
#include "registrytestsupport.h"
#include "ui/shell/dlgdevallocationlocation.h"
#include "ui/shell/dlgleftbar.h"
#include "unitsimfleet.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

namespace {
// Collects a combo box's item texts in list order so a whole list can be checked in one QCOMPARE;
// the edit text is not part of it.
QStringList ComboTexts(const QComboBox *combo)
{
    QStringList texts;
    for (int i = 0; i < combo->count(); ++i)
        texts << combo->itemText(i);
    return texts;
}

} // namespace

class TestShellAllocation : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir m_dir;

    void fillRegistry(CHOIDevMgr &mgr)
    {
        QVERIFY(mgr.LoadProductConfig(WriteTestProductConfig(m_dir)));
        AddTestDevice(mgr, "TXE-1", "02:00:00:00:00:01", "North", "1F", false, "10.1.1.1");
        AddTestDevice(mgr, "RXE-2", "02:00:00:00:00:02", "North", "1F");
        AddTestDevice(mgr, "TXE-3", "02:00:00:00:00:03", "North", "2F");
        AddTestDevice(mgr, "TXE-4", "02:00:00:00:00:04", "South", "G");
    }

private slots:
    void initTestCase()
    {
        Timing &t = Timing::instance();
        // Both online timers are set to a day (86,400,000 ms), beyond any wait here; the position,
        // search and retry delays are cut to between 10 and 300 ms so simulated exchanges finish
        // within the timeouts.
        t.onlineFirstRunMs = 24 * 3600 * 1000;
        t.onlineCheckMs = 24 * 3600 * 1000;
        t.positionFoldMs = 10;
        t.searchBurstMs = 150;
        t.connectRetryMs = 300;
    }

    void opensOnTheDevicesLocation()
    {
        CHOIDevMgr mgr(nullptr, m_dir.filePath("usage.db"));
        fillRegistry(mgr);
        // Registry order follows fillRegistry, so index 2 is the third device added.
        CHOIDev *dev = mgr.GetDevices().at(2); // TXE-3, North / 2F
        DlgDevAllocationLocation dlg(dev, &mgr, nullptr);
        auto *building = dlg.findChild<QComboBox *>("cmbBuilding");
        auto *floor = dlg.findChild<QComboBox *>("cmbFloor");
        auto *room = dlg.findChild<QComboBox *>("cmbRoom");
        QVERIFY(building && floor && room);

        QCOMPARE(dlg.windowTitle(), QString("Allocation Device Location"));
        // The dialog has no context-help button, and its equal minimum and maximum sizes fix its
        // size.
        QVERIFY(!(dlg.windowFlags() & Qt::WindowContextHelpButtonHint));
        QCOMPARE(dlg.minimumSize(), dlg.maximumSize());
        QCOMPARE(dlg.findChild<QLabel *>("labMAC")->text(), QString("02:00:00:00:00:03"));
        QCOMPARE(dlg.findChild<QLabel *>("labIP")->text(), dev->GetIpAddr());
        QVERIFY(building->isEditable() && floor->isEditable() && room->isEditable());
        // Each building is listed once even though North holds three devices; the floor and room
        // lists come from the device's own building and floor.
        QCOMPARE(ComboTexts(building), QStringList({"North", "South"}));
        QCOMPARE(building->currentText(), QString("North"));
        QCOMPARE(ComboTexts(floor), QStringList({"1F", "2F"}));
        QCOMPARE(floor->currentText(), QString("2F"));
        QCOMPARE(ComboTexts(room), QStringList({"TXE-3"}));
        QCOMPARE(room->currentText(), QString("TXE-3"));

        // The device's own floor and room are offered only the first time.
        building->setCurrentIndex(1);
        QCOMPARE(ComboTexts(floor), QStringList({"G"}));
        QCOMPARE(ComboTexts(room), QStringList({"TXE-4"}));
        // Back on North, the first floor 1F is chosen rather than the device's 2F, and the rooms
        // are the two units on 1F.
        building->setCurrentIndex(0);
        QCOMPARE(floor->currentText(), QString("1F"));
        QCOMPARE(ComboTexts(room), QStringList({"TXE-1", "RXE-2"}));
    }

    void unlocatedDeviceStartsEmpty()
    {
        CHOIDevMgr mgr(nullptr, m_dir.filePath("usage.db"));
        fillRegistry(mgr);
        // This device has an empty host name, building and floor.
        CHOIDev *dev = AddTestDevice(mgr, "", "02:00:00:00:00:09", "", "");
        DlgDevAllocationLocation dlg(dev, &mgr, nullptr);
        // No building is selected (index -1), so neither the floor list nor the room list is
        // filled.
        QCOMPARE(dlg.findChild<QComboBox *>("cmbBuilding")->currentIndex(), -1);
        QCOMPARE(dlg.findChild<QComboBox *>("cmbFloor")->count(), 0);
        QCOMPARE(dlg.findChild<QComboBox *>("cmbRoom")->count(), 0);
    }

    void refusals_data()
    {
        QTest::addColumn<QString>("building");
        QTest::addColumn<QString>("floor");
        QTest::addColumn<QString>("room");
        QTest::addColumn<QString>("message");
        // The rows show the order of the checks. With every field empty only the building is
        // reported, and the online check comes last, once all three fields are filled.
        // fillRegistry never connects its devices, so the last row is refused as offline.
        QTest::newRow("all empty") << ""
                                   << ""
                                   << ""
                                   << "building item cannot be empty";
        QTest::newRow("no building") << ""
                                     << "1F"
                                     << "TXE-1"
                                     << "building item cannot be empty";
        QTest::newRow("no floor") << "North"
                                  << ""
                                  << "TXE-1"
                                  << "floor item cannot be empty";
        QTest::newRow("no room") << "North"
                                 << "1F"
                                 << ""
                                 << "room item cannot be empty";
        QTest::newRow("offline") << "North"
                                 << "1F"
                                 << "TXE-1"
                                 << "The device is not online.";
    }

    void refusals()
    {
        QFETCH(QString, building);
        QFETCH(QString, floor);
        QFETCH(QString, room);
        QFETCH(QString, message);
        CHOIDevMgr mgr(nullptr, m_dir.filePath("usage.db"));
        fillRegistry(mgr);
        // The first device is TXE-1, offline, at North / 1F.
        CHOIDev *dev = mgr.GetDevices().first();
        DlgDevAllocationLocation dlg(dev, &mgr, nullptr);
        dlg.findChild<QComboBox *>("cmbBuilding")->setEditText(building);
        dlg.findChild<QComboBox *>("cmbFloor")->setEditText(floor);
        dlg.findChild<QComboBox *>("cmbRoom")->setEditText(room);

        ModalWatcher watcher;
        dlg.findChild<QPushButton *>("btnOk")->click();
        // Each refusal shows exactly one critical box, however many fields are empty.
        QCOMPARE(watcher.boxes().size(), 1);
        QCOMPARE(watcher.last().title, QString("Critical"));
        QCOMPARE(watcher.last().text, message);
        QCOMPARE(watcher.last().icon, QMessageBox::Critical);
        // A queue length of zero shows the refusal came before anything was queued for the unit.
        QCOMPARE(dev->GetQueueLength(), 0); // nothing queued
    }

    void unlocatedDeviceShowsItsHostName()
    {
        CHOIDevMgr mgr(nullptr, m_dir.filePath("usage.db"));
        fillRegistry(mgr);
        // Host name TXE-9 with a building but an empty floor.
        CHOIDev *dev = AddTestDevice(mgr, "TXE-9", "02:00:00:00:00:09", "North", "");
        DlgDevAllocationLocation dlg(dev, &mgr, nullptr);
        QCOMPARE(dlg.findChild<QLabel *>("labHostName")->text(), QString("TXE-9"));
        // With no floor to list rooms from, the room field still shows the device's host name.
        QCOMPARE(dlg.findChild<QComboBox *>("cmbRoom")->currentText(), QString("TXE-9"));
    }

    // Another floor lists the units already there, but the room field keeps the device's own
    // name: choosing a floor never proposes a name in use.
    void floorChangeKeepsTheRoom()
    {
        CHOIDevMgr mgr(nullptr, m_dir.filePath("usage.db"));
        fillRegistry(mgr);
        DlgDevAllocationLocation dlg(mgr.GetDevices().first(), &mgr, nullptr); // TXE-1, North / 1F
        auto *floor = dlg.findChild<QComboBox *>("cmbFloor");
        auto *room = dlg.findChild<QComboBox *>("cmbRoom");
        QCOMPARE(room->currentText(), QString("TXE-1"));
        // Floor 2F lists only TXE-3, but the edit text stays on the device's own name.
        floor->setCurrentIndex(floor->findText("2F"));
        QCOMPARE(ComboTexts(room), QStringList({"TXE-3"}));
        QCOMPARE(room->currentText(), QString("TXE-1"));
        // A name the user typed also survives a change of building.
        room->setEditText("TXE-7");
        dlg.findChild<QComboBox *>("cmbBuilding")->setCurrentIndex(1); // South: G
        QCOMPARE(room->currentText(), QString("TXE-7"));
    }

    void hostNameRefusals_data()
    {
        QTest::addColumn<QString>("room");
        QTest::addColumn<QString>("message");
        // The model is the text before the first "-". "N101" has no "-", so the whole name is
        // taken as the model; "ABC-N101" gives "ABC". Only TXE and RXE are known from the test
        // product configuration.
        QTest::newRow("plain room")
            << "N101"
            << "The room is the unit's host name, and the part before the first \"-\" "
               "names its model (TXE, RXE). No model is called \"N101\"";
        QTest::newRow("unknown model") << "ABC-N101"
                                       << "The room is the unit's host name, and the part before the first "
                                          "\"-\" names its model (TXE, RXE). No model is called \"ABC\"";
        // A name already used by another unit is refused whatever that unit's floor, and the
        // message gives that unit's MAC and location.
        QTest::newRow("other unit's name") << "RXE-2"
                                           << "Another unit already has the host name \"RXE-2\" (MAC "
                                              "02:00:00:00:00:02, North / 1F)";
        QTest::newRow("other unit's name, other floor")
            << "TXE-4"
            << "Another unit already has the host name \"TXE-4\" (MAC "
               "02:00:00:00:00:04, South / G)";
    }

    void hostNameRefusals()
    {
        QFETCH(QString, room);
        QFETCH(QString, message);
        CHOIDevMgr mgr(nullptr, m_dir.filePath("usage.db"));
        fillRegistry(mgr);
        CHOIDev *dev = mgr.GetDevices().first();
        DlgDevAllocationLocation dlg(dev, &mgr, nullptr);
        dlg.findChild<QComboBox *>("cmbRoom")->setEditText(room);
        ModalWatcher watcher;
        dlg.findChild<QPushButton *>("btnOk")->click();
        QCOMPARE(watcher.boxes().size(), 1);
        QCOMPARE(watcher.last().title, QString("Critical"));
        // startsWith lets the message carry more text after the checked part; on failure the full
        // text is printed.
        QVERIFY2(watcher.last().text.startsWith(message), qPrintable(watcher.last().text));
        QCOMPARE(dev->GetQueueLength(), 0);
    }

    // The unit keeps its old host name when it refuses the new one; the dialog says so.
    void unitRefusalIsReported()
    {
        UnitSimFleet fleet;
        UnitSim *unit = fleet.addUnit(UnitSetup::Type::TX, "TXE-1", "North", "1F");
        CHOIDevMgr mgr(nullptr, m_dir.filePath("usage.db"));
        QVERIFY(mgr.LoadProductConfig(WriteTestProductConfig(m_dir)));
        QSignalSpy stops(&mgr, &CHOIDevMgr::OnSearchStop);
        QVERIFY(mgr.StartSearch(true));
        // There is one unit, so the search is awaited until it reports one. The device must be
        // online, because the dialog refuses offline devices.
        QTRY_COMPARE_WITH_TIMEOUT(LastSearchStopCount(stops), 1, 30000);
        CHOIDev *dev = mgr.FindDeviceByMac(unit->mac());
        QVERIFY(dev && dev->IsOnline());

        DlgDevAllocationLocation dlg(dev, &mgr, nullptr);
        // "TXE-N 101" passes the dialog's own checks because TXE is a known model; it is the unit
        // that turns it down.
        dlg.findChild<QComboBox *>("cmbRoom")->setEditText("TXE-N 101");
        ModalWatcher watcher;
        dlg.findChild<QPushButton *>("btnOk")->click();
        // The unit's answer arrives asynchronously, so the box is waited for rather than checked
        // at once.
        QTRY_COMPARE_WITH_TIMEOUT(watcher.boxes().size(), 1, 10000);
        QVERIFY(unit->receivedLines().contains("set dev pos room TXE-N 101"));
        const QString refused("The unit refused the room \"TXE-N 101\" (it keeps \"TXE-1\").");
        QCOMPARE(watcher.last().text, refused);
        // The box and the result label carry the same text, and the host-name label stays on the
        // name the unit kept.
        QCOMPARE(dlg.findChild<QLabel *>("labResult")->text(), refused);
        QCOMPARE(dlg.findChild<QLabel *>("labHostName")->text(), QString("TXE-1"));
    }

    // The whole road: the dialog queues the three lines, the unit stores them and announces
    // its new position, and the tree moves the device and prunes what it left.
    void newLocationReachesUnitAndTree()
    {
        UnitSimFleet fleet;
        UnitSim *unit = fleet.addUnit(UnitSetup::Type::TX, "TXE-1", "North", "1F");
        // A second unit at South / 2F gives the moved device an existing floor to join.
        fleet.addUnit(UnitSetup::Type::RX, "RXE-2", "South", "2F");
        CHOIDevMgr mgr(nullptr, m_dir.filePath("usage.db"));
        QVERIFY(mgr.LoadProductConfig(WriteTestProductConfig(m_dir)));
        // The bar is built before the search, so its tree has to follow the devices as the search
        // finds them.
        DlgLeftBar bar(&mgr, nullptr);
        QSignalSpy stops(&mgr, &CHOIDevMgr::OnSearchStop);
        QVERIFY(mgr.StartSearch(true));
        QTRY_COMPARE_WITH_TIMEOUT(LastSearchStopCount(stops), 2, 30000);
        CHOIDev *dev = mgr.FindDeviceByMac(unit->mac());
        QVERIFY(dev && dev->IsOnline());
        QTreeWidgetItem *node = bar.FindDeviceNode(dev);
        QVERIFY(node);
        // Before the move, the device sits under North / 1F.
        QCOMPARE(node->parent()->text(0), QString("1F"));

        DlgDevAllocationLocation dlg(dev, &mgr, nullptr);
        dlg.findChild<QComboBox *>("cmbBuilding")->setEditText("South");
        dlg.findChild<QComboBox *>("cmbFloor")->setEditText("2F");
        dlg.findChild<QComboBox *>("cmbRoom")->setEditText("TXE-1b");
        ModalWatcher watcher;
        dlg.findChild<QPushButton *>("btnOk")->click();
        // No box appears, because the entry passed every check and was queued.
        QCOMPARE(watcher.boxes().size(), 0);

        QTRY_VERIFY_WITH_TIMEOUT(unit->receivedLines().contains("set dev pos room TXE-1b"), 10000);
        const QStringList lines = unit->receivedLines();
        // Other lines may come before them, so the three are found from the building line and must
        // follow in this order with nothing between.
        const int first = lines.indexOf("set dev pos building South");
        QVERIFY(first >= 0);
        QCOMPARE(lines.mid(first, 3), QStringList({"set dev pos building South", "set dev pos floor 2F",
                                                   "set dev pos room TXE-1b"}));

        QTRY_COMPARE_WITH_TIMEOUT(dlg.findChild<QLabel *>("labResult")->text(),
                                  QString("The unit took the new location."), 10000);
        // North disappears because its only device left. The device now sits after RXE-2 under
        // South / 2F with its new host name. Levels are 0 for the top node, 1 for buildings, 2 for
        // floors and 3 for devices.
        QTRY_COMPARE_WITH_TIMEOUT(TreeShape(bar.GetTree()->topLevelItem(0)),
                                  QStringList({"All Devices (0)", "  South (1)", "    2F (2)",
                                               "      RXE-2 (3)", "      TXE-1b (3)"}),
                                  10000);
        // The device keeps the same node object, which was moved rather than recreated.
        QCOMPARE(bar.FindDeviceNode(dev), node);
    }

    // Names offered by other units or typed by the user go to the unit one line each: control
    // characters are dropped, everything printable arrives as it was written.
    void hostileNamesReachTheUnitOneLineEach()
    {
        UnitSimFleet fleet;
        UnitSim *unit = fleet.addUnit(UnitSetup::Type::TX, "TXE-1", "North", "1F");
        CHOIDevMgr mgr(nullptr, m_dir.filePath("usage.db"));
        QVERIFY(mgr.LoadProductConfig(WriteTestProductConfig(m_dir)));
        // The device is added by hand with the unit's own host name, MAC and IP instead of being
        // found by a search.
        CHOIDev *dev = AddTestDevice(mgr, unit->hostName(), unit->mac(), "North", "1F", false, unit->ip());
        QVERIFY(dev->UpdateFromDev());
        // UpdateFromDev starts the connection; the test waits until the device is online and the
        // unit counts exactly one login.
        QTRY_VERIFY_WITH_TIMEOUT(dev->IsOnline() && unit->loggedInCount() == 1, 10000);

        DlgDevAllocationLocation dlg(dev, &mgr, nullptr);
        dlg.findChild<QComboBox *>("cmbBuilding")->setEditText("North\r\nreboot");
        dlg.findChild<QComboBox *>("cmbFloor")->setEditText("1F; reboot `id` $(id) \"x\" 'y'");
        // The room keeps the model prefix, or the dialog refuses it as a plain room name.
        dlg.findChild<QComboBox *>("cmbRoom")->setEditText(QString::fromLatin1("TXE-R\x03\x15\x1b[2J\x7f"
                                                                               "1\x00",
                                                                               14));
        ModalWatcher watcher;
        dlg.findChild<QPushButton *>("btnOk")->click();
        QCOMPARE(watcher.boxes().size(), 0);

        // Exactly one room line must arrive, so the embedded control bytes never split the room
        // into several lines.
        QTRY_VERIFY_WITH_TIMEOUT(unit->receivedLines().filter("set dev pos room").size() == 1, 10000);
        const QStringList lines = unit->receivedLines().filter("set dev pos");
        // The carriage return and line feed are dropped from the building, leaving "Northreboot"
        // on one line. The floor's semicolon, backquotes, dollar sign and quotes arrive untouched,
        // and the room keeps only its printable characters.
        QCOMPARE(lines, QStringList({"set dev pos building Northreboot",
                                     "set dev pos floor 1F; reboot `id` $(id) \"x\" 'y'",
                                     "set dev pos room TXE-R[2J1"}));
        // No line made of "reboot" alone reached the unit, and the unit is still online
        // afterwards.
        QVERIFY(!unit->receivedLines().contains("reboot"));
        QVERIFY(unit->isOnline());
    }
};

QTEST_MAIN(TestShellAllocation)
#include "tst_shell_allocation.moc"
