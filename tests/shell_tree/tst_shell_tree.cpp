// The location tree: its shape from the registry, live changes reported by the units,
// find, the context menu, delete and clean.
#include "shelltestsupport.h"

#include "core/common/timing.h"
#include "modalwatcher.h"
#include "ui/pages/locationnoderef.h"
#include "ui/shell/dlgdevallocationlocation.h"
#include "ui/shell/dlgleftbar.h"

#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

#include <cmath>

using namespace LocationNode;

namespace {
// Expected foreground colours of device nodes: kOnline for a connected device and kOffline
// otherwise.
const QColor kOnline(QStringLiteral("#35A800"));
const QColor kOffline(QStringLiteral("#F08080"));

// Feeds a position value to the device as if the unit had announced it and the read had succeeded;
// the name is the parameter, for example "dev pos floor".
void ReportPosition(CHOIDev *dev, const QByteArray &name, const QByteArray &value)
{
    dev->slotOnReadNotifyParam(name, value, E_CR_SUCCEED);
}
} // namespace

namespace {
// Relative luminance of an sRGB colour. Each channel in 0..1 is linearised: at most 0.03928 is
// divided by 12.92, and anything higher is offset, scaled and raised to 2.4. The channels are then
// weighted 0.2126, 0.7152 and 0.0722. White gives 1 and black gives 0.
double Luminance(const QColor &c)
{
    const auto lin = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * lin(c.redF()) + 0.7152 * lin(c.greenF()) + 0.0722 * lin(c.blueF());
}

// Contrast ratio of two colours: the lighter luminance plus 0.05 over the darker plus 0.05,
// whatever the argument order. It runs from 1 for equal colours to 21 for white on black (1.05 /
// 0.05).
double Contrast(const QColor &a, const QColor &b)
{
    const double la = Luminance(a), lb = Luminance(b);
    return (qMax(la, lb) + 0.05) / (qMin(la, lb) + 0.05);
}
} // namespace

class TestShellTree : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir m_dir;
    // Held in a member so cleanup can destroy it after every test, including a failed one. m_dir
    // lives for the whole run, so every manager uses the same usage.db path.
    std::unique_ptr<CHOIDevMgr> m_mgr;

    // Destroys any previous manager before creating the new one, then loads the test product
    // configuration so host names can be matched to products.
    CHOIDevMgr &freshRegistry()
    {
        m_mgr.reset(new CHOIDevMgr(nullptr, m_dir.filePath("usage.db")));
        m_mgr->LoadProductConfig(WriteTestProductConfig(m_dir));
        return *m_mgr;
    }

private slots:
    void initTestCase()
    {
        // Registered so QSignalSpy can store signals that carry tree nodes.
        qRegisterMetaType<QTreeWidgetItem *>();
        // The online timers are set to a day (86,400,000 ms), far beyond any test here, and
        // positions fold after 10 ms.
        Timing::instance().onlineFirstRunMs = 24 * 3600 * 1000;
        Timing::instance().onlineCheckMs = 24 * 3600 * 1000;
        Timing::instance().positionFoldMs = 10;
    }

    // Runs after every test function and every data row, so each one starts without a manager.
    void cleanup() { m_mgr.reset(); }

    void treeFromRegistry()
    {
        CHOIDevMgr &mgr = freshRegistry();
        // The only device added as online, and it has a fixed IP so its tooltip can be checked.
        CHOIDev *online = AddTestDevice(mgr, "TXE-101", "02:00:00:00:00:01", "North", "1F", true, "10.9.0.1");
        AddTestDevice(mgr, "RXE-102", "02:00:00:00:00:02", "North", "1F");
        AddTestDevice(mgr, "TXE-201", "02:00:00:00:00:03", "North", "2F");
        AddTestDevice(mgr, "TXE-301", "02:00:00:00:00:04", "annex", "G");
        AddTestDevice(mgr, "TXE-401", "02:00:00:00:00:05", "North", ""); // no floor
        AddTestDevice(mgr, "", "02:00:00:00:00:06", "South", "1F");      // no host name
        DlgLeftBar bar(&mgr, nullptr);
        QTreeWidget *tree = bar.GetTree();

        QCOMPARE(tree->topLevelItemCount(), 1);
        // A device without a floor or without a host name goes under Ungrouped (level 255) even
        // when it has a building, and a nameless device is shown by its MAC. South's only device
        // is nameless, so South gets no node.
        QCOMPARE(TreeShape(tree->topLevelItem(0)),
                 QStringList({"All Devices (0)", "  North (1)", "    1F (2)", "      TXE-101 (3)",
                              "      RXE-102 (3)", "    2F (2)", "      TXE-201 (3)", "  annex (1)",
                              "    G (2)", "      TXE-301 (3)", "  Ungrouped (255)", "    TXE-401 (3)",
                              "    02:00:00:00:00:06 (3)"}));
        QVERIFY(tree->isHeaderHidden());

        QTreeWidgetItem *node = FindNode(tree, "TXE-101");
        // Device() yields the device for a device node and nothing for a building node, as the
        // check below shows.
        QCOMPARE(Device(node), online);
        QCOMPARE(node->foreground(0).color(), kOnline);
        QCOMPARE(node->toolTip(0), QString("MAC:02:00:00:00:00:01 IP: 10.9.0.1"));
        QCOMPARE(FindNode(tree, "RXE-102")->foreground(0).color(), kOffline);
        QVERIFY(!Device(FindNode(tree, "North")));
        // The first building starts expanded.
        QVERIFY(tree->topLevelItem(0)->child(0)->isExpanded());
    }

    void unitReportsNewPosition_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("building");
        QTest::addColumn<QString>("floor");
        QTest::addColumn<QStringList>("shape");
        QTest::addColumn<QString>("removed"); // a node that must be gone for whoever held it

        // Each row moves one device by reporting a building and a floor. "removed" is the
        // slash-separated path from the top node to a node the move empties; for example, TXE-2
        // leaving 2F empties "North/2F".
        QTest::newRow("floor within the building")
            << "TXE-2"
            << "North"
            << "1F"
            << QStringList({"All Devices (0)", "  North (1)", "    1F (2)", "      TXE-1 (3)",
                            "      TXE-2 (3)", "  South (1)", "    1F (2)", "      TXE-3 (3)",
                            "  Ungrouped (255)", "    TXE-4 (3)"})
            << "North/2F";
        QTest::newRow("last device leaves its building")
            << "TXE-3"
            << "North"
            << "3F"
            << QStringList({"All Devices (0)", "  North (1)", "    1F (2)", "      TXE-1 (3)", "    2F (2)",
                            "      TXE-2 (3)", "    3F (2)", "      TXE-3 (3)", "  Ungrouped (255)",
                            "    TXE-4 (3)"})
            << "South";
        // New floors are appended after a building's existing floors, and an emptied building,
        // floor or Ungrouped node is pruned.
        QTest::newRow("ungrouped device gets a floor")
            << "TXE-4"
            << "North"
            << "5F"
            << QStringList({"All Devices (0)", "  North (1)", "    1F (2)", "      TXE-1 (3)", "    2F (2)",
                            "      TXE-2 (3)", "    5F (2)", "      TXE-4 (3)", "  South (1)", "    1F (2)",
                            "      TXE-3 (3)"})
            << "Ungrouped";
        // A device that loses its floor goes to the end of Ungrouped.
        QTest::newRow("located device loses its floor")
            << "TXE-1"
            << "North"
            << ""
            << QStringList({"All Devices (0)", "  North (1)", "    2F (2)", "      TXE-2 (3)", "  South (1)",
                            "    1F (2)", "      TXE-3 (3)", "  Ungrouped (255)", "    TXE-4 (3)",
                            "    TXE-1 (3)"})
            << "North/1F";
    }

    void unitReportsNewPosition()
    {
        QFETCH(QString, host);
        QFETCH(QString, building);
        QFETCH(QString, floor);
        QFETCH(QStringList, shape);
        QFETCH(QString, removed);

        CHOIDevMgr &mgr = freshRegistry();
        AddTestDevice(mgr, "TXE-1", "02:00:00:00:00:01", "North", "1F");
        AddTestDevice(mgr, "TXE-2", "02:00:00:00:00:02", "North", "2F");
        AddTestDevice(mgr, "TXE-3", "02:00:00:00:00:03", "South", "1F");
        AddTestDevice(mgr, "TXE-4", "02:00:00:00:00:04", "North", "");
        DlgLeftBar bar(&mgr, nullptr);
        QTreeWidget *tree = bar.GetTree();

        // Walks the path one name at a time from the top node. A missing part leaves removedNode
        // null, and the QVERIFY below fails.
        QTreeWidgetItem *removedNode = tree->topLevelItem(0);
        for (const QString &part : removed.split('/')) {
            QTreeWidgetItem *next = nullptr;
            for (int i = 0; i < removedNode->childCount() && !next; ++i)
                next = removedNode->child(i)->text(0) == part ? removedNode->child(i) : nullptr;
            removedNode = next;
        }
        QVERIFY(removedNode);
        // The reference is taken on the node before the move, as a page showing that node would
        // hold it.
        const LocationNodeRef held(removedNode);
        QCOMPARE(held.Item(), removedNode);

        // Each host name ends in its position in the registry, so "TXE-3" maps to index 2; the
        // device is then looked up again by its MAC.
        CHOIDev *dev = mgr.FindDeviceByMac(mgr.GetDevices().at(host.right(1).toInt() - 1)->GetMac());
        QTreeWidgetItem *node = bar.FindDeviceNode(dev);
        QVERIFY(node);
        // Building and floor arrive as two separate reports, building first. The tree is compared
        // with QTRY because it may settle after both reports.
        ReportPosition(dev, "dev pos building", building.toUtf8());
        ReportPosition(dev, "dev pos floor", floor.toUtf8());
        QTRY_COMPARE(TreeShape(tree->topLevelItem(0)), shape);
        // The node moved with its device: whoever shows it keeps a valid node.
        QCOMPARE(bar.FindDeviceNode(dev), node);
        // The emptied node was deleted, and the reference now gives null rather than the old
        // pointer.
        QCOMPARE(held.Item(), static_cast<QTreeWidgetItem *>(nullptr));
    }

    void liveAddAndStateChange()
    {
        CHOIDevMgr &mgr = freshRegistry();
        AddTestDevice(mgr, "TXE-1", "02:00:00:00:00:01", "North", "1F");
        DlgLeftBar bar(&mgr, nullptr);
        QTreeWidget *tree = bar.GetTree();
        // Counts the bar's requests to reload the building page.
        QSignalSpy reloads(&bar, &DlgLeftBar::sig_onLeftBarLoadBuildingUIEvent);

        CHOIDev *added = AddTestDevice(mgr, "RXE-9", "02:00:00:00:00:09", "West", "3F");
        // One reload per announcement of an added device.
        emit mgr.OnDeviceNotify(added, E_DN_ADDED);
        QCOMPARE(reloads.size(), 1);
        emit mgr.OnDetectNewDevice(added, E_DN_ADDED); // announced twice: still one node
        CHOIDev *nameless = AddTestDevice(mgr, "", "02:00:00:00:00:0A", "", "");
        emit mgr.OnDeviceNotify(nameless, E_DN_ADDED);
        // This is a real building that happens to share the group's name; it gets its own level-1
        // node beside the level-255 group.
        CHOIDev *oddName = AddTestDevice(mgr, "TXE-11", "02:00:00:00:00:0B", "Ungrouped", "1F");
        emit mgr.OnDeviceNotify(oddName, E_DN_ADDED); // a building that happens to be called so
        // New nodes appear in announcement order, and the nameless device goes to Ungrouped under
        // its MAC.
        QCOMPARE(
            TreeShape(tree->topLevelItem(0)),
            QStringList({"All Devices (0)", "  North (1)", "    1F (2)", "      TXE-1 (3)", "  West (1)",
                         "    3F (2)", "      RXE-9 (3)", "  Ungrouped (255)", "    02:00:00:00:00:0A (3)",
                         "  Ungrouped (1)", "    1F (2)", "      TXE-11 (3)"}));

        QTreeWidgetItem *node = bar.FindDeviceNode(added);
        QCOMPARE(node->foreground(0).color(), kOffline);
        // Colours follow connect and disconnect immediately, so no QTRY is needed.
        added->slotOnDevConnect();
        QCOMPARE(node->foreground(0).color(), kOnline);
        added->slotOnDevDisconnect();
        QCOMPARE(node->foreground(0).color(), kOffline);
        // The changed IP shows in the tooltip once the registry reports a state change for the
        // device.
        added->SetIpAddr("10.2.3.4");
        emit mgr.OnDeviceNotify(added, E_DN_STATE_CHANGED);
        QCOMPARE(node->toolTip(0), QString("MAC:02:00:00:00:00:09 IP: 10.2.3.4"));
    }

    void devicesWithoutMacAreEachTheirOwn()
    {
        // Units not yet known by MAC are listed each by the registry; each keeps its own node
        // and moves only when it reports a position itself.
        CHOIDevMgr &mgr = freshRegistry();
        CHOIDev *first = AddTestDevice(mgr, "TXE-5", "", "", "");
        CHOIDev *second = AddTestDevice(mgr, "TXE-6", "", "", "");
        DlgLeftBar bar(&mgr, nullptr);
        QTreeWidget *tree = bar.GetTree();
        QCOMPARE(TreeShape(tree->topLevelItem(0)),
                 QStringList({"All Devices (0)", "  Ungrouped (255)", "    TXE-5 (3)", "    TXE-6 (3)"}));

        // Only the second device reports a position.
        ReportPosition(second, "dev pos building", "North");
        ReportPosition(second, "dev pos floor", "1F");
        QTRY_COMPARE(TreeShape(tree->topLevelItem(0)),
                     QStringList({"All Devices (0)", "  Ungrouped (255)", "    TXE-5 (3)", "  North (1)",
                                  "    1F (2)", "      TXE-6 (3)"}));
        // Each node still maps to its own device although both devices have an empty MAC.
        QCOMPARE(Device(bar.FindDeviceNode(first)), first);
        QCOMPARE(Device(bar.FindDeviceNode(second)), second);
    }

    void deviceLeavingTheRegistryTakesItsNode()
    {
        CHOIDevMgr &mgr = freshRegistry();
        AddTestDevice(mgr, "TXE-1", "02:00:00:00:00:01", "North", "1F");
        CHOIDev *gone = AddTestDevice(mgr, "TXE-2", "02:00:00:00:00:02", "South", "1F");
        DlgLeftBar bar(&mgr, nullptr);
        // The tree is checked with QTRY; South goes with its only device, while North and TXE-1
        // stay.
        QVERIFY(mgr.RemoveDevice(gone));
        QTRY_VERIFY(!FindNode(bar.GetTree(), "South"));
        QVERIFY(!FindNode(bar.GetTree(), "TXE-2"));
        QVERIFY(FindNode(bar.GetTree(), "TXE-1"));
    }

    // Find ignores case, leaves the tree as open as it was (opening the way to every match),
    // marks matches bold on a pale background that keeps the online and offline colours
    // readable, and says "no match" when nothing matched.
    void findRules_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("matches");
        // Matching is by substring, so "TXE-10" hits TXE-101 and TXE-102 but not RXE-500.
        QTest::newRow("same case") << "TXE-10" << QStringList({"TXE-101", "TXE-102"});
        QTest::newRow("other case") << "txe-10" << QStringList({"TXE-101", "TXE-102"});
        // Only the building node matches; the nodes below it are not marked.
        QTest::newRow("building") << "nORTH" << QStringList({"North"});
        QTest::newRow("nothing") << "zzz" << QStringList();
        // An empty text marks nothing and shows no "no match".
        QTest::newRow("empty") << "" << QStringList();
    }

    void findRules()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, matches);
        CHOIDevMgr &mgr = freshRegistry();
        AddTestDevice(mgr, "TXE-101", "02:00:00:00:00:01", "North", "1F", true);
        AddTestDevice(mgr, "TXE-102", "02:00:00:00:00:02", "North", "2F");
        AddTestDevice(mgr, "RXE-500", "02:00:00:00:00:03", "South", "1F");
        DlgLeftBar bar(&mgr, nullptr);
        // Shown so the result label's visibility can be tested.
        bar.show();
        QTreeWidget *tree = bar.GetTree();
        auto *edit = bar.findChild<QLineEdit *>("editDevRoom");
        auto *find = bar.findChild<QPushButton *>("btnFind");
        auto *result = bar.findChild<QLabel *>("labFindResult");
        QVERIFY(edit && find && result);
        // The unmarked background, taken before any find.
        const QBrush defaultBrush = tree->topLevelItem(0)->background(0);
        FindNode(tree, "North")->setExpanded(false); // the user folded North; South stays open

        edit->setText(text);
        find->click();
        // Every node is checked: it is bold exactly when it matches, and its background is
        // unchanged otherwise.
        for (QTreeWidgetItemIterator it(tree); *it; ++it) {
            QTreeWidgetItem *node = *it;
            const bool match = matches.contains(node->text(0));
            QCOMPARE(node->font(0).bold(), match);
            if (!match) {
                QCOMPARE(node->background(0), defaultBrush);
                continue;
            }
            const QColor back = node->background(0).color();
            QVERIFY(back != defaultBrush.color());
            // Online "#35A800" and offline "#F08080" text stays at least as readable as the
            // old solid green made it (2.3:1), and markedly more for online units.
            QVERIFY2(Contrast(back, QColor("#35A800")) > 2.7, qPrintable(back.name()));
            QVERIFY2(Contrast(back, QColor("#F08080")) > 2.3, qPrintable(back.name()));
            // Every ancestor of a match is open, including the North that was folded.
            for (QTreeWidgetItem *up = node->parent(); up; up = up->parent())
                QVERIFY(up->isExpanded());
        }
        QVERIFY(FindNode(tree, "South")->isExpanded()); // never folded by a find
        // The label appears only for a non-empty text with no match.
        QCOMPARE(result->isVisible(), !text.isEmpty() && matches.isEmpty());
        if (result->isVisible())
            QCOMPARE(result->text(), QString("no match"));
    }

    void leavingTheFindFieldUnchangedKeepsTheTree()
    {
        CHOIDevMgr &mgr = freshRegistry();
        AddTestDevice(mgr, "TXE-101", "02:00:00:00:00:01", "North", "1F");
        AddTestDevice(mgr, "RXE-500", "02:00:00:00:00:03", "South", "1F");
        DlgLeftBar bar(&mgr, nullptr);
        QTreeWidget *tree = bar.GetTree();
        auto *edit = bar.findChild<QLineEdit *>("editDevRoom");
        QVERIFY(edit);

        // Focus leaving the empty field (the user clicks into the tree) leaves it unfolded.
        emit edit->editingFinished();
        QVERIFY(FindNode(tree, "South")->isExpanded());

        // A changed text is found on leaving; leaving again with it keeps what the user opened.
        edit->setText("TXE");
        // Leaving the field with changed text runs a find, as if Find had been pressed.
        emit edit->editingFinished();
        QVERIFY(FindNode(tree, "TXE-101")->font(0).bold());
        FindNode(tree, "South")->setExpanded(false);
        FindNode(tree, "TXE-101")->setBackground(0, QBrush(Qt::red)); // a find would repaint it
        // Leaving again with the same text runs no new find, so South stays folded and the red
        // background stays.
        emit edit->editingFinished();
        QVERIFY(!FindNode(tree, "South")->isExpanded());
        QCOMPARE(FindNode(tree, "TXE-101")->background(0).color(), QColor(Qt::red));
    }

    // The arrow keys choose like a click (page and breadcrumb follow); Enter chooses the
    // current node again.
    void keyboardChoosesLikeAClick()
    {
        CHOIDevMgr &mgr = freshRegistry();
        AddTestDevice(mgr, "TXE-1", "02:00:00:00:00:01", "North", "1F");
        AddTestDevice(mgr, "TXE-2", "02:00:00:00:00:02", "North", "1F");
        DlgLeftBar bar(&mgr, nullptr);
        bar.show();
        QTreeWidget *tree = bar.GetTree();
        QSignalSpy chosen(&bar, &DlgLeftBar::sig_onLeftBarClickEvent);
        tree->setFocus();
        // Starts on the top node, then clears the signals this caused.
        tree->setCurrentItem(tree->topLevelItem(0));
        chosen.clear();

        const QStringList expected({"North", "1F", "TXE-1", "TXE-2"});
        for (const QString &name : expected) {
            // Each Down moves one node through the expanded tree and emits exactly one choice,
            // carrying that node.
            QTest::keyClick(tree, Qt::Key_Down);
            QCOMPARE(chosen.size(), 1);
            QCOMPARE(qvariant_cast<QTreeWidgetItem *>(chosen.takeFirst().at(0)), FindNode(tree, name));
        }
        QTest::keyClick(tree, Qt::Key_Down); // the last node: nothing moves, nothing is chosen
        QCOMPARE(chosen.size(), 0);
        QTest::keyClick(tree, Qt::Key_Return);
        QCOMPARE(chosen.size(), 1);
        QCOMPARE(qvariant_cast<QTreeWidgetItem *>(chosen.takeFirst().at(0)), FindNode(tree, "TXE-2"));
        // Home returns to the top node and chooses it.
        QTest::keyClick(tree, Qt::Key_Home);
        QCOMPARE(qvariant_cast<QTreeWidgetItem *>(chosen.takeFirst().at(0)), tree->topLevelItem(0));
    }

    void contextMenuOffers_data()
    {
        QTest::addColumn<QString>("node"); // empty: empty space
        QTest::addColumn<QStringList>("actions");
        // An empty name means a click below the last node; only "clean" is offered there.
        QTest::newRow("empty space") << "" << QStringList({"clean"});
        QTest::newRow("building") << "North" << QStringList({"delete"});
        QTest::newRow("floor") << "1F" << QStringList({"delete"});
        QTest::newRow("device") << "TXE-1" << QStringList({"allocation location", "delete"});
        // The top node and Ungrouped get no menu at all.
        QTest::newRow("top node") << "All Devices" << QStringList();
        QTest::newRow("ungrouped node") << "Ungrouped" << QStringList();
    }

    void contextMenuOffers()
    {
        QFETCH(QString, node);
        QFETCH(QStringList, actions);
        CHOIDevMgr &mgr = freshRegistry();
        AddTestDevice(mgr, "TXE-1", "02:00:00:00:00:01", "North", "1F");
        // TXE-2 has no floor, so the tree has an Ungrouped node to click.
        AddTestDevice(mgr, "TXE-2", "02:00:00:00:00:02", "North", "");
        DlgLeftBar bar(&mgr, nullptr);
        bar.resize(300, 600);
        bar.show();
        QVERIFY(QTest::qWaitForWindowExposed(&bar));
        QTreeWidget *tree = bar.GetTree();
        QTreeWidgetItem *item = node.isEmpty() ? nullptr : FindNode(tree, node);
        QVERIFY(node.isEmpty() || item);

        QStringList seen;
        bool popupSeen = false;
        // The menu runs modally inside the click. A 10 ms timer records the menu's actions and
        // closes it so the click can return.
        QTimer poll;
        connect(&poll, &QTimer::timeout, this, [&]() {
            auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            if (!menu)
                return;
            popupSeen = true;
            for (QAction *action : menu->actions())
                seen << action->text();
            menu->close();
        });
        poll.start(10);
        // A right click on the node (or below the last one); the menu runs inside the click.
        const QPoint at =
            item ? tree->visualItemRect(item).center() : QPoint(5, tree->viewport()->height() - 5);
        QTest::mouseClick(tree->viewport(), Qt::RightButton, Qt::NoModifier, at);
        // A node without actions shows no menu.
        QCOMPARE(popupSeen, !actions.isEmpty());
        QCOMPARE(seen, actions);
        if (item)
            QCOMPARE(tree->currentItem(), item); // what "delete" and "allocation location" act on
    }

    void deleteRemovesFromRegistry_data()
    {
        QTest::addColumn<QString>("node");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QStringList>("left"); // host names left in the registry
        QTest::addColumn<bool>("duplicate");   // TXE-2 has a second entry (same MAC) in the list
        // Deleting a device removes only that device.
        QTest::newRow("device") << "TXE-2"
                                << "Yes" << QStringList({"TXE-1", "TXE-3", "TXE-4"}) << false;
        // Both entries of the unit go: the second one does not take the room's place.
        QTest::newRow("device with a duplicate entry")
            << "TXE-2"
            << "Yes" << QStringList({"TXE-1", "TXE-3", "TXE-4"}) << true;
        // Deleting a floor removes all its devices; 2F holds TXE-2 and TXE-3.
        QTest::newRow("floor") << "2F"
                               << "Yes" << QStringList({"TXE-1", "TXE-4"}) << false;
        // Deleting a building removes everything under it, leaving only South's TXE-4.
        QTest::newRow("building") << "North"
                                  << "Yes" << QStringList({"TXE-4"}) << false;
        // Answering No removes nothing.
        QTest::newRow("answered No") << "North"
                                     << "No" << QStringList({"TXE-1", "TXE-2", "TXE-3", "TXE-4"}) << false;
    }

    void deleteRemovesFromRegistry()
    {
        QFETCH(QString, node);
        QFETCH(QString, answer);
        QFETCH(QStringList, left);
        QFETCH(bool, duplicate);
        CHOIDevMgr &mgr = freshRegistry();
        AddTestDevice(mgr, "TXE-1", "02:00:00:00:00:01", "North", "1F");
        AddTestDevice(mgr, "TXE-2", "02:00:00:00:00:02", "North", "2F");
        AddTestDevice(mgr, "TXE-3", "02:00:00:00:00:03", "North", "2F");
        AddTestDevice(mgr, "TXE-4", "02:00:00:00:00:04", "South", "1F");
        if (duplicate)
            AddTestDevice(mgr, "TXE-2", "02:00:00:00:00:02", "North", "2F");
        DlgLeftBar bar(&mgr, nullptr);
        QTreeWidget *tree = bar.GetTree();
        QSignalSpy clicks(&bar, &DlgLeftBar::sig_onLeftBarClickEvent);
        // Delete acts on the current node.
        tree->setCurrentItem(FindNode(tree, node));

        // The watcher answers the confirmation with the button carrying this text.
        ModalWatcher watcher(answer);
        bar.slt_deleteTreeItem();
        QCOMPARE(watcher.boxes().size(), 1);
        QCOMPARE(watcher.last().title, QString("Confirm"));
        QCOMPARE(watcher.last().text, QString("Confirm whether to delete the selection?"));
        // The confirmation's default button is No.
        QCOMPARE(watcher.last().defaultButton, QString("No"));

        QStringList hosts;
        for (CHOIDev *dev : mgr.GetDevices())
            hosts << dev->GetHostName();
        // The devices left keep their registry order.
        QCOMPARE(hosts, left);
        for (const char *host : {"TXE-1", "TXE-2", "TXE-3", "TXE-4"})
            QCOMPARE(bool(FindNode(tree, host)), left.contains(host));
        // The chosen node is gone from the tree exactly when the answer was Yes.
        QCOMPARE(bool(FindNode(tree, node)), answer == "No");
        QCOMPARE(bool(FindNode(tree, "North")), left.contains("TXE-1") || left.contains("TXE-2"));
        // After a deletion the bar emits one choice; after No it emits none.
        QCOMPARE(clicks.size(), answer == "Yes" ? 1 : 0);
    }

    void cleanRemovesOfflineDevices()
    {
        CHOIDevMgr &mgr = freshRegistry();
        AddTestDevice(mgr, "TXE-1", "02:00:00:00:00:01", "North", "1F", true);
        AddTestDevice(mgr, "TXE-2", "02:00:00:00:00:02", "North", "2F");
        AddTestDevice(mgr, "TXE-3", "02:00:00:00:00:03", "South", "1F");
        AddTestDevice(mgr, "TXE-4", "02:00:00:00:00:04", "North", "");       // ungrouped, offline
        AddTestDevice(mgr, "TXE-5", "02:00:00:00:00:05", "North", "", true); // ungrouped, online
        DlgLeftBar bar(&mgr, nullptr);

        // The first call is answered No, so nothing is removed.
        ModalWatcher watcher("No");
        bar.slt_cleanTreeItem();
        QCOMPARE(watcher.last().text, QString("Are you sure you want to delete all offline devices?"));
        QCOMPARE(mgr.GetDevices().size(), 5);

        watcher.setAnswer("Yes");
        bar.slt_cleanTreeItem();
        // Two boxes in all, one per call.
        QCOMPARE(watcher.boxes().size(), 2);
        QCOMPARE(mgr.GetDevices().size(), 2);
        // The offline TXE-2, TXE-3 and TXE-4 are removed. 2F and South become empty and go, and
        // Ungrouped keeps the online TXE-5.
        QCOMPARE(TreeShape(bar.GetTree()->topLevelItem(0)),
                 QStringList({"All Devices (0)", "  North (1)", "    1F (2)", "      TXE-1 (3)",
                              "  Ungrouped (255)", "    TXE-5 (3)"}));
    }

    void cleanWithEveryoneOnlineStillPrunes()
    {
        CHOIDevMgr &mgr = freshRegistry();
        AddTestDevice(mgr, "TXE-1", "02:00:00:00:00:01", "North", "1F", true);
        AddTestDevice(mgr, "", "02:00:00:00:00:02", "South", "1F", true); // no room: not under South
        DlgLeftBar bar(&mgr, nullptr);
        QVERIFY(!FindNode(bar.GetTree(), "South")); // a floor without units is not listed
        ModalWatcher watcher("Yes");
        bar.slt_cleanTreeItem();
        // Both devices are online, so nothing is removed and South is still not listed.
        QCOMPARE(mgr.GetDevices().size(), 2);
        QVERIFY(!FindNode(bar.GetTree(), "South"));
        // The nameless device stays, shown by its MAC.
        QVERIFY(FindNode(bar.GetTree(), "02:00:00:00:00:02"));
    }

    void clickAndAllocation()
    {
        CHOIDevMgr &mgr = freshRegistry();
        AddTestDevice(mgr, "TXE-1", "02:00:00:00:00:01", "North", "1F");
        DlgLeftBar bar(&mgr, nullptr);
        bar.resize(300, 400);
        bar.show();
        QVERIFY(QTest::qWaitForWindowExposed(&bar));
        QTreeWidget *tree = bar.GetTree();
        QTreeWidgetItem *device = FindNode(tree, "TXE-1");
        QSignalSpy clicks(&bar, &DlgLeftBar::sig_onLeftBarClickEvent);
        // A real left click on the row's centre emits one choice carrying that node.
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier,
                          tree->visualItemRect(device).center());
        QCOMPARE(clicks.size(), 1);
        QCOMPARE(clicks.first().first().value<QTreeWidgetItem *>(), device);

        tree->setCurrentItem(FindNode(tree, "North"));
        bar.slt_allocTreeItem(); // not a device: nothing opens
        // No modal dialog appeared.
        QVERIFY(!QApplication::activeModalWidget());
        tree->setCurrentItem(device);
        bar.slt_allocTreeItem(); // opens without waiting for the dialog
        // slt_allocTreeItem returns before the dialog closes, so the test waits for the dialog to
        // become the active modal widget.
        QTRY_VERIFY(qobject_cast<DlgDevAllocationLocation *>(QApplication::activeModalWidget()));
        QWidget *dlg = QApplication::activeModalWidget();
        QCOMPARE(dlg->findChild<QLabel *>("labMAC")->text(), QString("02:00:00:00:00:01"));
        // Closed so no modal dialog is left open after the test.
        dlg->close();
    }

    void buildingNamedFromAListIsTheBuilding()
    {
        // Building "B" comes first and has a floor called "A"; the list's "A" is the building.
        CHOIDevMgr &mgr = freshRegistry();
        AddTestDevice(mgr, "TXE-1", "02:00:00:00:00:01", "B", "A");
        AddTestDevice(mgr, "TXE-2", "02:00:00:00:00:02", "A", "1F");
        DlgLeftBar bar(&mgr, nullptr);
        QSignalSpy clicks(&bar, &DlgLeftBar::sig_onLeftBarClickEvent);

        // "B" comes before "A" in the tree and owns a floor named "A", yet the lookup must pick
        // the building node.
        bar.slotListClickGetText("A");
        QCOMPARE(clicks.size(), 1);
        QTreeWidgetItem *chosen = clicks.first().first().value<QTreeWidgetItem *>();
        QCOMPARE(Level(chosen), int(E_NL_BUILDING));
        QCOMPARE(chosen->text(0), QString("A"));
        QCOMPARE(bar.GetTree()->currentItem(), chosen);
    }

    void selectionFromPages()
    {
        CHOIDevMgr &mgr = freshRegistry();
        AddTestDevice(mgr, "TXE-1", "02:00:00:00:00:01", "North", "1F");
        AddTestDevice(mgr, "TXE-2", "02:00:00:00:00:02", "annex", "1F");
        DlgLeftBar bar(&mgr, nullptr);
        QTreeWidget *tree = bar.GetTree();
        QSignalSpy clicks(&bar, &DlgLeftBar::sig_onLeftBarClickEvent);

        // Selecting by name makes the node current and emits one choice.
        bar.slotListClickGetText("annex");
        QCOMPARE(clicks.size(), 1);
        QCOMPARE(clicks.last().at(0).value<QTreeWidgetItem *>(), FindNode(tree, "annex"));
        QCOMPARE(tree->currentItem(), FindNode(tree, "annex"));

        // Setting the current item from a page selects it without emitting a choice.
        bar.slotListSetCurrentItem(FindNode(tree, "TXE-1"));
        QCOMPARE(tree->currentItem(), FindNode(tree, "TXE-1"));
        QCOMPARE(clicks.size(), 1);

        // Setting the current item from the position index selects it and emits a choice.
        bar.slotPositionIndexSetCurrentItem(FindNode(tree, "North"));
        QCOMPARE(clicks.size(), 2);
        QCOMPARE(tree->currentItem(), FindNode(tree, "North"));

        // An unknown name selects nothing and emits nothing.
        bar.slotListClickGetText("nowhere");
        QCOMPARE(clicks.size(), 2);
    }
};

QTEST_MAIN(TestShellTree)
#include "tst_shell_tree.moc"
