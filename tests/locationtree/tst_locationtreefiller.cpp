// The location tree filler against an index the test drives: the tree follows adds, moves,
// removals and shadow takeovers with the same nodes; colours, tool tips and check boxes; the
// hashed lookups; and held nodes (LocationNodeRef, a page's current node) that turn null
// when their node leaves, with nothing broadcast to them.
#include "shelltestsupport.h"

#include "core/registry/locationindex.h"
#include "ui/pages/dlgdevicefloor.h"
#include "ui/pages/dlgdeviceroom.h"
#include "ui/pages/locationnoderef.h"
#include "ui/pages/locationtreefiller.h"

#include <QListWidget>
#include <QTreeWidget>
#include <QtTest>

#include <memory>

namespace {
// Foreground colours expected on device nodes for online and offline units.
const QColor kOnline(QStringLiteral("#35A800"));
const QColor kOffline(QStringLiteral("#F08080"));

// Builds a T_tagLocation for lookups by place; any part not passed stays empty or null.
T_tagLocation Place(T_tagLocation::E_Kind eKind, const QString &strBuilding = QString(),
                    const QString &strFloor = QString(), CHOIDev *pDev = nullptr)
{
    T_tagLocation location;
    location.eKind = eKind;
    location.strBuilding = strBuilding;
    location.strFloor = strFloor;
    location.pDev = pDev;
    return location;
}
} // namespace

// Puts a LocationTreeFiller over a QTreeWidget and drives the index underneath it. It checks that
// existing nodes are reused across changes, that node look and check state follow the devices, and
// that held references and page current items lose their node when it leaves.
class TestLocationTreeFiller : public QObject
{
    Q_OBJECT
private:
    // Parent of every device made in Apply, so a device outlives its removal from the index until
    // cleanup.
    std::unique_ptr<QObject> m_owner; // owns the devices
    std::unique_ptr<CLocationIndex> m_index;
    std::unique_ptr<QTreeWidget> m_tree;
    QHash<QString, CHOIDev *> m_devs; // label -> device

    // Replacing m_tree destroys any earlier widget; the filler fills the new tree from the index's
    // current state.
    LocationTreeFiller *MakeTree(LocationTreeFiller::E_Option eOption = LocationTreeFiller::E_FO_PLAIN)
    {
        m_tree = std::make_unique<QTreeWidget>();
        m_tree->setColumnCount(2);
        return new LocationTreeFiller(m_tree.get(), m_index.get(), eOption);
    }

    // The expected lines show each node's text with two spaces of indent per depth and a number in
    // brackets: 0 for the root, 1 for buildings, 2 for floors, 3 for device nodes and 255 for
    // Ungrouped.
    QStringList Shape() const { return TreeShape(m_tree->topLevelItem(0)); }

    // "+label|host|mac|building|floor" inserts, "-label" removes, "label.field=value" sets
    // host, mac, ip, building or floor and refreshes, "label.online" / "label.offline" as
    // the channel would report.
    void Apply(const QString &step)
    {
        if (step.startsWith('+')) {
            const QStringList f = step.mid(1).split('|');
            // Devices are made directly, with no manager, and parented to m_owner.
            auto *dev =
                new CHOIDev(nullptr, CHOIDev::E_DT_TX, QString(), false, CHOIDev::E_CT_TELNET, m_owner.get());
            dev->SetHostName(f.value(1));
            dev->SetMac(f.value(2));
            dev->SetIpAddr(QStringLiteral("10.0.0.%1").arg(m_devs.size() + 1));
            dev->SetBuilding(f.value(3));
            dev->SetFloor(f.value(4));
            m_devs.insert(f.value(0), dev);
            m_index->Insert(dev);
            return;
        }
        if (step.startsWith('-')) {
            m_index->Remove(m_devs.value(step.mid(1)));
            return;
        }
        const int dot = step.indexOf('.');
        const int eq = step.indexOf('=');
        CHOIDev *dev = m_devs.value(step.left(dot));
        QVERIFY2(dev, qPrintable(step));
        // "a.online" has no '=', so eq is -1 and the field is everything after the dot. value then
        // holds the whole step but is not read for those fields.
        const QString field = eq < 0 ? step.mid(dot + 1) : step.mid(dot + 1, eq - dot - 1);
        const QString value = step.mid(eq + 1);
        if (field == "online")
            dev->slotOnDevConnect(); // nothing is opened
        else if (field == "offline")
            dev->slotOnDevDisconnect();
        else if (field == "host")
            dev->SetHostName(value);
        else if (field == "mac")
            dev->SetMac(value);
        else if (field == "ip")
            dev->SetIpAddr(value);
        else if (field == "building")
            dev->SetBuilding(value);
        else if (field == "floor")
            dev->SetFloor(value);
        else
            QFAIL(qPrintable(step));
        // Connection changes skip Refresh, so the colour checks need the tree to see them without
        // the index being told.
        if (field != "online" && field != "offline")
            m_index->Refresh(dev);
    }

    void ApplyAll(const QStringList &steps)
    {
        for (const QString &step : steps)
            Apply(step);
    }

    QTreeWidgetItem *NodeOf(LocationTreeFiller *pFiller, const QString &label) const
    {
        // An unknown label looks up a null device.
        return pFiller->NodeForDevice(m_devs.value(label));
    }

private slots:
    void initTestCase() { qRegisterMetaType<T_tagLocation>(); }

    void init()
    {
        m_owner = std::make_unique<QObject>();
        // This index is built without a manager.
        m_index = std::make_unique<CLocationIndex>();
        m_devs.clear();
    }

    // The tree goes first, then the index, then the devices, so neither the tree nor the index
    // outlives the devices it points at.
    void cleanup()
    {
        m_tree.reset();
        m_index.reset();
        m_owner.reset();
    }

    // Each row fills the tree after "before", records the nodes of the "moved" labels, then
    // applies "after". It compares the shape and requires those same node pointers, so moves and
    // text changes must reuse nodes rather than rebuild them.
    void keptInStep_data()
    {
        QTest::addColumn<QStringList>("before"); // applied before the tree is filled
        QTest::addColumn<QStringList>("after");  // applied while the tree follows
        QTest::addColumn<QStringList>("shape");
        QTest::addColumn<QStringList>("moved"); // labels whose node must be the one of the start

        const QStringList campus{"+a|TXE-1|02:01|North|1F", "+b|TXE-2|02:02|North|2F",
                                 "+c|TXE-3|02:03|South|1F", "+d||02:04||"};
        QTest::newRow("filled from the index")
            << campus << QStringList()
            << QStringList({"All Devices (0)", "  North (1)", "    1F (2)", "      TXE-1 (3)", "    2F (2)",
                            "      TXE-2 (3)", "  South (1)", "    1F (2)", "      TXE-3 (3)",
                            "  Ungrouped (255)", "    02:04 (3)"})
            << QStringList();
        // West is made after Ungrouped already exists, so it follows Ungrouped. Ungrouped takes
        // its turn among the buildings by when it appeared.
        QTest::newRow("added while shown, in tree order")
            << QStringList() << campus + QStringList{"+e|TXE-5|02:05|North|1F", "+f|TXE-6|02:06|West|1F"}
            << QStringList({"All Devices (0)", "  North (1)", "    1F (2)", "      TXE-1 (3)",
                            "      TXE-5 (3)", "    2F (2)", "      TXE-2 (3)", "  South (1)", "    1F (2)",
                            "      TXE-3 (3)", "  Ungrouped (255)", "    02:04 (3)", "  West (1)",
                            "    1F (2)", "      TXE-6 (3)"})
            << QStringList();
        QTest::newRow("moved to another floor; the empty floor goes")
            << campus << QStringList{"a.floor=2F"}
            << QStringList({"All Devices (0)", "  North (1)", "    2F (2)", "      TXE-2 (3)",
                            "      TXE-1 (3)", "  South (1)", "    1F (2)", "      TXE-3 (3)",
                            "  Ungrouped (255)", "    02:04 (3)"})
            << QStringList{"a"};
        QTest::newRow("the last unit of a building takes it along")
            << campus << QStringList{"c.building=North"}
            << QStringList({"All Devices (0)", "  North (1)", "    1F (2)", "      TXE-1 (3)",
                            "      TXE-3 (3)", "    2F (2)", "      TXE-2 (3)", "  Ungrouped (255)",
                            "    02:04 (3)"})
            << QStringList{"c"};
        QTest::newRow("an ungrouped unit gets its place; Ungrouped goes")
            << campus << QStringList{"d.host=TXE-4", "d.building=South", "d.floor=1F"}
            << QStringList({"All Devices (0)", "  North (1)", "    1F (2)", "      TXE-1 (3)", "    2F (2)",
                            "      TXE-2 (3)", "  South (1)", "    1F (2)", "      TXE-3 (3)",
                            "      TXE-4 (3)"})
            << QStringList{"d"};
        // b keeps its host name, so it is shown as TXE-2, after 02:04, under Ungrouped.
        QTest::newRow("a unit loses its floor; shown by host name under Ungrouped")
            << campus << QStringList{"b.floor="}
            << QStringList({"All Devices (0)", "  North (1)", "    1F (2)", "      TXE-1 (3)", "  South (1)",
                            "    1F (2)", "      TXE-3 (3)", "  Ungrouped (255)", "    02:04 (3)",
                            "    TXE-2 (3)"})
            << QStringList{"b"};
        // Both nodes keep their identity while their text changes; d, with no host, shows its new
        // MAC.
        QTest::newRow("new text in place")
            << campus << QStringList{"a.host=TXE-9", "d.mac=02:44"}
            << QStringList({"All Devices (0)", "  North (1)", "    1F (2)", "      TXE-9 (3)", "    2F (2)",
                            "      TXE-2 (3)", "  South (1)", "    1F (2)", "      TXE-3 (3)",
                            "  Ungrouped (255)", "    02:44 (3)"})
            << QStringList{"a", "d"};
        QTest::newRow("removed; empty places go")
            << campus << QStringList{"-c", "-d", "-a"}
            << QStringList({"All Devices (0)", "  North (1)", "    2F (2)", "      TXE-2 (3)"})
            << QStringList{"b"};
        // a leaves, and s, which shares a's MAC, is shown after x on South/1F; North empties and
        // goes.
        QTest::newRow("a shadow takes over its unit's place")
            << QStringList{"+x|TXE-0|02:00|South|1F", "+a|TXE-1|02:01|North|1F", "+s|TXE-1b|02:01|South|1F"}
            << QStringList{"-a"}
            << QStringList(
                   {"All Devices (0)", "  South (1)", "    1F (2)", "      TXE-0 (3)", "      TXE-1b (3)"})
            << QStringList{"x"};
        // The root stays even when nothing is under it.
        QTest::newRow("everything leaves") << campus << QStringList{"-a", "-b", "-c", "-d"}
                                           << QStringList({"All Devices (0)"}) << QStringList();
    }

    void keptInStep()
    {
        QFETCH(QStringList, before);
        QFETCH(QStringList, after);
        QFETCH(QStringList, shape);
        QFETCH(QStringList, moved);

        ApplyAll(before);
        LocationTreeFiller *filler = MakeTree();
        QHash<QString, QTreeWidgetItem *> nodes;
        // Nodes are taken before "after" runs, so a null node here fails the check below.
        for (const QString &label : moved)
            nodes.insert(label, NodeOf(filler, label));
        ApplyAll(after);

        // Exactly one top-level item: the root is never duplicated or removed.
        QCOMPARE(m_tree->topLevelItemCount(), 1);
        QCOMPARE(Shape(), shape);
        for (const QString &label : moved) {
            QVERIFY(nodes.value(label));
            QCOMPARE(NodeOf(filler, label), nodes.value(label));
        }
        // Every device node carries its device and is found by it and by its place.
        for (QTreeWidgetItemIterator it(m_tree.get()); *it; ++it) {
            QTreeWidgetItem *node = *it;
            T_tagLocation place;
            QVERIFY(filler->LocationOfNode(node, place));
            QCOMPARE(filler->NodeForLocation(place), node);
            if (LocationNode::Level(node) != E_NL_ROOM)
                continue;
            CHOIDev *dev = LocationNode::Device(node);
            QVERIFY(m_index->IsShown(dev));
            QCOMPARE(filler->NodeForDevice(dev), node);
            QCOMPARE(place.pDev, dev);
            QVERIFY(!node->icon(0).isNull());
        }
    }

    // The colour and tool tip of a device node follow the device's own state, and a floor move
    // keeps both on the same node.
    void deviceNodesFollowTheirDevice()
    {
        ApplyAll({"+a|TXE-1|02:01|North|1F"});
        LocationTreeFiller *filler = MakeTree();
        QTreeWidgetItem *node = NodeOf(filler, "a");
        QCOMPARE(node->foreground(0).color(), kOffline);
        QCOMPARE(node->toolTip(0), QString("MAC:02:01 IP: 10.0.0.1"));
        Apply("a.online");
        QCOMPARE(node->foreground(0).color(), kOnline);
        Apply("a.ip=10.0.0.9");
        QCOMPARE(node->toolTip(0), QString("MAC:02:01 IP: 10.0.0.9"));
        Apply("a.offline");
        QCOMPARE(node->foreground(0).color(), kOffline);
        Apply("a.floor=2F");
        QCOMPARE(node->foreground(0).color(), kOffline);
        QCOMPARE(node->parent()->text(0), QString("2F"));
        // A removed unit's device no longer reaches the tree.
        CHOIDev *dev = m_devs.value("a");
        // After removal the device still exists under m_owner, but NodeForDevice finds nothing and
        // its connecting leaves the tree unchanged.
        Apply("-a");
        QVERIFY(!filler->NodeForDevice(dev));
        dev->slotOnDevConnect();
        QCOMPARE(Shape(), QStringList({"All Devices (0)"}));
    }

    void checkableNodes_data()
    {
        // The option travels as int and is cast back to the enum when the tree is made.
        QTest::addColumn<int>("option");
        QTest::newRow("plain") << int(LocationTreeFiller::E_FO_PLAIN);
        QTest::newRow("checkable") << int(LocationTreeFiller::E_FO_CHECKABLE);
    }

    void checkableNodes()
    {
        QFETCH(int, option);
        const bool checkable = option == LocationTreeFiller::E_FO_CHECKABLE;
        ApplyAll({"+a|TXE-1|02:01|North|1F", "+d||02:04||"});
        LocationTreeFiller *filler = MakeTree(static_cast<LocationTreeFiller::E_Option>(option));
        QCOMPARE(filler->IsCheckable(), checkable);
        // b is added after the tree is made, so its node must get the same box setting as the
        // others.
        ApplyAll({"+b|TXE-2|02:02|South|1F"}); // nodes made later are alike
        if (checkable)
            NodeOf(filler, "a")->setCheckState(0, Qt::Checked);
        // a leaves North, which empties and goes; a's node lands after b under South/1F with its
        // tick.
        Apply("a.building=South"); // a moved node keeps its check

        QStringList checks;
        for (QTreeWidgetItemIterator it(m_tree.get()); *it; ++it) {
            const bool box = (*it)->flags().testFlag(Qt::ItemIsUserCheckable);
            QCOMPARE(box, (*it)->data(0, Qt::CheckStateRole).isValid());
            // A box shows as " [x]" or " [ ]". The expected lists show that the root and Ungrouped
            // never get one, while buildings, floors and devices do when the filler is checkable.
            checks << (*it)->text(0) + (box ? ((*it)->checkState(0) == Qt::Checked ? " [x]" : " [ ]") : "");
        }
        QCOMPARE(checks, checkable ? QStringList({"All Devices", "Ungrouped", "02:04 [ ]", "South [ ]",
                                                  "1F [ ]", "TXE-2 [ ]", "TXE-1 [x]"})
                                   : QStringList({"All Devices", "Ungrouped", "02:04", "South", "1F", "TXE-2",
                                                  "TXE-1"}));
    }

    // A LocationNodeRef gives null from Item() once its node is gone, while Location() keeps the
    // place the node stood for.
    void heldNodesTurnNullWhenTheyGo()
    {
        ApplyAll({"+a|TXE-1|02:01|North|1F", "+b|TXE-2|02:02|North|2F", "+c|TXE-3|02:03|South|1F"});
        LocationTreeFiller *filler = MakeTree();
        QTreeWidgetItem *north = filler->NodeForLocation(Place(T_tagLocation::E_LK_BUILDING, "North"));
        const LocationNodeRef top(filler->GetTopItem());
        const LocationNodeRef building(north);
        const LocationNodeRef floor(filler->NodeForLocation(Place(T_tagLocation::E_LK_FLOOR, "North", "1F")));
        const LocationNodeRef room(NodeOf(filler, "a"));
        QTreeWidgetItem foreign(QStringList("North"));
        // An item built outside any filler tree, or nullptr, gives no node, even when its name
        // matches.
        QVERIFY(!LocationNodeRef(&foreign).Item());
        QVERIFY(!LocationNodeRef(nullptr).Item());
        QCOMPARE(building.Item(), north);

        Apply("a.floor=3F"); // the room moves with its node; its old floor goes
        QCOMPARE(room.Item(), NodeOf(filler, "a"));
        QCOMPARE(room.Item()->parent()->text(0), QString("3F"));
        QVERIFY(!floor.Item());
        QCOMPARE(floor.Location(), Place(T_tagLocation::E_LK_FLOOR, "North", "1F"));

        // With a and b gone, North is removed. A North recreated by e is a new node, so the old
        // ref stays null.
        ApplyAll({"-a", "-b"}); // North goes, and a later North is another node
        QVERIFY(!room.Item());
        QVERIFY(!building.Item());
        Apply("+e|TXE-5|02:05|North|1F");
        QVERIFY(filler->NodeForLocation(Place(T_tagLocation::E_LK_BUILDING, "North")));
        QVERIFY(!building.Item());
        // The root survives all of this, so top still resolves.
        QCOMPARE(top.Item(), filler->GetTopItem());

        m_tree.reset(); // the tree itself goes
        QVERIFY(!top.Item());
    }

    // The pages get their current node through SetCurrentItem with no signal from tree or filler,
    // yet they must see it vanish when the tree drops it.
    void pageLosesItsNodeWithoutBeingTold()
    {
        ApplyAll({"+a|TXE-1|02:01|North|1F", "+b|TXE-2|02:02|North|1F", "+c|TXE-3|02:03|South|1F"});
        LocationTreeFiller *filler = MakeTree();
        // No connection of any kind between the tree and the pages.
        DlgDeviceFloor floors(nullptr, nullptr);
        DlgDeviceRoom rooms(nullptr, nullptr);
        floors.SetCurrentItem(filler->NodeForLocation(Place(T_tagLocation::E_LK_BUILDING, "North")));
        rooms.SetCurrentItem(filler->NodeForLocation(Place(T_tagLocation::E_LK_FLOOR, "North", "1F")));
        QVERIFY(floors.GetCurrentItem() && rooms.GetCurrentItem());

        Apply("-a");
        // Reloading shows the floor's remaining unit, b.
        emit rooms.sig_onLoadData(QString());
        QCOMPARE(rooms.GetListWidget()->count(), 1);
        Apply("-b");
        // Removing b empties North/1F and North, so both held nodes are gone.
        QCOMPARE(rooms.GetCurrentItem(), nullptr);
        QCOMPARE(floors.GetCurrentItem(), nullptr);
        emit rooms.sig_onLoadData(QString()); // without a node the list keeps what it showed
        QCOMPARE(rooms.GetListWidget()->count(), 1);
    }
};

// A full QApplication, since this test makes widgets.
QTEST_MAIN(TestLocationTreeFiller)
#include "tst_locationtreefiller.moc"
