// The device-list file: what is written, what is read back, what is left out, and what
// survives damage and interrupted saves.
#include "devinfofixture.h"

#include "core/common/clock.h"
#include "core/common/gfunction.h"
#include "core/registry/devinfofile.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QtTest>

#include <csignal>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace DevInfoFixture;

namespace {

// Builds one schedule that starts 2026-01-05 at 07:05:00, never ends and runs "set dev syspwr on",
// with the given pattern, list values and display text. Callers overwrite single fields afterwards
// to get the other cases, so every record shares the same start and command unless changed.
T_tagSchedule schedule(qint32 pattern, QList<qint32> values, const QString &show)
{
    T_tagSchedule s;
    s.m_nType = pattern;
    s.m_listTypeTime = values;
    s.m_u8ExecHour = 7;
    s.m_u8ExecMinute = 5;
    s.m_u8ExecSecond = 0;
    s.m_u16StartYear = 2026;
    s.m_u16StartMonth = 1;
    s.m_u16StartDay = 5;
    s.m_nEndType = E_SE_NEVER;
    s.m_strCommand = QStringLiteral("set dev syspwr on");
    s.m_strCommandShow = show;
    s.m_strStartShow = QStringLiteral("2026-01-05");
    s.m_strPatternShow = QStringLiteral("07:05:00 every week");
    s.m_strEndShow = QStringLiteral("No end date");
    return s;
}

// Every field that the file carries, for comparing records.
QVariantList fields(const T_tagSchedule &s)
{
    // List entries go first and the fixed fields follow. Comparing two QVariantLists checks both
    // length and each element, so a different number of list entries also makes records differ.
    QVariantList values;
    for (qint32 v : s.m_listTypeTime)
        values << v;
    // Enumerations and booleans are stored as their plain values here, so a field the file drops
    // or reads back wrongly shows up as a mismatch in one QCOMPARE.
    return values << s.m_nType << s.m_u8ExecHour << s.m_u8ExecMinute << s.m_u8ExecSecond << s.m_u16StartYear
                  << s.m_u16StartMonth << s.m_u16StartDay << s.m_nEndType << s.m_nEndCount << s.m_u16EndYear
                  << s.m_u16EndMonth << s.m_u16EndDay << s.m_bActivited << s.m_bLimitDate << s.m_nWeekdays
                  << s.m_strCommand << s.m_strCommandShow << s.m_strStartShow << s.m_strPatternShow
                  << s.m_strEndShow;
}

// Enumerations are turned into numbers so that one QStringList comparison covers every field. The
// device's own name is not in this list; the round trip checks it separately.
QStringList deviceFields(const CHOIDev *d)
{
    return {d->GetDisplayName(),
            d->GetSpare1(),
            QString::number(d->GetIPMode()),
            d->GetHostName(),
            d->GetIpAddr(),
            d->GetBuilding(),
            d->GetFloor(),
            d->GetMac(),
            d->GetDisplay(),
            d->GetSysPwr(),
            d->GetCh(),
            d->GetNetmask(),
            d->GetText1(),
            d->GetScene(),
            QString::number(d->GetSearchType()),
            QString::number(d->GetDevType())};
}

// A device list as a file would hold it; `devices` is the content of "devices".
QByteArray listFile(const QByteArray &devices,
                    const QByteArray &topAttributes = "custom_multicast_ttl=\"16\"")
{
    // The top attributes are pasted inside the vov start tag as they are. An empty QByteArray
    // leaves the element with only "ver", which gives the "absent" row in multicastTTL. The
    // default gives a TTL of 16.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<vov ver=\"1.0\" " + topAttributes +
           ">\n<devices>\n" + devices + "</devices>\n</vov>\n";
}

// The host name fills both "name" and "hostname", and the address is always 127.0.1.9. Passing
// `extra` replaces the default comm_type, so a row that passes only ip_mode has no comm_type at
// all.
QByteArray deviceItem(const QByteArray &hostName, const QByteArray &extra = "comm_type=\"E_CT_TELNET\"")
{
    return "<item name=\"" + hostName + "\" " + extra + " hostname=\"" + hostName +
           "\" ipaddr=\"127.0.1.9\"/>\n";
}

// The type is passed as raw text so that non-numbers and overflowing values can be written. Each
// value becomes one listtype child. For example, scheduleItem("3", "A", {1}) gives an item with
// type="3" holding one listtype with type_time="1".
QByteArray scheduleItem(const QByteArray &type, const QByteArray &show, const QList<int> &values)
{
    QByteArray xml = "<item type=\"" + type +
                     "\" activited=\"1\" exec_time=\"8:0:0\" start_date=\"2026-1-1\""
                     " end_type=\"1\" command=\"set dev syspwr on\" commandshow=\"" +
                     show + "\">";
    for (int v : values)
        xml += "<listtype type_time=\"" + QByteArray::number(v) + "\"/>";
    return xml + "</item>\n";
}

// The host names come out in registry order, so a comparison with this list checks both which
// devices were loaded and the order in which they were added.
QStringList hostNames(const CHOIDevMgr &mgr)
{
    QStringList names;
    for (const CHOIDev *d : mgr.GetDevices())
        names << d->GetHostName();
    return names;
}

// This is the device list in the documents folder. LoadDevInfoFile reads this file,
// SaveDevInfoFile() without a path writes it, and its "damaged-*" backups sit beside it.
QString documentsList()
{
    return GetDocumentsPath() + QStringLiteral("durezizedavi.vov");
}

// Runs the workbook dump script with python3 and returns its JSON output as an object. The caller
// checks that object for cells, widths and styles.
QJsonObject dumpWorkbook(const QString &path)
{
    QProcess process;
    process.start(QStringLiteral("/usr/bin/python3"),
                  {QStringLiteral(ORVIX_SPREADSHEET_SCRIPTS "/dump_workbook.py"), path});
    // A timeout after 60 s or a non-zero exit prints the script's stderr and returns an empty
    // object. The caller's isEmpty check then fails the test. Output that is not valid JSON also
    // yields an empty object from QJsonDocument.
    if (!process.waitForFinished(60000) || process.exitCode() != 0) {
        qWarning().noquote() << process.readAllStandardError();
        return QJsonObject();
    }
    return QJsonDocument::fromJson(process.readAllStandardOutput()).object();
}

} // namespace

// Every test builds fresh registries on the shared temporary folder m_dir. The product
// configuration is therefore written there once and reused. The files in the documents folder are
// cleared before each test by init().
class tst_DevInfoFile : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    // A registry holding three devices; the first has three schedules.
    std::unique_ptr<CHOIDevMgr> filledRegistry()
    {
        // If the registry cannot load its products, this returns nullptr, so the caller's QVERIFY
        // fails before any device is built.
        auto mgr = makeRegistry(m_dir);
        if (!mgr)
            return nullptr;
        // Creates a device for the product found from its host name, sets its address and
        // location, and adds it. It returns the device so that the caller can set more fields.
        const auto add = [&](const QString &hostName, const QString &ip, const QString &building,
                             const QString &floor) {
            CHOIDev *d = mgr->CreateDevice(*mgr->FindProduct(hostName));
            d->SetHostName(hostName);
            d->SetIpAddr(ip);
            // The size is read before AddDevice, so the three devices get the MACs
            // 02:00:7f:00:01:01, :02 and :03 in the order they are added.
            d->SetMac(QStringLiteral("02:00:7f:00:01:0%1").arg(mgr->GetDevices().size() + 1));
            d->SetBuilding(building);
            d->SetFloor(floor);
            mgr->AddDevice(d);
            return d;
        };
        // The first device gets a value in every field the file carries. This way the round trip
        // compares values that differ from the defaults, not defaults with defaults.
        CHOIDev *tx = add(QStringLiteral("TXE-Room101"), QStringLiteral("127.0.1.1"), QStringLiteral("Main"),
                          QStringLiteral("Floor 1"));
        tx->SetName(QStringLiteral("Lecture hall"));
        tx->SetSpare1(QStringLiteral("ir-1"));
        tx->SetIPMode(CHOIDev::E_IM_STATIC);
        tx->SetNetmask(QStringLiteral("255.255.0.0"));
        tx->SetDisplay(QStringLiteral("Room 101"));
        tx->SetSysPwr(QStringLiteral("on"));
        tx->SetCh(QStringLiteral("2"));
        tx->SetText1(QStringLiteral("SN-0001"));
        tx->SetScene(QStringLiteral("scene 3"));
        // The weekly schedule has two weekday entries, 1 and 3. The yearly one has two year
        // entries, an end date, is inactive and uses a date limit. The daily one has no entries
        // and ends after 7 runs at 17:45:30. Together they cover each end type.
        T_tagSchedule weekly = schedule(E_SP_WEEKLY, {1, 3}, QStringLiteral("SYSTEM POWER ON"));
        T_tagSchedule yearly = schedule(E_SP_YEARLY, {2026, 2027}, QStringLiteral("DISPLAY OFF"));
        yearly.m_nEndType = E_SE_BY_DATE;
        yearly.m_u16EndYear = 2027;
        yearly.m_u16EndMonth = 12;
        yearly.m_u16EndDay = 31;
        yearly.m_bActivited = false;
        yearly.m_bLimitDate = true;
        yearly.m_nWeekdays = 127;
        T_tagSchedule counted = schedule(E_SP_DAILY, {}, QStringLiteral("INPUT SELECT(3)"));
        counted.m_strCommand = QStringLiteral("set dev ch 3");
        counted.m_nEndType = E_SE_AFTER_COUNT;
        counted.m_nEndCount = 7;
        counted.m_u8ExecHour = 17;
        counted.m_u8ExecMinute = 45;
        counted.m_u8ExecSecond = 30;
        // AddSchedule is expected to return the new schedule's position, 0, 1 and 2 in turn. Any
        // other value returns nullptr, so the test that asked for this registry fails at its
        // QVERIFY.
        if (tx->AddSchedule(weekly) != 0 || tx->AddSchedule(yearly) != 1 || tx->AddSchedule(counted) != 2)
            return nullptr;
        // The ":2" suffix is what later makes this device's hostname_id "2" in the written file.
        CHOIDev *rx = add(QStringLiteral("RXE-Room102:2"), QStringLiteral("127.0.1.2"),
                          QStringLiteral("Main"), QStringLiteral("Floor 1"));
        // Setting these two fields here gives the file layout test its second hostname_id, ip_mode
        // and search_type values to check.
        rx->SetSearchType(CHOIDev::E_SEARCH_DIRECT);
        rx->SetIPMode(CHOIDev::E_IM_DHCP);
        // This device has no building and no floor. It is the single unlocated device the round
        // trip counts, and its missing name is written under its display name.
        add(QStringLiteral("TXE-Store"), QStringLiteral("127.0.1.3"), QString(), QString());
        // A TTL of 32 differs from the 16 that listFile writes by default, so a read-back 32 must
        // have come from this registry.
        mgr->SetMulticastTTL(32);
        return mgr;
    }

private slots:
    void initTestCase()
    {
        // Every test writes into m_dir, so the run stops here if the temporary folder could not be
        // made.
        QVERIFY(m_dir.isValid());
        // Long before every schedule starts: no device's checker fires during these tests.
        Clock::setNow(QDateTime(QDate(2000, 1, 1), QTime(8, 0, 0)));
    }

    // Removes the device list, the legacy file and both per-product files. Each start-up load test
    // then sees only the files it writes itself. Backups named "damaged-*" are not removed here,
    // so the tests that make them delete them.
    void init()
    {
        QFile::remove(documentsList());
        QFile::remove(GetLegacyDevListFilePath());
        for (const char *product : {"TXE", "RXE"})
            QFile::remove(GetDocumentsPath() + QLatin1String(product) + QStringLiteral(".vov"));
    }

    // Saves the filled registry, imports the file into a fresh one and compares field by field. It
    // then writes the result again and compares bytes.
    void roundTripKeepsDevicesLocationsAndSchedules()
    {
        auto saved = filledRegistry();
        QVERIFY(saved);
        const QString path = m_dir.filePath(QStringLiteral("round.vov"));
        QVERIFY(saved->SaveDevInfoFile(path));

        auto loaded = makeRegistry(m_dir);
        QVERIFY(loaded);
        QVERIFY(loaded->ImportDevInfoFile(path));
        // After an import, the registry remembers the imported path as its device-list file.
        QCOMPARE(loaded->GetDevInfoFile(), path);
        QCOMPARE(loaded->GetMulticastTTL(), 32);
        QCOMPARE(loaded->GetDevices().size(), 3);
        // Devices and schedules are compared by position, so the import must keep the order in
        // which they were written.
        for (int i = 0; i < 3; ++i) {
            const CHOIDev *a = saved->GetDevices().at(i);
            const CHOIDev *b = loaded->GetDevices().at(i);
            QCOMPARE(deviceFields(b), deviceFields(a));
            QCOMPARE(b->GetSchedules().size(), a->GetSchedules().size());
            for (int j = 0; j < a->GetSchedules().size(); ++j)
                QCOMPARE(fields(*b->GetSchedules().at(j)), fields(*a->GetSchedules().at(j)));
        }
        QCOMPARE(loaded->GetDevices().at(0)->GetName(), QStringLiteral("Lecture hall"));
        // A device without a name of its own is written under its display name.
        QCOMPARE(loaded->GetDevices().at(2)->GetName(), QStringLiteral("Orvix TX-Store"));
        QStringList buildings;
        // Only "Main" counts as a building: the third device has an empty building, and it is the
        // one unlocated device.
        QCOMPARE(loaded->GetBuildings(buildings), 1);
        QList<CHOIDev *> unlocated;
        QCOMPARE(loaded->GetUnlocatedDevices(unlocated), 1);

        // The same registry written again gives the same file.
        const QString again = m_dir.filePath(QStringLiteral("again.vov"));
        QVERIFY(loaded->SaveDevInfoFile(again));
        // Equal bytes show that writing does not depend on the state left by the first registry.
        // The same content always gives the same file.
        QCOMPARE(readFile(again), readFile(path));
    }

    // Reads the saved file back with the fixture's XML reader and checks element nesting, the
    // order of attributes and how values are formatted.
    void fileLayoutAndAttributeOrder()
    {
        auto mgr = filledRegistry();
        QVERIFY(mgr);
        const QString path = m_dir.filePath(QStringLiteral("layout.vov"));
        QVERIFY(mgr->SaveDevInfoFile(path));
        const QByteArray raw = readFile(path);
        QVERIFY(raw.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));
        // Eight spaces before a device item is the indentation the saved file is expected to use
        // at that depth.
        QVERIFY(raw.contains("\n        <item")); // indented

        const QList<Element> all = elements(raw);
        QVERIFY(!all.isEmpty());
        QStringList paths;
        for (const Element &e : all)
            paths << e.path;
        const QString dev = QStringLiteral("/vov/devices/item"),
                      sch = QStringLiteral("/vov/devices/schedules");
        const QString item = sch + QStringLiteral("/item"), list = item + QStringLiteral("/listtype");
        // Each device item is followed by a sibling schedules element, not nested in it. Traced:
        // the first device has weekly (two listtype), yearly (two listtype) and daily (none). The
        // second and third devices have empty schedules.
        QCOMPARE(paths, (QStringList{"/vov", "/vov/devices", dev, sch, item, list, list, item, list, list,
                                     item, dev, sch, dev, sch}));

        QCOMPARE(all.at(0).names(), (QStringList{"ver", "custom_multicast_ip", "custom_multicast_ttl"}));
        QCOMPARE(all.at(0).value("ver"), QStringLiteral("1.0"));
        // The custom multicast flag is always written as "0" here; notRestored shows that a "1" in
        // a file is not taken over.
        QCOMPARE(all.at(0).value("custom_multicast_ip"), QStringLiteral("0"));
        QCOMPARE(all.at(0).value("custom_multicast_ttl"), QStringLiteral("32"));

        // Index 2 is the first device, after vov (0) and devices (1).
        const Element &tx = all.at(2);
        QCOMPARE(tx.names(), (QStringList{"name", "ir_dev", "comm_type", "ip_mode", "hostname_id", "hostname",
                                          "ipaddr", "building", "floor", "mac", "display", "syspwr", "ch",
                                          "netmask", "serial", "scene", "search_type"}));
        QCOMPARE(tx.value("comm_type"), QStringLiteral("E_CT_TELNET"));
        QCOMPARE(tx.value("ip_mode"), QStringLiteral("E_IM_STATIC"));
        QCOMPARE(tx.value("search_type"), QStringLiteral("E_SEARCH_MULTICAST"));
        // "TXE-Room101" has no colon and gets "1". The RX device at index 11 is named
        // "RXE-Room102:2" and gets "2".
        QCOMPARE(tx.value("hostname_id"), QStringLiteral("1"));
        QCOMPARE(all.at(11).value("hostname_id"), QStringLiteral("2")); // "RXE-Room102:2"
        QCOMPARE(all.at(11).value("ip_mode"), QStringLiteral("E_IM_DHCP"));
        QCOMPARE(all.at(11).value("search_type"), QStringLiteral("E_SEARCH_DIRECT"));

        // Index 4 is the weekly schedule, the first item under the first device's schedules at
        // index 3.
        const Element &weekly = all.at(4);
        QCOMPARE(weekly.names(), (QStringList{"type", "activited", "limit_date", "weekdays", "exec_time",
                                              "start_date", "end_type", "end_count", "end_date", "command",
                                              "commandshow", "startshow", "patternshow", "endshow"}));
        // E_SP_WEEKLY is written as "3". Times and dates are written without zero padding, so
        // 07:05:00 becomes "7:5:0".
        QCOMPARE(weekly.value("type"), QStringLiteral("3"));
        QCOMPARE(weekly.value("exec_time"), QStringLiteral("7:5:0"));
        QCOMPARE(weekly.value("start_date"), QStringLiteral("2026-1-5"));
        // A schedule that never ends still carries an end_date, with all three parts zero.
        QCOMPARE(weekly.value("end_date"), QStringLiteral("0-0-0"));
        // The weekly record never set m_nWeekdays, yet "255" is expected in the file.
        QCOMPARE(weekly.value("weekdays"), QStringLiteral("255"));
        QCOMPARE(all.at(5).value("type_time"), QStringLiteral("1"));
        QCOMPARE(all.at(6).value("type_time"), QStringLiteral("3"));
        // Index 10 is the daily schedule. Its end_count of 7 and its unpadded 17:45:30 check the
        // after-count end type.
        QCOMPARE(all.at(10).value("exec_time"), QStringLiteral("17:45:30"));
        QCOMPARE(all.at(10).value("end_count"), QStringLiteral("7"));
    }

    void notRestored()
    {
        // "hostname_id" is derived from the host name and "custom_multicast_ip" stays 0.
        const QString path = m_dir.filePath(QStringLiteral("notrestored.vov"));
        // The file claims hostname_id 9 and custom_multicast_ip 1. Neither of these values may
        // survive the import.
        QVERIFY(writeFile(
            path, listFile("<item comm_type=\"E_CT_TELNET\" hostname_id=\"9\" hostname=\"TXE-A:4\"/>\n",
                           "custom_multicast_ip=\"1\" custom_multicast_ttl=\"20\"")));
        auto mgr = makeRegistry(m_dir);
        QVERIFY(mgr);
        QVERIFY(mgr->ImportDevInfoFile(path));
        QCOMPARE(mgr->GetDevices().size(), 1);
        // The index comes from the ":4" in the host name, not from the hostname_id attribute.
        QCOMPARE(mgr->GetDevices().at(0)->GetDevIndex(), QStringLiteral("4"));
        QCOMPARE(int(mgr->GetCustomMulticastFlag()), 0);
        QCOMPARE(mgr->GetMulticastTTL(), 20);
    }

    // Each row pairs a host name holding odd characters after the colon with the device index the
    // registry is expected to derive from it.
    void deviceIndexIsTheSameAfterTheNextStart_data()
    {
        QTest::addColumn<QString>("hostName");
        QTest::addColumn<QString>("index");
        // The literal is split because a C++ hex escape takes every hex digit that follows it:
        // "\x0112" would be one character, not \x01 followed by "12".
        QTest::newRow("control character after the colon") << QStringLiteral("TXE-A:\x01"
                                                                             "12")
                                                           << "12";
        // Here too the split keeps the escape as \x1b with "4" after it. The expected index "34"
        // joins the digits on both sides of it.
        QTest::newRow("escape sequence inside the digits") << QStringLiteral("TXE-A:3\x1b"
                                                                             "4")
                                                           << "34";
        QTest::newRow("lone surrogate after the colon")
            << (QStringLiteral("TXE-A:") + QChar(0xD800) + "7") << "7";
        // A tab after the colon gives index "1", not "9".
        QTest::newRow("tab after the colon") << QStringLiteral("TXE-A:\t9") << "1";
    }

    // Whatever the save does to the odd characters in the host name, the index after a save and a
    // new import must match the one computed when the device was first added.
    void deviceIndexIsTheSameAfterTheNextStart()
    {
        QFETCH(QString, hostName);
        QFETCH(QString, index);
        const QString path = m_dir.filePath(QStringLiteral("index.vov"));
        {
            auto mgr = makeRegistry(m_dir);
            QVERIFY(mgr);
            CHOIDev *dev = mgr->CreateDevice(*mgr->FindProduct(hostName));
            dev->SetHostName(hostName);
            mgr->AddDevice(dev);
            QCOMPARE(dev->GetDevIndex(), index);
            QVERIFY(mgr->SaveDevInfoFile(path));
        }
        auto mgr = makeRegistry(m_dir);
        QVERIFY(mgr);
        QVERIFY(mgr->ImportDevInfoFile(path));
        QCOMPARE(mgr->GetDevices().size(), 1);
        QCOMPARE(mgr->GetDevices().at(0)->GetDevIndex(), index);
    }

    void deviceDropRules_data()
    {
        // The item under test is either kept, together with the schedules after it, or dropped
        // together with them.
        QTest::addColumn<QByteArray>("item");
        QTest::addColumn<bool>("kept");
        QTest::newRow("valid") << deviceItem("TXE-1") << true;
        QTest::newRow("rx product") << deviceItem("RXE-1") << true;
        QTest::newRow("no comm_type") << deviceItem("TXE-1", "ip_mode=\"E_IM_DHCP\"") << false;
        QTest::newRow("unknown comm_type") << deviceItem("TXE-1", "comm_type=\"E_CT_SERIAL\"") << false;
        QTest::newRow("comm_type as number") << deviceItem("TXE-1", "comm_type=\"0\"") << false;
        QTest::newRow("host name of no product") << deviceItem("ZZZ-1") << false;
        // A host name without a dash still finds its product and is kept.
        QTest::newRow("host name without a dash") << deviceItem("TXE") << true;
        // An item whose product has show="no" in the configuration is dropped, the same as a host
        // name that matches no product.
        QTest::newRow("product shown no") << deviceItem("HID-1") << false;
    }

    void deviceDropRules()
    {
        QFETCH(QByteArray, item);
        QFETCH(bool, kept);
        // The item is followed by schedules; a dropped item takes them with it and leaves
        // the device before it untouched.
        const QByteArray before = deviceItem("TXE-first") + "<schedules/>\n";
        // The schedules follow the item under test. So when that item is dropped, they have no
        // device of their own.
        const QByteArray schedules =
            "<schedules>" + scheduleItem("4", "SYSTEM POWER ON", {}) + "</schedules>\n";
        const QString path = m_dir.filePath(QStringLiteral("drop.vov"));
        QVERIFY(writeFile(path, listFile(before + item + schedules)));
        auto mgr = makeRegistry(m_dir);
        QVERIFY(mgr);
        QVERIFY(mgr->ImportDevInfoFile(path));
        QCOMPARE(mgr->GetDevices().size(), kept ? 2 : 1);
        // The first device had an empty schedules element, so it must still have none. This is
        // true even when the item after it was dropped, which shows that orphaned schedules are
        // not given to the device before.
        QCOMPARE(mgr->GetDevices().at(0)->GetSchedules().size(), 0);
        if (kept)
            QCOMPARE(mgr->GetDevices().at(1)->GetSchedules().size(), 1);
    }

    // Of the six schedules, only A (pattern 3) and F (pattern 5) are kept. "abc" and 4294967301
    // (that is 2^32 + 5, which would wrap to 5 if read as 32 bits) are dropped like patterns 6 and
    // 0.
    void scheduleDropRules()
    {
        // Pattern 6 or more (or 0) drops the schedule and its list entries; the entries
        // never land on the schedule before it.
        const QByteArray schedules = "<schedules>" + scheduleItem("3", "A", {1}) +
                                     scheduleItem("6", "B", {2, 3}) + scheduleItem("0", "C", {4}) +
                                     scheduleItem("abc", "D", {5}) + scheduleItem("4294967301", "E", {6}) +
                                     scheduleItem("5", "F", {}) + "</schedules>\n";
        const QString path = m_dir.filePath(QStringLiteral("scheduledrop.vov"));
        QVERIFY(writeFile(path, listFile(deviceItem("TXE-1") + schedules)));
        auto mgr = makeRegistry(m_dir);
        QVERIFY(mgr);
        QVERIFY(mgr->ImportDevInfoFile(path));
        QCOMPARE(mgr->GetDevices().size(), 1);
        const QList<T_tagSchedule *> list = mgr->GetDevices().at(0)->GetSchedules();
        QCOMPARE(list.size(), 2);
        QCOMPARE(list.at(0)->m_strCommandShow, QStringLiteral("A"));
        // A keeps exactly its own entry 1, so the entries 2, 3, 4, 5 and 6 of the dropped
        // schedules attach to nothing.
        QCOMPARE(list.at(0)->m_listTypeTime, (QList<qint32>{1}));
        QCOMPARE(list.at(1)->m_strCommandShow, QStringLiteral("F"));
        QCOMPARE(list.at(1)->m_nType, 5);
    }

    void multicastTTL_data()
    {
        QTest::addColumn<QByteArray>("attribute");
        QTest::addColumn<int>("ttl");
        // Zero, non-numbers, no attribute, an empty value, negative values and values above a byte
        // are all expected to give 16. In-range values such as 32 and 1 are kept.
        QTest::newRow("0") << QByteArray("custom_multicast_ttl=\"0\"") << 16;
        QTest::newRow("letters") << QByteArray("custom_multicast_ttl=\"abc\"") << 16;
        QTest::newRow("absent") << QByteArray() << 16;
        QTest::newRow("empty") << QByteArray("custom_multicast_ttl=\"\"") << 16;
        QTest::newRow("negative") << QByteArray("custom_multicast_ttl=\"-5\"") << 16;
        QTest::newRow("beyond a byte") << QByteArray("custom_multicast_ttl=\"300\"") << 16;
        QTest::newRow("32") << QByteArray("custom_multicast_ttl=\"32\"") << 32;
        QTest::newRow("1") << QByteArray("custom_multicast_ttl=\"1\"") << 1;
    }

    void multicastTTL()
    {
        QFETCH(QByteArray, attribute);
        QFETCH(int, ttl);
        const QString path = m_dir.filePath(QStringLiteral("ttl.vov"));
        QVERIFY(writeFile(path, listFile(QByteArray(), attribute)));
        auto mgr = makeRegistry(m_dir);
        QVERIFY(mgr);
        // A TTL of 40 is set first. So reading 16 proves that the import puts in its own default
        // and does not leave the earlier value in place.
        mgr->SetMulticastTTL(40);
        QVERIFY(mgr->ImportDevInfoFile(path));
        QCOMPARE(mgr->GetMulticastTTL(), ttl);
        const QString written = m_dir.filePath(QStringLiteral("ttl-written.vov"));
        QVERIFY(mgr->SaveDevInfoFile(written));
        // value(0) is the top element. QList::value returns an empty Element when the list is
        // empty, so an unparsable file fails this comparison instead of crashing.
        QCOMPARE(elements(readFile(written)).value(0).value("custom_multicast_ttl"), QString::number(ttl));
    }

    void unpaddedTimeReadAndWrittenBack()
    {
        // The times and dates are unpadded, end_count is absent and there are no list entries,
        // which is the smallest schedule item that is still read.
        const QByteArray schedules = "<schedules><item type=\"4\" activited=\"1\" exec_time=\"7:5:0\""
                                     " start_date=\"2026-1-5\" end_type=\"3\" end_date=\"2026-12-31\""
                                     " commandshow=\"X\"/></schedules>\n";
        const QString path = m_dir.filePath(QStringLiteral("time.vov"));
        QVERIFY(writeFile(path, listFile(deviceItem("TXE-1") + schedules)));
        auto mgr = makeRegistry(m_dir);
        QVERIFY(mgr);
        QVERIFY(mgr->ImportDevInfoFile(path));
        const T_tagSchedule *s = mgr->GetDevices().value(0)->GetSchedules().value(0);
        QVERIFY(s);
        QCOMPARE(QTime(s->m_u8ExecHour, s->m_u8ExecMinute, s->m_u8ExecSecond), QTime(7, 5, 0));
        QCOMPARE(QDate(s->m_u16StartYear, s->m_u16StartMonth, s->m_u16StartDay), QDate(2026, 1, 5));
        QVERIFY(s->m_bActivited);
        // end_count is absent from the item, and the result is 0.
        QCOMPARE(s->m_nEndCount, 0); // missing numbers read as 0
        const QString written = m_dir.filePath(QStringLiteral("time-written.vov"));
        QVERIFY(mgr->SaveDevInfoFile(written));
        const QList<Element> all = elements(readFile(written));
        // Index 4 is the schedule item after vov, devices, the device item and schedules. Its
        // values must come back in the same unpadded form they were read in.
        QCOMPARE(all.value(4).value("exec_time"), QStringLiteral("7:5:0"));
        QCOMPARE(all.value(4).value("start_date"), QStringLiteral("2026-1-5"));
        QCOMPARE(all.value(4).value("end_date"), QStringLiteral("2026-12-31"));
    }

    void startUpLoadMigratesTheLegacyFile()
    {
        // init removed the device list, so the load below can only find the legacy file.
        QVERIFY(!QFile::exists(documentsList()));
        const QByteArray content = listFile(deviceItem("TXE-legacy") + "<schedules/>\n");
        QVERIFY(writeFile(GetLegacyDevListFilePath(), content));
        auto mgr = makeRegistry(m_dir);
        QVERIFY(mgr);
        // The legacy file is read, then copied byte for byte to the device list, which the
        // registry now uses. The legacy file itself stays.
        QVERIFY(mgr->LoadDevInfoFile());
        QCOMPARE(hostNames(*mgr), QStringList{"TXE-legacy"});
        QCOMPARE(mgr->GetDevInfoFile(), documentsList());
        QCOMPARE(readFile(documentsList()), content);
        QVERIFY(QFile::exists(GetLegacyDevListFilePath())); // left in place
    }

    void startUpLoadFallsBackToProductFiles()
    {
        // No device list: one older file per product, read in product order; the same
        // device named in two files is there twice.
        QVERIFY(
            writeFile(GetDocumentsPath() + "RXE.vov", listFile(deviceItem("RXE-1") + deviceItem("TXE-9"))));
        // The TXE file holds TXE-9 and the RXE file holds RXE-1 and TXE-9. The expected order,
        // TXE-9, RXE-1, TXE-9, shows that TXE's file is read first, as TXE comes first in the
        // configuration.
        QVERIFY(writeFile(GetDocumentsPath() + "TXE.vov", listFile(deviceItem("TXE-9"))));
        auto mgr = makeRegistry(m_dir);
        QVERIFY(mgr);
        QVERIFY(mgr->LoadDevInfoFile());
        QCOMPARE(hostNames(*mgr), (QStringList{"TXE-9", "RXE-1", "TXE-9"}));

        // With a device list present, the product files are not read.
        QVERIFY(writeFile(documentsList(), listFile(deviceItem("TXE-main"))));
        auto again = makeRegistry(m_dir);
        QVERIFY(again);
        QVERIFY(again->LoadDevInfoFile());
        QCOMPARE(hostNames(*again), QStringList{"TXE-main"});
    }

    void damagedFilesKeepWhatIsSafe_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("imported");
        QTest::addColumn<QStringList>("devices");
        // Two devices, each followed by one schedule. The second schedules element is left open
        // for the rows to close or cut.
        const QByteArray two = deviceItem("TXE-1") + "<schedules>" + scheduleItem("4", "A", {}) +
                               "</schedules>\n" + deviceItem("TXE-2") + "<schedules>" +
                               scheduleItem("4", "B", {});
        // Cutting 40 bytes from the full list loses the closing tags. Both devices are still
        // expected, but the import reports failure because the file was not read whole.
        QTest::newRow("cut short") << listFile(two + "</schedules>").left(listFile(two).size() - 40) << false
                                   << QStringList{"TXE-1", "TXE-2"};
        QTest::newRow("not xml") << QByteArray("this is no device list \x01\x02") << false << QStringList();
        QTest::newRow("empty") << QByteArray() << false << QStringList();
        // A top element other than vov yields no devices, even when a valid item sits inside.
        QTest::newRow("other top element")
            << QByteArray("<hoiprod><devices>" + deviceItem("TXE-1") + "</devices></hoiprod>") << false
            << QStringList();
        // The three nested entity levels would expand the name to 1000 characters. The file is
        // expected to be refused with no device read.
        QTest::newRow("entity expansion")
            << QByteArray("<?xml version=\"1.0\"?><!DOCTYPE vov [<!ENTITY a \"aaaaaaaaaa\">"
                          "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\"><!ENTITY c "
                          "\"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\">]>"
                          "<vov><devices><item name=\"&c;\" comm_type=\"E_CT_TELNET\" "
                          "hostname=\"TXE-1\"/></devices></vov>")
            << false << QStringList();
        // The name refers to an outside file. No device may be read, and the check below makes
        // sure no loaded name holds text from such a file.
        QTest::newRow("external entity")
            << QByteArray("<?xml version=\"1.0\"?><!DOCTYPE vov [<!ENTITY x SYSTEM \"file:///etc/passwd\">]>"
                          "<vov><devices><item name=\"&x;\" comm_type=\"E_CT_TELNET\" "
                          "hostname=\"TXE-1\"/></devices></vov>")
            << false << QStringList();
        // The first item comes before the undeclared entity and is kept. The second item, which
        // uses the entity, is not.
        QTest::newRow("undeclared entity")
            << listFile(deviceItem("TXE-1") +
                        "<item name=\"&x;\" comm_type=\"E_CT_TELNET\" hostname=\"TXE-2\"/>")
            << false << QStringList{"TXE-1"};
        // Elements the layout does not have: what sits in the known places is read, but the
        // file is not taken as read whole.
        QTest::newRow("deep nesting") << listFile(deviceItem("TXE-1") + QByteArray("<a>").repeated(5000) +
                                                  QByteArray("</a>").repeated(5000) + deviceItem("TXE-2"))
                                      << false << QStringList{"TXE-1", "TXE-2"};
    }

    void damagedFilesKeepWhatIsSafe()
    {
        QFETCH(QByteArray, content);
        QFETCH(bool, imported);
        QFETCH(QStringList, devices);
        const QString path = m_dir.filePath(QStringLiteral("damaged.vov"));
        QVERIFY(writeFile(path, content));
        auto mgr = makeRegistry(m_dir);
        QVERIFY(mgr);
        // The result of the import and the devices kept are checked separately, since a damaged
        // file can still yield some devices.
        QCOMPARE(mgr->ImportDevInfoFile(path), imported);
        QCOMPARE(hostNames(*mgr), devices);
        for (const CHOIDev *d : mgr->GetDevices())
            QVERIFY(!d->GetName().contains(QLatin1String("root:")));
    }

    void damagedListIsKeptBeforeItIsSavedAgain()
    {
        const QByteArray whole =
            listFile(deviceItem("TXE-1") + "<schedules/>\n" + deviceItem("TXE-2") + "<schedules/>\n");
        // Dropping 30 bytes cuts off the end of the file while keeping both device items.
        const QByteArray content = whole.left(whole.size() - 30); // cut short
        QVERIFY(writeFile(documentsList(), content));
        auto mgr = makeRegistry(m_dir);
        QVERIFY(mgr);
        QVERIFY(mgr->LoadDevInfoFile());
        // Saving over a list that loaded damaged first keeps its bytes in exactly one "damaged-*"
        // backup beside it.
        QVERIFY(mgr->SaveDevInfoFile()); // what the window does at exit
        const QStringList backups = QDir(GetDocumentsPath()).entryList({"durezizedavi.vov.damaged-*"});
        QCOMPARE(backups.size(), 1);
        QCOMPARE(readFile(GetDocumentsPath() + backups.first()), content);
        // The backup is removed so that later tests counting backups start from none.
        QFile::remove(GetDocumentsPath() + backups.first());
    }

    void listWithItemsLeftOutIsKeptBeforeItIsSavedAgain_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<int>("leftOut");
        const QByteArray first = deviceItem("TXE-1") + "<schedules/>\n";
        // A list read entirely leaves nothing out and must make no backup.
        QTest::newRow("everything taken") << listFile(first) << 0;
        // A product the configuration no longer shows: its rooms and schedules are not in
        // the registry, and the save at exit would drop them from the file for good.
        QTest::newRow("device of a hidden product")
            << listFile(first + deviceItem("HID-1") + "<schedules>" +
                        scheduleItem("4", "SYSTEM POWER ON", {}) + "</schedules>\n")
            << 2;
        // A schedule with pattern 7 counts as 1. Its listtype entry is not counted on its own.
        QTest::newRow("schedule of an unknown pattern")
            << listFile(deviceItem("TXE-1") + "<schedules>" + scheduleItem("7", "SYSTEM POWER ON", {1}) +
                        "</schedules>\n")
            << 1;
    }

    void listWithItemsLeftOutIsKeptBeforeItIsSavedAgain()
    {
        QFETCH(QByteArray, content);
        QFETCH(int, leftOut);
        const QString path = m_dir.filePath(QStringLiteral("leftout.vov"));
        QVERIFY(writeFile(path, content));
        auto reader = makeRegistry(m_dir);
        QVERIFY(reader);
        // Starting at -1 shows that Import really wrote the count.
        int nLeftOut = -1;
        QCOMPARE(CDevInfoFile::Import(*reader, path, &nLeftOut), CDevInfoFile::E_RR_OK);
        QCOMPARE(nLeftOut, leftOut);

        QVERIFY(writeFile(documentsList(), content));
        auto mgr = makeRegistry(m_dir);
        QVERIFY(mgr);
        QVERIFY(mgr->LoadDevInfoFile());
        // Only TXE-1 reaches the registry; in the hidden-product row, HID-1 and its schedule are
        // the parts left out.
        QCOMPARE(mgr->GetDevices().size(), 1);
        QVERIFY(mgr->SaveDevInfoFile()); // what the window does at exit
        const QStringList backups = QDir(GetDocumentsPath()).entryList({"durezizedavi.vov.damaged-*"});
        // A backup of the original bytes is made only when the load left something out. A fully
        // read list is saved over without one.
        QCOMPARE(backups.size(), leftOut > 0 ? 1 : 0);
        for (const QString &backup : backups) {
            QCOMPARE(readFile(GetDocumentsPath() + backup), content);
            QFile::remove(GetDocumentsPath() + backup);
        }
    }

    void listThatCannotBeOpenedIsReported()
    {
        // A folder where the list should be stands for a file that cannot be opened.
        QVERIFY(QDir().mkpath(documentsList()));
        auto mgr = makeRegistry(m_dir);
        QVERIFY(mgr);
        QVERIFY(!mgr->LoadDevInfoFile());
        // The folder must go, or later tests could not write the list at this path.
        QVERIFY(QDir().rmdir(documentsList()));
    }

    void listNotReadWholeIsKeptAndNeverEmptied_data()
    {
        QTest::addColumn<QByteArray>("content");
        // The outcome is kept as an int so that the data table needs no registered enum type.
        QTest::addColumn<int>("outcome"); // CHOIDevMgr::E_DevInfoLoad
        QTest::addColumn<QStringList>("devices");
        const QByteArray one =
            deviceItem("TXE-1") + "<schedules>" + scheduleItem("4", "A", {}) + "</schedules>\n";
        const QByteArray two = deviceItem("TXE-2") + "<schedules/>\n";
        // Well-formed, but in a layout this reader does not know: nothing is read.
        QTest::newRow("wrapped devices")
            << QByteArray("<?xml version=\"1.0\"?>\n<vov ver=\"1.0\">\n<site><devices>\n" + one + two +
                          "</devices></site>\n</vov>\n")
            << int(CHOIDevMgr::E_DL_NOT_READ) << QStringList();
        QTest::newRow("wrapped top element")
            << QByteArray("<?xml version=\"1.0\"?>\n<backup><vov ver=\"1.0\"><devices>" + one + two +
                          "</devices></vov></backup>\n")
            << int(CHOIDevMgr::E_DL_NOT_READ) << QStringList();
        QTest::newRow("wrapped items") << listFile("<group>" + one + two + "</group>\n")
                                       << int(CHOIDevMgr::E_DL_NOT_READ) << QStringList();
        // Only 20 bytes of the first item are kept, so the cut comes before any whole device.
        QTest::newRow("cut before the first device")
            << listFile(one + two).left(listFile(one + two).indexOf("<item") + 20)
            << int(CHOIDevMgr::E_DL_NOT_READ) << QStringList();
        // Part of it in the known places: that part is read and saved, the rest is kept.
        QTest::newRow("second device wrapped") << listFile(one + "<group>" + two + "</group>\n")
                                               << int(CHOIDevMgr::E_DL_PARTLY_READ) << QStringList{"TXE-1"};
    }

    void listNotReadWholeIsKeptAndNeverEmptied()
    {
        QFETCH(QByteArray, content);
        QFETCH(int, outcome);
        QFETCH(QStringList, devices);
        QVERIFY(writeFile(documentsList(), content));
        QString firstBackup;
        // A second start shows that a list still unreadable does not get a second backup and is
        // not overwritten.
        for (int start = 0; start < 2; ++start) {
            auto mgr = makeRegistry(m_dir);
            QVERIFY(mgr);
            // When nothing was read, the load returns false and every kind of save must refuse.
            const bool bNothingRead = outcome == CHOIDevMgr::E_DL_NOT_READ;
            QCOMPARE(mgr->LoadDevInfoFile(), !bNothingRead);
            QCOMPARE(hostNames(*mgr), devices);
            const CHOIDevMgr::T_tagDevInfoLoad &load = mgr->GetDevInfoLoad();
            QCOMPARE(int(load.eResult), outcome);
            QCOMPARE(load.strPath, documentsList());
            QCOMPARE(load.nDevices, devices.size());
            // The backup holds the list's exact bytes.
            QCOMPARE(readFile(load.strBackupPath), content);
            // A list that stays unreadable start after start is kept once.
            if (start == 0)
                firstBackup = load.strBackupPath;
            QCOMPARE(load.strBackupPath, firstBackup);
            QCOMPARE(QDir(GetDocumentsPath()).entryList({"durezizedavi.vov.damaged-*"}).size(), 1);

            // What the window does at exit, and the schedule editor after a change: neither
            // writes an empty list over it.
            QCOMPARE(mgr->IsDevInfoSaveAllowed(), !bNothingRead);
            QCOMPARE(mgr->SaveDevInfoFile(), !bNothingRead);
            QCOMPARE(CDevInfoFile::Save(*mgr, documentsList()), !bNothingRead);
            // A partly read list is saved once and then holds only the part that was read, so a
            // second start would test something else.
            if (!bNothingRead)
                break;
            // The refusal leaves a save state that names the unreadable list as its cause, and the
            // file on disk is still unchanged.
            QCOMPARE(mgr->GetDevInfoSaveState(), CHOIDevMgr::E_DS_LIST_UNREADABLE);
            QCOMPARE(readFile(documentsList()), content);
        }
        // After the save, the list holds only TXE-1 and loads as read whole.
        if (outcome == CHOIDevMgr::E_DL_PARTLY_READ) {
            auto again = makeRegistry(m_dir);
            QVERIFY(again);
            QVERIFY(again->LoadDevInfoFile());
            QCOMPARE(hostNames(*again), devices);
            QCOMPARE(int(again->GetDevInfoLoad().eResult), int(CHOIDevMgr::E_DL_READ_WHOLE));
        }
        // Both starts shared the one backup, so removing it leaves no "damaged-*" file for later
        // tests.
        QVERIFY(QFile::remove(firstBackup));
    }

    void saveGuardHoldsForEveryWriter()
    {
        auto mgr = filledRegistry();
        QVERIFY(mgr);
        const QString path = m_dir.filePath(QStringLiteral("guarded.vov"));
        QVERIFY(CDevInfoFile::Save(*mgr, path));
        const QByteArray before = readFile(path);
        // The building is changed after the first save, so a save that slipped through would
        // change the file.
        mgr->GetDevices().first()->SetBuilding(QStringLiteral("Elsewhere"));
        // Once saving is forbidden, both CDevInfoFile::Save and SaveDevInfoFile must refuse and
        // leave the file's bytes as they were.
        mgr->ForbidDevInfoSave(CHOIDevMgr::E_DS_PROFILE_IMPORTED);
        QVERIFY(!CDevInfoFile::Save(*mgr, path));
        QVERIFY(!mgr->SaveDevInfoFile(path));
        QCOMPARE(readFile(path), before);
    }

    void wrongTypesAndAbsurdValues()
    {
        QByteArray entries;
        // kMaxListEntries + 50 entries, plus the two bad ones below, exceed the cap that the
        // import applies.
        for (int i = 0; i < CDevInfoFile::kMaxListEntries + 50; ++i)
            entries += "<listtype type_time=\"" + QByteArray::number(i) + "\"/>";
        const QByteArray schedules =
            "<schedules><item type=\"1\" activited=\"yes\" limit_date=\"x\" weekdays=\"-7\" "
            "exec_time=\"25:99:x\""
            " start_date=\"99999-13-\" end_type=\"-2\" end_count=\"99999999999\" end_date=\"a-b-c\">"
            "<listtype type_time=\"x\"/><listtype type_time=\"-4\"/>" +
            entries + "</item></schedules>\n";
        const QString path = m_dir.filePath(QStringLiteral("absurd.vov"));
        QVERIFY(
            writeFile(path, listFile(deviceItem("TXE-1", "comm_type=\"E_CT_TELNET\" ip_mode=\"E_IM_BOGUS\""
                                                         " netmask=\"255.255\" search_type=\"7\"") +
                                     schedules)));
        auto mgr = makeRegistry(m_dir);
        QVERIFY(mgr);
        QVERIFY(mgr->ImportDevInfoFile(path));
        const CHOIDev *d = mgr->GetDevices().value(0);
        QVERIFY(d);
        // An unknown ip_mode gives E_IM_AUTOIP, a netmask with two parts is cleared, and an
        // unknown search_type gives multicast. The address itself is kept.
        QCOMPARE(d->GetIPMode(), CHOIDev::E_IM_AUTOIP);
        QCOMPARE(d->GetNetmask(), QString());
        QCOMPARE(d->GetIpAddr(), QStringLiteral("127.0.1.9"));
        QCOMPARE(d->GetSearchType(), CHOIDev::E_SEARCH_MULTICAST);
        const T_tagSchedule *s = d->GetSchedules().value(0);
        QVERIFY(s);
        // Fields that fail to parse read as 0, while out-of-range numbers that do parse are kept
        // as they are: -7, 25 and 99.
        QVERIFY(!s->m_bActivited); // "yes" is no decimal number
        QVERIFY(!s->m_bLimitDate);
        QCOMPARE(s->m_nWeekdays, -7);
        QCOMPARE((QList<int>{s->m_u8ExecHour, s->m_u8ExecMinute, s->m_u8ExecSecond}),
                 (QList<int>{25, 99, 0}));
        // "99999-13-" gives year 0, month 13 and day 0. The year does not fit 16 bits and the day
        // is empty.
        QCOMPARE((QList<int>{s->m_u16StartYear, s->m_u16StartMonth, s->m_u16StartDay}),
                 (QList<int>{0, 13, 0}));
        // end_type -2 reads as 0, while the eleven-digit end_count is clamped to the largest
        // qint32.
        QCOMPARE(s->m_nEndType, 0);
        QCOMPARE(s->m_nEndCount, std::numeric_limits<qint32>::max());
        QCOMPARE(s->m_u16EndYear + s->m_u16EndMonth + s->m_u16EndDay, 0);
        // The list stops at the cap. Its first three entries are 0 ("x"), 0 ("-4") and 0 (the
        // loop's first value).
        QCOMPARE(s->m_listTypeTime.size(), CDevInfoFile::kMaxListEntries);
        QCOMPARE(s->m_listTypeTime.mid(0, 3), (QList<qint32>{0, 0, 0}));
        // Such a record never fires, and saving it gives a file that reads back.
        QVERIFY(!CScheduleList::IsDue(*s, QDateTime(QDate(2026, 1, 1), QTime(1, 40, 0))));
        const QString written = m_dir.filePath(QStringLiteral("absurd-written.vov"));
        QVERIFY(mgr->SaveDevInfoFile(written));
        auto again = makeRegistry(m_dir);
        QVERIFY(again);
        QVERIFY(again->ImportDevInfoFile(written));
        QCOMPARE(fields(*again->GetDevices().value(0)->GetSchedules().value(0)), fields(*s));
    }

    void oversizedOrSpecialFilesAreNotRead()
    {
        auto none = makeRegistry(m_dir);
        QVERIFY(none);
        // A directory, /dev/zero and a file that does not exist are all refused before reading, as
        // failures to open.
        QCOMPARE(CDevInfoFile::Import(*none, m_dir.path()), CDevInfoFile::E_RR_OPEN_FAILED);
        QCOMPARE(CDevInfoFile::Import(*none, QStringLiteral("/dev/zero")), CDevInfoFile::E_RR_OPEN_FAILED);
        QCOMPARE(CDevInfoFile::Import(*none, m_dir.filePath(QStringLiteral("missing.vov"))),
                 CDevInfoFile::E_RR_OPEN_FAILED);

        const QString path = m_dir.filePath(QStringLiteral("huge.vov"));
        QVERIFY(writeFile(path, listFile(deviceItem("TXE-1"))));
        QFile file(path);
        // The file grows to one byte past the limit.
        QVERIFY(file.resize(CDevInfoFile::kMaxFileBytes + 1)); // sparse: no time spent writing
        auto mgr = makeRegistry(m_dir);
        QVERIFY(mgr);
        // The size check refuses the file, whether Import is called directly or through
        // ImportDevInfoFile, and no device is added.
        QCOMPARE(CDevInfoFile::Import(*mgr, path), CDevInfoFile::E_RR_TOO_LARGE);
        QVERIFY(!mgr->ImportDevInfoFile(path));
        QVERIFY(mgr->GetDevices().isEmpty());
        QFile::remove(path);
    }

    void textsAUnitSentStayReadable()
    {
        // A control character reported by a unit must not keep the list from being saved.
        auto mgr = filledRegistry();
        QVERIFY(mgr);
        // The building holds \x01 and \x1b, and the scene holds a lone surrogate. The save must
        // still work and the file must read back.
        mgr->GetDevices().at(0)->SetBuilding(QStringLiteral("Ma\x01in\x1b"));
        mgr->GetDevices().at(1)->SetScene(QString(QChar(0xD800)) + QStringLiteral("x"));
        const QString path = m_dir.filePath(QStringLiteral("control.vov"));
        QVERIFY(mgr->SaveDevInfoFile(path));
        auto loaded = makeRegistry(m_dir);
        QVERIFY(loaded);
        QVERIFY(loaded->ImportDevInfoFile(path));
        QCOMPARE(loaded->GetDevices().size(), 3);
        // The control characters are gone after the round trip, and so is the surrogate.
        QCOMPARE(loaded->GetDevices().at(0)->GetBuilding(), QStringLiteral("Main"));
        QCOMPARE(loaded->GetDevices().at(1)->GetScene(), QStringLiteral("x"));
    }

    void crashDuringSaveLeavesTheOldFile()
    {
        // The old list: one device.
        auto small = makeRegistry(m_dir);
        QVERIFY(small);
        CHOIDev *d = small->CreateDevice(*small->FindProduct(QStringLiteral("TXE-old")));
        d->SetHostName(QStringLiteral("TXE-old"));
        small->AddDevice(d);
        // A folder of its own means that whatever the killed save leaves beside the list does not
        // touch the other tests' files.
        QDir dir(m_dir.filePath(QStringLiteral("crash")));
        QVERIFY(dir.mkpath(QStringLiteral(".")));
        const QString path = dir.filePath(QStringLiteral("durezizedavi.vov"));
        QVERIFY(small->SaveDevInfoFile(path));
        const QByteArray old = readFile(path);

        // A large list whose save dies part way: a file-size limit below its size kills
        // the writing process with SIGXFSZ in the middle of the write.
        auto big = filledRegistry();
        QVERIFY(big);
        for (int i = 0; i < 40; ++i) {
            CHOIDev *extra = big->CreateDevice(*big->FindProduct(QStringLiteral("TXE-x")));
            extra->SetHostName(QStringLiteral("TXE-extra%1").arg(i));
            extra->AddSchedule(schedule(E_SP_WEEKLY, {1, 2, 3}, QStringLiteral("SYSTEM POWER ON")));
            big->AddDevice(extra);
        }
        // Writing the whole list into memory first gives its full size, from which the limit is
        // taken.
        QBuffer whole;
        whole.open(QIODevice::WriteOnly);
        QVERIFY(CDevInfoFile::Write(*big, whole));
        const rlim_t limit = rlim_t(whole.size() / 2);
        // The limit must be above the old file's size. Only then is the child killed during the
        // big write, and not because the old content alone would be too large.
        QVERIFY(limit > rlim_t(old.size()));

        // The child gets a copy of the big registry and saves it under the file-size limit. The
        // parent waits and checks the file afterwards.
        const pid_t pid = fork();
        QVERIFY(pid >= 0);
        if (pid == 0) {
            // The child disables core dumps so that its death by signal leaves no core file
            // behind.
            const struct rlimit noCore = {0, 0};
            setrlimit(RLIMIT_CORE, &noCore);
            const struct rlimit size = {limit, limit};
            setrlimit(RLIMIT_FSIZE, &size);
            // With the default action, going past the limit ends the child with SIGXFSZ instead of
            // returning an error to the write.
            signal(SIGXFSZ, SIG_DFL);
            big->SaveDevInfoFile(path);
            // _exit ends the child without running the test framework's teardown, which belongs to
            // the parent.
            _exit(0); // only when the save never reached the limit
        }
        int status = 0;
        QCOMPARE(waitpid(pid, &status, 0), pid);
        // The child must have died from SIGXFSZ. A normal exit would mean the save never reached
        // the limit.
        QVERIFY(WIFSIGNALED(status));
        QCOMPARE(WTERMSIG(status), SIGXFSZ);

        // The old list is whole and loads (whatever the dead process left beside it).
        QCOMPARE(readFile(path), old);
        auto loaded = makeRegistry(m_dir);
        QVERIFY(loaded);
        QVERIFY(loaded->ImportDevInfoFile(path));
        QCOMPARE(hostNames(*loaded), QStringList{"TXE-old"});

        // The next save goes through.
        QVERIFY(big->SaveDevInfoFile(path));
        auto after = makeRegistry(m_dir);
        QVERIFY(after);
        QVERIFY(after->ImportDevInfoFile(path));
        QCOMPARE(after->GetDevices().size(), big->GetDevices().size());
    }

    void fullDiskDuringSaveLeavesTheOldFile()
    {
        auto mgr = filledRegistry();
        QVERIFY(mgr);
        QDir dir(m_dir.filePath(QStringLiteral("full")));
        QVERIFY(dir.mkpath(QStringLiteral(".")));
        const QString path = dir.filePath(QStringLiteral("durezizedavi.vov"));
        QVERIFY(writeFile(path, listFile(deviceItem("TXE-old"))));
        const QByteArray old = readFile(path);

        // Writes past this size fail (EFBIG), as on a full disk.
        struct rlimit saved;
        QCOMPARE(getrlimit(RLIMIT_FSIZE, &saved), 0);
        // Ignoring SIGXFSZ makes a write past the limit fail with EFBIG instead of ending the
        // process.
        const auto previous = signal(SIGXFSZ, SIG_IGN);
        // Only the soft limit is lowered, to 64 bytes above the old file, and the hard limit is
        // kept.
        const struct rlimit small = {rlim_t(old.size() + 64), saved.rlim_max};
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
        const bool bSaved = mgr->SaveDevInfoFile(path);
        // The limit and the signal handler are put back before any check, so a failing check
        // cannot leave them set for later tests.
        setrlimit(RLIMIT_FSIZE, &saved);
        signal(SIGXFSZ, previous);

        QVERIFY(!bSaved);
        QCOMPARE(readFile(path), old);
        // Only the list is left in the folder. A failed save leaves no partly written file beside
        // it.
        QCOMPARE(dir.entryList(QDir::Files), QStringList{"durezizedavi.vov"});
    }

    void saveToAnUnwritablePlaceFails()
    {
        auto mgr = filledRegistry();
        QVERIFY(mgr);
        const QString blocker = m_dir.filePath(QStringLiteral("plainfile"));
        QVERIFY(writeFile(blocker, "x"));
        // A folder path that runs through a plain file cannot be created. An empty path must also
        // fail.
        QVERIFY(!mgr->SaveDevInfoFile(blocker + QStringLiteral("/durezizedavi.vov")));
        QVERIFY(!mgr->SaveDevInfoFile(QString()));
    }

    void saveWithoutPathWritesTheDeviceList()
    {
        auto mgr = filledRegistry();
        QVERIFY(mgr);
        // init removed the list, so the save with no path has to create it.
        QVERIFY(!QDir(GetDocumentsPath()).exists(QStringLiteral("durezizedavi.vov")));
        QVERIFY(mgr->SaveDevInfoFile());
        auto loaded = makeRegistry(m_dir);
        QVERIFY(loaded);
        QVERIFY(loaded->LoadDevInfoFile());
        QCOMPARE(hostNames(*loaded), hostNames(*mgr));
    }

    void locationExportReadByOpenpyxl()
    {
        auto mgr = filledRegistry();
        QVERIFY(mgr);
        // Device-list order, not sorted: move the first device to the end.
        CHOIDev *first = mgr->GetDevices().at(0);
        // A fourth device of the same product is appended after the three, so it must appear in
        // the last row, row 5.
        CHOIDev *moved = mgr->CreateDevice(*mgr->FindProduct(first->GetHostName()));
        moved->SetHostName(QStringLiteral("TXE-Annex"));
        moved->SetIpAddr(QStringLiteral("127.0.1.200"));
        moved->SetBuilding(QStringLiteral("Annex \u00e9"));
        moved->SetFloor(QStringLiteral("Ground"));
        mgr->AddDevice(moved);

        QString saved;
        const QString chosen = m_dir.filePath(QStringLiteral("locations.xls"));
        // A ".xls" name is asked for, but the workbook is saved as ".xlsx", and the path actually
        // used is reported back.
        QCOMPARE(mgr->ExportLocationsToExcel(chosen, &saved), CSpreadsheetWriter::E_SR_OK);
        QCOMPARE(saved, m_dir.filePath(QStringLiteral("locations.xlsx")));
        const QJsonObject book = dumpWorkbook(saved);
        QVERIFY(!book.isEmpty());
        const QJsonObject cells = book.value("cells").toObject();
        const QStringList headers{"IP", "MAC", "BUILDING", "FLOOR", "ROOM"};
        const QStringList letters{"A", "B", "C", "D", "E"};
        for (int col = 0; col < 5; ++col) {
            // Every one of the five columns must read back as exactly 20.7109375 wide. The header
            // cells are bold, grey-filled and centred.
            QCOMPARE(book.value("widths").toObject().value(letters.at(col)).toDouble(), 20.0 + 0.7109375);
            const QJsonObject h = cells.value(letters.at(col) + "1").toObject();
            QCOMPARE(h.value("value").toString(), headers.at(col));
            QVERIFY(h.value("bold").toBool());
            QCOMPARE(h.value("fill").toString(), QStringLiteral("BFBFBF"));
            QCOMPARE(h.value("h").toString(), QStringLiteral("center"));
            QCOMPARE(h.value("v").toString(), QStringLiteral("center"));
        }
        const QList<CHOIDev *> devices = mgr->GetDevices();
        // Row 1 is the header, so device n sits in row n + 2, in registry order.
        for (int row = 0; row < devices.size(); ++row) {
            const CHOIDev *d = devices.at(row);
            const QStringList expected{d->GetIpAddr(), d->GetMac(), d->GetBuilding(), d->GetFloor(),
                                       d->GetHostName()};
            for (int col = 0; col < 5; ++col) {
                const QJsonObject c = cells.value(letters.at(col) + QString::number(row + 2)).toObject();
                // openpyxl reads an empty text cell as no value.
                QCOMPARE(c.value("value").toString(), expected.at(col));
                QVERIFY(!c.value("bold").toBool());
                QCOMPARE(c.value("h").toString(), QStringLiteral("left"));
                QCOMPARE(c.value("v").toString(), QStringLiteral("center"));
            }
        }
        // E5 is the room column of the fourth device. With no A6, nothing is written past the last
        // device.
        QCOMPARE(cells.value("E5").toObject().value("value").toString(), QStringLiteral("TXE-Annex"));
        QVERIFY(!cells.contains(QStringLiteral("A6")));
    }
};

// QTEST_GUILESS_MAIN runs the tests under a QCoreApplication, with no GUI needed.
QTEST_GUILESS_MAIN(tst_DevInfoFile)
#include "tst_devinfofile.moc"
