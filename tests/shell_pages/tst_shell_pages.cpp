// The building, floor and room lists of every function: order, filtering, what a click
// announces, the differences of single pages, and the page base's room-device check.
#include "shelltestsupport.h"

#include "core/common/timing.h"
#include "modalwatcher.h"
#include "ui/devices/dlgdeviceroomset.h"
#include "ui/pages/dlgcontrolbuilding.h"
#include "ui/pages/dlgcontrolfloor.h"
#include "ui/pages/dlgdevicebuilding.h"
#include "ui/pages/dlgdevicefloor.h"
#include "ui/pages/dlgdeviceroom.h"
#include "ui/pages/dlgfirmwarebuilding.h"
#include "ui/pages/dlgfirmwarefloor.h"
#include "ui/pages/dlgfirmwareroom.h"
#include "ui/pages/dlgschedulebuilding.h"
#include "ui/pages/dlgschedulefloor.h"
#include "ui/pages/dlgscheduleroom.h"
#include "ui/pages/dlgsettingbuilding.h"
#include "ui/pages/dlgsettingfloor.h"
#include "ui/pages/dlgsettingroom.h"
#include "ui/reporting/dlgreportingbuilding.h"
#include "ui/reporting/dlgreportingfloor.h"
#include "ui/reporting/dlgreportingroom.h"
#include "ui/shell/dlgdevallocationlocation.h"
#include "ui/shell/dlgleftbar.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

#include <functional>

using PageFactory = std::function<DlgListBase *(CHOIDevMgr *)>;
// Registers the factory type with Qt's metatype system, so it can be a QTest data column and be
// read back with QFETCH in the data-driven tests below.
Q_DECLARE_METATYPE(PageFactory)

namespace {
// Returns a factory that builds a page of type T over the given manager with no parent; the caller
// owns the page, which the tests hold in a std::unique_ptr.
template <typename T> PageFactory Make()
{
    return [](CHOIDevMgr *mgr) -> DlgListBase * { return new T(mgr, nullptr); };
}

// Collects the texts of the page's list widget in row order, so a whole list can be checked with
// one QCOMPARE; an empty widget gives an empty list.
QStringList Entries(const DlgListBase &page)
{
    QStringList texts;
    for (int i = 0; i < page.GetListWidget()->count(); ++i)
        texts << page.GetListWidget()->item(i)->text();
    return texts;
}

// QListWidget::item gives null for a row out of range, so a test that clicks a missing row passes
// a null item.
QListWidgetItem *Entry(const DlgListBase &page, int row)
{
    return page.GetListWidget()->item(row);
}
} // namespace

// Drives the building, floor and room pages against a fleet registered in a fresh manager, with a
// left bar built over that manager to supply the tree nodes the pages take as their current item.
class TestShellPages : public QObject
{
    Q_OBJECT
private:
    // Lives as long as the test object, so every manager rebuilt here uses the same usage database
    // path and product configuration folder.
    QTemporaryDir m_dir;
    std::unique_ptr<CHOIDevMgr> m_mgr;
    // Reset before the manager wherever both are replaced, in makeFleet, cleanup and the tests
    // that build their own fleet, so the bar never outlives the manager it was built over.
    std::unique_ptr<DlgLeftBar> m_bar;

    // Buildings in registry order "block", "Annex2", "Zeta", "Annex", "alpha"; "Annex" has the
    // floors "2F", "1F", "Roof"; "Annex"/"1F" holds two rooms named "TXE-7" and "RXE-8".
    void makeFleet()
    {
        m_bar.reset();
        m_mgr.reset(new CHOIDevMgr(nullptr, m_dir.filePath("usage.db")));
        m_mgr->LoadProductConfig(WriteTestProductConfig(m_dir));
        AddTestDevice(*m_mgr, "TXE-1", "02:00:00:00:00:01", "block", "1F");
        AddTestDevice(*m_mgr, "TXE-2", "02:00:00:00:00:02", "Annex2", "1F");
        AddTestDevice(*m_mgr, "TXE-3", "02:00:00:00:00:03", "Zeta", "1F");
        // Annex's floors are registered in the order 2F, 1F, Roof, the order floorLists expects
        // the floor list to keep.
        AddTestDevice(*m_mgr, "TXE-4", "02:00:00:00:00:04", "Annex", "2F");
        // Two devices named "TXE-7" with different MACs make two rooms of one name on Annex/1F,
        // used to check that entries with equal text still lead to different devices.
        AddTestDevice(*m_mgr, "TXE-7", "02:00:00:00:00:07", "Annex", "1F");
        AddTestDevice(*m_mgr, "TXE-7", "02:00:00:00:00:17", "Annex", "1F");
        AddTestDevice(*m_mgr, "RXE-8", "02:00:00:00:00:08", "Annex", "1F");
        AddTestDevice(*m_mgr, "TXE-9", "02:00:00:00:00:09", "Annex", "Roof");
        AddTestDevice(*m_mgr, "TXE-5", "02:00:00:00:00:05", "alpha", "1F");
        // Built over the complete fleet; node() looks up paths in this bar's tree.
        m_bar.reset(new DlgLeftBar(m_mgr.get(), nullptr));
    }

    // Walks the tree from the top item one path part at a time, matching column-0 text exactly:
    // node("Annex/1F") finds the child "Annex", then its child "1F". A part with no match gives
    // null for the whole path, and an empty path gives the top item itself.
    QTreeWidgetItem *node(const QString &path) const
    {
        QTreeWidgetItem *item = m_bar->GetTopItem();
        for (const QString &part : path.split('/', Qt::SkipEmptyParts)) {
            QTreeWidgetItem *next = nullptr;
            // The !next check stops at the first matching child, so with equal texts the first
            // wins; the item check keeps a null left by an earlier part from being dereferenced.
            for (int i = 0; item && i < item->childCount() && !next; ++i)
                next = item->child(i)->text(0) == part ? item->child(i) : nullptr;
            item = next;
        }
        return item;
    }

private slots:
    // Lets QSignalSpy store QTreeWidgetItem pointer arguments, which the tests read back with
    // value<QTreeWidgetItem *>().
    void initTestCase()
    {
        qRegisterMetaType<QTreeWidgetItem *>();
        // Both online timings become 24 × 3600 × 1000 = 86,400,000 ms, one day, far longer than
        // any test here runs.
        Timing::instance().onlineFirstRunMs = 24 * 3600 * 1000;
        Timing::instance().onlineCheckMs = 24 * 3600 * 1000;
    }

    // Leaves no bar or manager behind, so each test starts from nothing and builds its own fleet.
    void cleanup()
    {
        m_bar.reset();
        m_mgr.reset();
    }

    void buildingLists_data()
    {
        QTest::addColumn<PageFactory>("make");
        QTest::newRow("DlgDeviceBuilding") << Make<DlgDeviceBuilding>();
        QTest::newRow("DlgControlBuilding") << Make<DlgControlBuilding>();
        QTest::newRow("DlgScheduleBuilding") << Make<DlgScheduleBuilding>();
        QTest::newRow("DlgReportingBuilding") << Make<DlgReportingBuilding>();
        QTest::newRow("DlgFirmwareBuilding") << Make<DlgFirmwareBuilding>();
        QTest::newRow("DlgSettingBuilding") << Make<DlgSettingBuilding>();
    }

    void buildingLists()
    {
        QFETCH(PageFactory, make);
        makeFleet();
        std::unique_ptr<DlgListBase> page(make(m_mgr.get()));
        QCOMPARE(page->windowTitle(), QString("Dialog"));
        QCOMPARE(page->GetListWidget()->objectName(), QString("listBuilding"));

        // An empty filter loads every building, sorted by name ignoring case, not in registry
        // order ("block", "Annex2", "Zeta", "Annex", "alpha").
        emit page->sig_onLoadData(QString());
        QCOMPARE(Entries(*page), QStringList({"alpha", "Annex", "Annex2", "block", "Zeta"}));
        QCOMPARE(Entry(*page, 0)->sizeHint().height(), 40);
        QCOMPARE(Entry(*page, 0)->textAlignment(), int(Qt::AlignCenter));
        QVERIFY(page->GetListWidget()->styleSheet().contains("border:1px solid gray"));

        // Search keeps names containing the text, ignoring case: "ANNEX" keeps "Annex" and
        // "Annex2", and an empty search brings all five back.
        emit page->sig_onSearchData("ANNEX");
        QCOMPARE(Entries(*page), QStringList({"Annex", "Annex2"}));
        emit page->sig_onSearchData("nothing");
        QCOMPARE(Entries(*page), QStringList());
        emit page->sig_onSearchData(QString());
        QCOMPARE(Entries(*page).size(), 5);

        // Without a node the entry is announced by text; with one, by the matching child.
        QSignalSpy byText(page.get(), &DlgListBase::sig_onListCtrlClickGetText);
        QSignalSpy byNode(page.get(), &DlgListBase::sig_onListCtrlClickEvent);
        // Row 2 is "Annex2"; with no current item set, the click goes out through the text signal
        // only.
        emit page->GetListWidget()->itemClicked(Entry(*page, 2));
        QCOMPARE(byText.size(), 1);
        QCOMPARE(byText.first().first().toString(), QString("Annex2"));
        // With the top item current, the click on row 1, "Annex", announces that building's node,
        // and the text signal stays at one emission.
        page->SetCurrentItem(m_bar->GetTopItem());
        emit page->GetListWidget()->itemClicked(Entry(*page, 1));
        QCOMPARE(byNode.size(), 1);
        QCOMPARE(byNode.first().first().value<QTreeWidgetItem *>(), node("Annex"));
        QCOMPARE(byText.size(), 1);
    }

    void buildingEntryWorksAfterUngroupedWasChosen()
    {
        // "Ungrouped" chosen while a building list shows keeps the list with that node; a
        // building entry still leads to its building (by name), not to a device named alike.
        m_bar.reset();
        m_mgr.reset(new CHOIDevMgr(nullptr, m_dir.filePath("usage.db")));
        m_mgr->LoadProductConfig(WriteTestProductConfig(m_dir));
        AddTestDevice(*m_mgr, "TXE-1", "02:00:00:00:00:01", "North", "1F");
        // A device named like the building and with no building or floor lands under "Ungrouped",
        // so a lookup by name could hit either.
        AddTestDevice(*m_mgr, "North", "02:00:00:00:00:02", "", "");
        m_bar.reset(new DlgLeftBar(m_mgr.get(), nullptr));
        QTreeWidgetItem *ungrouped = node("Ungrouped");
        QVERIFY(ungrouped && ungrouped->childCount() == 1);

        DlgDeviceBuilding page(m_mgr.get(), nullptr);
        // With the Ungrouped node current, the building list still shows the building "North", and
        // its click must go out by text rather than as the device node of the same name.
        page.SetCurrentItem(ungrouped);
        emit page.sig_onLoadData(QString());
        QCOMPARE(Entries(page), QStringList({"North"}));
        QSignalSpy byText(&page, &DlgListBase::sig_onListCtrlClickGetText);
        QSignalSpy byNode(&page, &DlgListBase::sig_onListCtrlClickEvent);
        emit page.GetListWidget()->itemClicked(Entry(page, 0));
        QCOMPARE(byNode.size(), 0);
        QCOMPARE(byText.size(), 1);
        QCOMPARE(byText.first().first().toString(), QString("North"));
    }

    void floorLists_data()
    {
        QTest::addColumn<PageFactory>("make");
        // searchFilters is false only for the reporting floor list, whose search leaves the list
        // as last loaded; textWithoutNode is true only for the control floor list.
        QTest::addColumn<bool>("searchFilters");
        QTest::addColumn<bool>("textWithoutNode");
        QTest::newRow("DlgDeviceFloor") << Make<DlgDeviceFloor>() << true << false;
        QTest::newRow("DlgControlFloor") << Make<DlgControlFloor>() << true << true;
        QTest::newRow("DlgScheduleFloor") << Make<DlgScheduleFloor>() << true << false;
        QTest::newRow("DlgReportingFloor") << Make<DlgReportingFloor>() << false << false;
        QTest::newRow("DlgFirmwareFloor") << Make<DlgFirmwareFloor>() << true << false;
        QTest::newRow("DlgSettingFloor") << Make<DlgSettingFloor>() << true << false;
    }

    void floorLists()
    {
        QFETCH(PageFactory, make);
        QFETCH(bool, searchFilters);
        QFETCH(bool, textWithoutNode);
        makeFleet();
        std::unique_ptr<DlgListBase> page(make(m_mgr.get()));
        QCOMPARE(page->GetListWidget()->objectName(), QString("listFloor"));

        page->SetCurrentItem(node("Annex"));
        emit page->sig_onLoadData(QString());
        QCOMPARE(Entries(*page), QStringList({"2F", "1F", "Roof"})); // tree order
        // A load filter also matches part of the name ignoring case: "f" keeps all three floors,
        // "1f" only "1F".
        emit page->sig_onLoadData("f");
        QCOMPARE(Entries(*page), QStringList({"2F", "1F", "Roof"}));
        emit page->sig_onLoadData("1f");
        QCOMPARE(Entries(*page), QStringList({"1F"}));
        emit page->sig_onSearchData("roo");
        // Search starts from the list loaded with "1f": pages that filter on search show "Roof",
        // the reporting page keeps {"1F"}.
        QCOMPARE(Entries(*page), searchFilters ? QStringList({"Roof"}) : QStringList({"1F"}));

        emit page->sig_onLoadData(QString());
        QSignalSpy byNode(page.get(), &DlgListBase::sig_onListCtrlClickEvent);
        // After an unfiltered reload row 2 is "Roof", so the click must announce the Annex/Roof
        // node.
        emit page->GetListWidget()->itemClicked(Entry(*page, 2));
        QCOMPARE(byNode.size(), 1);
        QCOMPARE(byNode.first().first().value<QTreeWidgetItem *>(), node("Annex/Roof"));

        // Without a node the list keeps its entries; a click announces the text only on
        // the control function's floor list.
        QSignalSpy byText(page.get(), &DlgListBase::sig_onListCtrlClickGetText);
        // Clearing the current item does not empty the list on reload, and a click then sends no
        // node: byNode stays at the one earlier emission.
        page->SetCurrentItem(nullptr);
        emit page->sig_onLoadData(QString());
        QCOMPARE(Entries(*page).size(), 3);
        emit page->GetListWidget()->itemClicked(Entry(*page, 0));
        QCOMPARE(byNode.size(), 1);
        QCOMPARE(byText.size(), textWithoutNode ? 1 : 0);

        // A node that is not a building shows nothing.
        page->SetCurrentItem(node("Annex/1F"));
        emit page->sig_onLoadData(QString());
        QCOMPARE(Entries(*page), QStringList());
    }

    void roomLists_data()
    {
        QTest::addColumn<PageFactory>("make");
        // true only for the reporting room page, whose click emits the node signal twice; that
        // argument is not checked.
        QTest::addColumn<bool>("byText");
        QTest::newRow("DlgDeviceRoom") << Make<DlgDeviceRoom>() << false;
        QTest::newRow("DlgScheduleRoom") << Make<DlgScheduleRoom>() << false;
        QTest::newRow("DlgReportingRoom") << Make<DlgReportingRoom>() << true;
        QTest::newRow("DlgFirmwareRoom") << Make<DlgFirmwareRoom>() << false;
        QTest::newRow("DlgSettingRoom") << Make<DlgSettingRoom>() << false;
    }

    void roomLists()
    {
        QFETCH(PageFactory, make);
        QFETCH(bool, byText);
        makeFleet();
        std::unique_ptr<DlgListBase> page(make(m_mgr.get()));
        QCOMPARE(page->GetListWidget()->objectName(), QString("listRoom"));
        QTreeWidgetItem *floor = node("Annex/1F");

        page->SetCurrentItem(floor);
        emit page->sig_onLoadData(QString());
        // Rooms appear in tree order, the duplicate name kept twice.
        QCOMPARE(Entries(*page), QStringList({"TXE-7", "TXE-7", "RXE-8"}));
        emit page->sig_onSearchData("rxe");
        QCOMPARE(Entries(*page), QStringList({"RXE-8"}));
        emit page->sig_onSearchData(QString());

        // Two rooms with one name: each entry opens its own device.
        QSignalSpy clicks(page.get(), &DlgListBase::sig_onListCtrlClickEvent);
        // Rows 0 and 1 both read "TXE-7"; each must announce the floor child at its own row, which
        // the text alone cannot tell apart.
        for (int row : {0, 1}) {
            clicks.clear();
            emit page->GetListWidget()->itemClicked(Entry(*page, row));
            if (byText) {
                QCOMPARE(clicks.size(), 2);
            } else {
                QCOMPARE(clicks.size(), 1);
                QCOMPARE(clicks.first().first().value<QTreeWidgetItem *>(), floor->child(row));
            }
        }

        // A building node is not a floor, so the room list is empty.
        page->SetCurrentItem(node("Annex"));
        emit page->sig_onLoadData(QString());
        QCOMPARE(Entries(*page), QStringList());
    }

    void roomsWithoutMacAreTheirOwn()
    {
        // Units not yet known by MAC: each entry opens its own device, and one unit's news
        // does not reach the page of another.
        m_bar.reset();
        m_mgr.reset(new CHOIDevMgr(nullptr, m_dir.filePath("usage.db")));
        m_mgr->LoadProductConfig(WriteTestProductConfig(m_dir));
        CHOIDev *first = AddTestDevice(*m_mgr, "TXE-5", "", "West", "1F", false, "127.0.9.1");
        CHOIDev *second = AddTestDevice(*m_mgr, "TXE-6", "", "West", "1F", false, "127.0.9.2");
        m_bar.reset(new DlgLeftBar(m_mgr.get(), nullptr));
        QTreeWidgetItem *floor = node("West/1F");

        DlgDeviceRoom list(m_mgr.get(), nullptr);
        list.SetCurrentItem(floor);
        emit list.sig_onLoadData(QString());
        QSignalSpy clicks(&list, &DlgListBase::sig_onListCtrlClickEvent);
        // Row 1 must open the second floor child, not the first unit, even though neither has a
        // MAC.
        emit list.GetListWidget()->itemClicked(Entry(list, 1));
        QCOMPARE(clicks.size(), 1);
        QCOMPARE(clicks.first().first().value<QTreeWidgetItem *>(), floor->child(1));

        DlgDeviceRoomSet page(m_mgr.get(), nullptr);
        auto *display = page.findChild<QLabel *>("labDisplay");
        QVERIFY(display);
        for (CHOIDev *dev : {second, first}) { // both seen, so both stay connected
            page.SetCurrentItem(m_bar->FindDeviceNode(dev));
            emit page.sig_onLoadData(QString());
        }
        // After the loop first is the current device, so its alias event sets the label; the event
        // from second, loaded earlier, must leave the label unchanged.
        emit first->OnNotifyUIEvent(first, "dev uartalias", "Projector A");
        QCOMPARE(display->text(), QString("Projector A"));
        emit second->OnNotifyUIEvent(second, "dev uartalias", "Screen B");
        QCOMPARE(display->text(), QString("Projector A"));
    }

    void roomEntryOfADeletedDeviceOpensNothing()
    {
        makeFleet();
        DlgDeviceRoom page(m_mgr.get(), nullptr);
        page.SetCurrentItem(node("Annex/1F"));
        emit page.sig_onLoadData(QString());
        // "02:00:00:00:00:08" is RXE-8, row 2 of the Annex/1F list loaded above.
        CHOIDev *dev = m_mgr->FindDeviceByMac("02:00:00:00:00:08");
        QVERIFY(m_mgr->RemoveDevice(dev));
        // QTRY_VERIFY keeps processing events until the tree drops the node, so the removal need
        // not show at once.
        QTRY_VERIFY(!m_bar->FindDeviceNode(dev)); // the tree let go too
        QSignalSpy clicks(&page, &DlgListBase::sig_onListCtrlClickEvent);
        // The page was not reloaded, so row 2 still shows the removed device, yet the click must
        // announce nothing.
        emit page.GetListWidget()->itemClicked(Entry(page, 2));
        QCOMPARE(clicks.size(), 0);
    }

    void destroyedNodeIsForgotten()
    {
        makeFleet();
        DlgDeviceFloor page(m_mgr.get(), nullptr);
        page.SetCurrentItem(node("Zeta"));
        // TXE-3 is Zeta's only device, so removing it takes the Zeta node away, and the page must
        // then report null instead of the destroyed node.
        QVERIFY(m_mgr->RemoveDevice(m_mgr->FindDeviceByMac("02:00:00:00:00:03")));
        QTRY_VERIFY(!node("Zeta"));
        QCOMPARE(page.GetCurrentItem(), nullptr);
    }

    void currentRoomDevice()
    {
        makeFleet();
        DlgDeviceRoom page(m_mgr.get(), nullptr);
        ModalWatcher watcher;
        // Set true first, so the checks show the call itself clears it.
        bool online = true;

        // With no current item the call returns null, shows a "Critical" box and sets online to
        // false.
        QCOMPARE(page.GetCurrentRoomDevice(online), nullptr);
        QCOMPARE(watcher.last().title, QString("Critical"));
        QCOMPARE(watcher.last().text, QString("Please select a room device."));
        QVERIFY(!online);

        page.SetCurrentItem(node("Annex/1F"));
        // A floor node is not a room, so null again, with a second box.
        QCOMPARE(page.GetCurrentRoomDevice(online), nullptr);
        QCOMPARE(watcher.boxes().size(), 2);

        QTreeWidgetItem *room = node("Annex/1F")->child(2);
        CHOIDev *dev = LocationNode::Device(room);
        page.SetCurrentItem(room);
        // A room node gives its device; while it is offline online stays false and a third box
        // says so.
        QCOMPARE(page.GetCurrentRoomDevice(online), dev);
        QVERIFY(!online);
        QCOMPARE(watcher.last().text, QString("The device is not online."));

        dev->slotOnDevConnect();
        // Once connected the same device comes back with online true, and the box count stays at
        // three.
        QCOMPARE(page.GetCurrentRoomDevice(online), dev);
        QVERIFY(online);
        QCOMPARE(watcher.boxes().size(), 3);
    }

    // Pictures of the tree and a list page for a look by eye; written where
    // ORVIX_SHOT_DIR points, skipped otherwise.
    void screenshots()
    {
        const QString dir = qEnvironmentVariable("ORVIX_SHOT_DIR");
        if (dir.isEmpty())
            QSKIP("ORVIX_SHOT_DIR not set");
        makeFleet();
        // A device with no name, building or floor, so the pictures include an entry without text.
        AddTestDevice(*m_mgr, "", "02:00:00:00:00:99", "", "");
        // Connects the first "TXE-7", so the tree picture shows an online device beside offline
        // ones.
        m_mgr->FindDeviceByMac("02:00:00:00:00:07")->slotOnDevConnect();
        // Rebuilt so the tree includes the device added above.
        m_bar.reset(new DlgLeftBar(m_mgr.get(), nullptr));
        m_bar->resize(260, 520);
        m_bar->show();
        QVERIFY(m_bar->grab().save(dir + "/tree.png"));
        // Types "XE-" into the bar's search field and presses find, for a picture of the tree
        // after a search.
        m_bar->findChild<QLineEdit *>("editDevRoom")->setText("XE-");
        m_bar->findChild<QPushButton *>("btnFind")->click();
        QVERIFY(m_bar->grab().save(dir + "/tree_find.png"));
        DlgDeviceBuilding page(m_mgr.get(), nullptr);
        page.resize(640, 420);
        emit page.sig_onLoadData(QString());
        page.show();
        QVERIFY(page.grab().save(dir + "/buildings.png"));

        DlgDeviceRoomSet roomSet(m_mgr.get(), nullptr);
        roomSet.resize(640, 420);
        roomSet.SetCurrentItem(node("Annex/1F")->child(0));
        emit roomSet.sig_onLoadData(QString());
        roomSet.show();
        QVERIFY(roomSet.grab().save(dir + "/roomset.png"));

        // Opens the allocation dialog for the first room device of Annex/1F.
        DlgDevAllocationLocation alloc(LocationNode::Device(node("Annex/1F")->child(0)), m_mgr.get(),
                                       nullptr);
        alloc.show();
        QVERIFY(alloc.grab().save(dir + "/allocation.png"));
    }
};

// QTEST_MAIN creates the application object that the widgets built in these tests need.
QTEST_MAIN(TestShellPages)
#include "tst_shell_pages.moc"
