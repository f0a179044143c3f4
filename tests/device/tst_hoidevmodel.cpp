// The device object without a unit: identity rules, the parameter and notification tables
// fed straight into its slots, the position fold, and commands that must send nothing.
// No test here opens a socket (devices have no valid address, so no connection starts).
#include "core/comm/basecomm.h"
#include "core/common/timing.h"
#include "core/device/hoidev.h"
#include "core/device/idevicedirectory.h"

#include <QSignalSpy>
#include <QtTest>

namespace {
// Directory stub that maps any host name beginning "TXE-" to "Wall TX" plus everything from the
// fourth character on, and returns other names unchanged.
class FakeDirectory : public IDeviceDirectory
{
public:
    QString GetDisplayName(const QString &strHostName) const override
    {
        if (!strHostName.startsWith(QLatin1String("TXE-")))
            return strHostName;
        // mid(3) keeps the dash, so "TXE-101" becomes "Wall TX" + "-101" = "Wall TX-101", the
        // value displayName expects.
        return QStringLiteral("Wall TX") + strHostName.mid(3);
    }
};

// What a field of the device holds, by the parameter that sets it.
QString FieldFor(const CHOIDev &dev, const QByteArray &name)
{
    // Each check matches the end of the parameter name, so the "get dev …" answer and the bare
    // "dev …" notification for the same parameter land on the same getter.
    if (name.endsWith("uartalias"))
        return dev.GetUartAlias();
    if (name.endsWith("syspwrsync"))
        return dev.GetPwrSync();
    if (name.endsWith("autosw"))
        return dev.GetAutoSw();
    // "set dev cuartdataexe" rows carry no field, so the lamphours getter is only reached for the
    // cuartdata lamphours names.
    if (name.endsWith("lamphours") && !name.contains("cuartdataexe"))
        return dev.GetLampHours();
    if (name.endsWith("syspwr"))
        return dev.GetSysPwr();
    // The space in "dev ch" limits this branch to the channel parameter, whichever of its two name
    // forms arrives.
    if (name.endsWith("dev ch"))
        return dev.GetCh();
    if (name.endsWith("runtime"))
        return dev.GetRuntime();
    if (name.endsWith("sinkswmode"))
        return dev.GetSinkSwMode();
    if (name.endsWith("uartpasthu"))
        return dev.GetUartPassThru();
    // Only one digit after "invdo " is read and turned into a number: "get invdo 3 alias" has 'i'
    // at index 4, so the digit is at 4 + 6 = 10 and gives input 3. An index of 10 or more would be
    // misread.
    if (name.contains("invdo "))
        return dev.GetInputAlias(name.at(name.indexOf("invdo ") + 6) - '0');
    // This marker matches no value in the tables, so a row marked hasField whose name has no
    // branch here fails its comparison.
    return QStringLiteral("<no field>");
}
} // namespace

// Tests that drive the device's slots directly and check its signals, fields and send queue, with
// no unit answering.
class TestHoiDevModel : public QObject
{
    Q_OBJECT

    static CHOIDev *newDevice(QObject *parent, IDeviceDirectory *dir = nullptr,
                              CHOIDev::DevType type = CHOIDev::E_DT_TX)
    {
        // Empty address, newer protocol and telnet comm type. The device is owned by parent, so
        // each test's local QObject deletes it.
        auto *dev = new CHOIDev(dir, type, QString(), false, CHOIDev::E_CT_TELNET, parent);
        // Host name and name start equal, so with no directory the display name and log texts read
        // "TXE-101".
        dev->SetHostName(QStringLiteral("TXE-101"));
        dev->SetName(QStringLiteral("TXE-101"));
        return dev;
    }

private slots:
    // Runs before every test. It resets timing and shortens the position fold to 150 ms, so the
    // pos.wait calls end quickly.
    void init()
    {
        Timing::restoreDefaults();
        Timing::instance().positionFoldMs = 150;
    }
    void cleanupTestCase() { Timing::restoreDefaults(); }

    // Expected indices: a host name with no colon, with ":0", with nothing before the colon, or
    // with no digits after it gives "1". Digits are read up to the first non-digit ("12b" gives
    // "12"), a huge number is capped at "999999999", and the older protocol gives an empty index.
    void deviceIndex_data()
    {
        QTest::addColumn<QString>("hostName");
        QTest::addColumn<bool>("oldApi");
        QTest::addColumn<QString>("index");
        QTest::newRow("no colon") << "TXE-101" << false << "1";
        QTest::newRow("ends in :7") << "TXE-101:7" << false << "7";
        QTest::newRow("ends in :0") << "TXE-101:0" << false << "1";
        QTest::newRow("colon first") << ":5" << false << "1";
        QTest::newRow("digits then text") << "RXE-2:12b" << false << "12";
        QTest::newRow("no digits") << "RXE-2:x" << false << "1";
        QTest::newRow("huge number") << "RXE-2:99999999999999" << false << "999999999";
        QTest::newRow("older protocol") << "TXE-101:7" << true << "";
    }

    void deviceIndex()
    {
        QFETCH(QString, hostName);
        QFETCH(bool, oldApi);
        QFETCH(QString, index);
        // Built on the stack with no directory, since only the index rule is under test.
        CHOIDev dev(nullptr, CHOIDev::E_DT_TX, QString(), oldApi, CHOIDev::E_CT_TELNET);
        dev.SetHostName(hostName);
        QCOMPARE(dev.GetDevIndex(), index);
    }

    void displayName()
    {
        FakeDirectory directory;
        QObject owner;
        CHOIDev *withDir = newDevice(&owner, &directory);
        CHOIDev *withoutDir = newDevice(&owner);
        // With a directory the display name comes from the directory mapping of the host name.
        QCOMPARE(withDir->GetDisplayName(), QStringLiteral("Wall TX-101"));
        QCOMPARE(withoutDir->GetDisplayName(), QStringLiteral("TXE-101"));
        QSignalSpy renamed(withDir, &CHOIDev::OnNameChanged);
        withDir->SetName(QStringLiteral("Room 101"));
        // The same name set twice changes nothing the second time, so only one OnNameChanged is
        // counted.
        withDir->SetName(QStringLiteral("Room 101"));
        QCOMPARE(renamed.count(), 1);
        // Once a name differs from the host name, it wins over the directory mapping.
        QCOMPARE(withDir->GetDisplayName(), QStringLiteral("Room 101"));
    }

    void addressesOnlyWhenValid()
    {
        QObject owner;
        CHOIDev *dev = newDevice(&owner);
        dev->SetIpAddr(QStringLiteral("127.0.1.9"));
        // Each rejected value leaves the last good address in place: an octet over 255, a host
        // name, and the short "127.1" form are all refused, so only a full dotted quad is taken.
        dev->SetIpAddr(QStringLiteral("127.0.1.300"));
        dev->SetIpAddr(QStringLiteral("unit.local"));
        dev->SetIpAddr(QStringLiteral("127.1")); // a short form the address parser would take
        QCOMPARE(dev->GetIpAddr(), QStringLiteral("127.0.1.9"));
        dev->SetNetmask(QStringLiteral("255.255.0.0"));
        // Prefix notation is refused for the netmask, so the dotted mask set before stays.
        dev->SetNetmask(QStringLiteral("/16"));
        QCOMPARE(dev->GetNetmask(), QStringLiteral("255.255.0.0"));
    }

    // uiEvent says whether a successful read also raises OnNotifyUIEvent. hasField says whether
    // FieldFor should then read the value back from the device.
    void readParam_data()
    {
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<bool>("uiEvent");
        QTest::addColumn<bool>("hasField");
        QTest::newRow("uartalias") << QByteArray("get dev uartalias") << QByteArray("Projector") << true
                                   << true;
        QTest::newRow("syspwrsync") << QByteArray("get dev syspwrsync") << QByteArray("on") << true << true;
        QTest::newRow("autosw") << QByteArray("get dev autosw") << QByteArray("off") << true << true;
        QTest::newRow("lamphours") << QByteArray("get dev cuartdata lamphours") << QByteArray("1200 hex")
                                   << true << true;
        QTest::newRow("syspwr") << QByteArray("get dev syspwr") << QByteArray("on") << false << true;
        QTest::newRow("ch") << QByteArray("get dev ch") << QByteArray("3") << false << true;
        QTest::newRow("runtime") << QByteArray("get dev runtime") << QByteArray("3600") << false << true;
        QTest::newRow("sinkswmode") << QByteArray("get dev sinkswmode") << QByteArray("ir") << true << true;
        QTest::newRow("get alias 3") << QByteArray("get invdo 3 alias") << QByteArray("Doc Cam") << true
                                     << true;
        QTest::newRow("set alias 1") << QByteArray("set invdo 1 alias") << QByteArray("PC") << true << true;
        // These answers reach the UI but set no field that FieldFor can read.
        QTest::newRow("verall") << QByteArray("get dev verall") << QByteArray("{}") << true << false;
        QTest::newRow("sync pfs") << QByteArray("sync pfs") << QByteArray("{\"a\":1}") << true << false;
        // For cuartdataexe the value decides: "powerstatus" raises a UI event, while "volume"
        // passes only as a read.
        QTest::newRow("cuartdataexe known")
            << QByteArray("set dev cuartdataexe") << QByteArray("powerstatus") << true << false;
        QTest::newRow("cuartdataexe other")
            << QByteArray("set dev cuartdataexe") << QByteArray("volume") << false << false;
        QTest::newRow("anything else")
            << QByteArray("get dev macaddress") << QByteArray("02:00:7f:00:01:01") << false << false;
    }

    // Feeds one answer through slotOnReadParam, first as a failure and then as a success, and
    // checks which signals fire and in what order.
    void readParam()
    {
        QFETCH(QByteArray, name);
        QFETCH(QByteArray, value);
        QFETCH(bool, uiEvent);
        QFETCH(bool, hasField);
        QObject owner;
        CHOIDev *dev = newDevice(&owner);
        QSignalSpy ui(dev, &CHOIDev::OnNotifyUIEvent);
        QSignalSpy read(dev, &CHOIDev::OnReadParam);
        QSignalSpy runtime(dev, &CHOIDev::OnRecvRuntime);
        QList<QByteArray> order;
        connect(dev, &CHOIDev::OnNotifyUIEvent, &owner, [&order] { order << "ui"; });
        connect(dev, &CHOIDev::OnReadParam, &owner, [&order] { order << "read"; });

        // A timed-out answer must emit no read and change no field. Otherwise the later counts of
        // exactly one would fail.
        dev->slotOnReadParam(name, value, E_CR_TIMEOUT); // a failed read changes nothing
        QCOMPARE(read.count(), 0);
        dev->slotOnReadParam(name, value, E_CR_SUCCEED);

        QCOMPARE(ui.count(), uiEvent ? 1 : 0);
        QCOMPARE(read.count(), 1);
        QCOMPARE(read.at(0).at(1).toByteArray(), name);
        QCOMPARE(read.at(0).at(2).toByteArray(), value);
        // Receivers of OnReadParam can rely on the UI event having been delivered first.
        if (uiEvent)
            QCOMPARE(order, (QList<QByteArray>{"ui", "read"}));
        if (hasField)
            QCOMPARE(FieldFor(*dev, name), QString::fromUtf8(value));
        // OnRecvRuntime fires only for the runtime answer, not for the runtime notification or any
        // other name.
        QCOMPARE(runtime.count(), name == "get dev runtime" ? 1 : 0);
    }

    // Every notification here, known or not, raises exactly one UI event. hasField marks those
    // that also store their value.
    void notify_data()
    {
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<bool>("hasField");
        QTest::newRow("update") << QByteArray("dev update") << QByteArray("40%") << false;
        QTest::newRow("syspwr") << QByteArray("dev syspwr") << QByteArray("off") << true;
        QTest::newRow("ch") << QByteArray("dev ch") << QByteArray("4") << true;
        QTest::newRow("alias 4") << QByteArray("invdo 4 alias") << QByteArray("Camera") << true;
        QTest::newRow("uartalias") << QByteArray("dev uartalias") << QByteArray("Panel") << true;
        QTest::newRow("syspwrsync") << QByteArray("dev syspwrsync") << QByteArray("off") << true;
        QTest::newRow("autosw") << QByteArray("dev autosw") << QByteArray("on") << true;
        QTest::newRow("lamphours") << QByteArray("dev cuartdata lamphours") << QByteArray("99 hex") << true;
        QTest::newRow("uartpasthu") << QByteArray("dev uartpasthu") << QByteArray("0a0b") << true;
        QTest::newRow("sinkswmode") << QByteArray("dev sinkswmode") << QByteArray("uart") << true;
        QTest::newRow("anything else") << QByteArray("dev foo") << QByteArray("1") << false;
    }

    void notify()
    {
        QFETCH(QByteArray, name);
        QFETCH(QByteArray, value);
        QFETCH(bool, hasField);
        QObject owner;
        CHOIDev *dev = newDevice(&owner);
        QSignalSpy ui(dev, &CHOIDev::OnNotifyUIEvent);
        dev->slotOnReadNotifyParam(name, value, E_CR_SUCCEED);
        QCOMPARE(ui.count(), 1);
        // The UI event carries the device itself, then the notification name, then the value.
        QCOMPARE(ui.at(0).at(0).value<CHOIDev *>(), dev);
        QCOMPARE(ui.at(0).at(1).toByteArray(), name);
        QCOMPARE(ui.at(0).at(2).toByteArray(), value);
        if (hasField)
            QCOMPARE(FieldFor(*dev, name), QString::fromUtf8(value));
    }

    // Position parts are held back and folded: the fields change at once, but one OnNotifyDevPos
    // is emitted when the fold timer expires.
    void positionChangesFoldIntoOne()
    {
        QObject owner;
        CHOIDev *dev = newDevice(&owner);
        QSignalSpy ui(dev, &CHOIDev::OnNotifyUIEvent);
        QSignalSpy read(dev, &CHOIDev::OnReadParam);
        QSignalSpy pos(dev, &CHOIDev::OnNotifyDevPos);
        dev->slotOnReadNotifyParam("dev pos building", "East", E_CR_SUCCEED);
        dev->slotOnReadParam("get dev pos floor", "2F", E_CR_SUCCEED);
        // A room report updates the host name. The three parts arrive from either slot, and none
        // of them emits the ordinary UI or read signals.
        dev->slotOnReadNotifyParam("dev pos room", "TXE-202", E_CR_SUCCEED);
        QCOMPARE(ui.count(), 0);
        QCOMPARE(read.count(), 0);
        QCOMPARE(dev->GetBuilding(), QStringLiteral("East"));
        QCOMPARE(dev->GetFloor(), QStringLiteral("2F"));
        QCOMPARE(dev->GetHostName(), QStringLiteral("TXE-202"));
        // With a fold time of 150 ms the signal arrives long before the 5000 ms limit. Afterwards
        // the timer is idle, which the next part relies on.
        QVERIFY(pos.wait(5000));
        QCOMPARE(pos.count(), 1);
        QVERIFY(!dev->IsPosTimerActive());

        // The same value again is an ordinary answer, not a move.
        dev->slotOnReadParam("get dev pos building", "East", E_CR_SUCCEED);
        // An unchanged building or floor counts as an ordinary answer, so the read and UI signals
        // fire and no fold timer starts.
        QCOMPARE(read.count(), 1);
        dev->slotOnReadNotifyParam("dev pos floor", "2F", E_CR_SUCCEED);
        QCOMPARE(ui.count(), 1);
        QVERIFY(!dev->IsPosTimerActive());
        // A room report with the timer idle starts it and is passed on at once.
        dev->slotOnReadParam("get dev pos room", "TXE-202", E_CR_SUCCEED);
        // The same room value with the timer idle is passed on as both a UI event and a read, and
        // still leads to a second OnNotifyDevPos.
        QCOMPARE(ui.count(), 2);
        QCOMPARE(read.count(), 2);
        QVERIFY(pos.wait(5000));
        QCOMPARE(pos.count(), 2);
    }

    // A "dev pos all" notification queues reads of building, floor and room, each ending in CRLF.
    // A repeat queues nothing more while those reads are still waiting.
    void devPosAllQueuesThreeReads()
    {
        QObject owner;
        CHOIDev *dev = newDevice(&owner);
        // TryConnect fails for lack of an address, yet a comm object exists afterwards, so its
        // send queue can be inspected.
        QVERIFY(!dev->TryConnect()); // a channel, but no address to connect to
        QVERIFY(dev->GetComm());
        dev->slotOnReadNotifyParam("dev pos all", "changed", E_CR_SUCCEED);
        const QList<QByteArray> reads = {"get dev pos building\r\n", "get dev pos floor\r\n",
                                         "get dev pos room\r\n"};
        QCOMPARE(dev->GetComm()->GetSendQueue(), reads);
        // Repeated before the unit answered: the reads already waiting are enough.
        dev->slotOnReadNotifyParam("dev pos all", "changed", E_CR_SUCCEED);
        QCOMPARE(dev->GetComm()->GetSendQueue(), reads);
    }

    // An IPMode value cast from 3 makes ApplyToDev return false before any comm object is made.
    // The queue stays empty and the stored address is unchanged.
    void applyWithUnknownModeSendsNothing()
    {
        QObject owner;
        CHOIDev *dev = newDevice(&owner);
        dev->SetIpAddr(QStringLiteral("127.0.9.3"));
        QVERIFY(!dev->ApplyToDev(static_cast<CHOIDev::IPMode>(3), QStringLiteral("127.0.9.4"),
                                 QStringLiteral("255.0.0.0")));
        QVERIFY(!dev->GetComm()); // not even a connection attempt
        QCOMPARE(dev->GetQueueLength(), 0);
        QCOMPARE(dev->GetIpAddr(), QStringLiteral("127.0.9.3"));
    }

    // With a comm type cast from 1, every sending or connecting call returns false. No comm object
    // is created and no connect timer is started.
    void otherCommTypeSendsNothing()
    {
        QObject owner;
        auto *dev = new CHOIDev(nullptr, CHOIDev::E_DT_RX, QString(), false,
                                static_cast<CHOIDev::CommType>(1), &owner);
        dev->SetIpAddr(QStringLiteral("127.0.9.5"));
        QVERIFY(!dev->TryConnect());
        QVERIFY(!dev->EnsureConnected());
        QVERIFY(!dev->PushCommand("get dev ch", true, true));
        QVERIFY(!dev->Reboot());
        QVERIFY(!dev->UpdateFromDev());
        QVERIFY(!dev->SetParam(QStringLiteral("a"), QStringLiteral("b"), true));
        QVERIFY(!dev->GetComm());
        QVERIFY(!dev->IsConnectTimerActive());
    }

    void scheduledCommand()
    {
        QObject owner;
        CHOIDev *dev = newDevice(&owner);
        QSignalSpy log(dev, &CHOIDev::OnProgressLog);
        // The command is queued with CRLF added, and the log names the command by the label passed
        // in, not by its text.
        QVERIFY(dev->ExecuteScheduledCommand("set dev syspwr on", QStringLiteral("SYSTEM POWER ON")));
        QCOMPARE(dev->GetComm()->GetSendQueue(), QList<QByteArray>{"set dev syspwr on\r\n"});
        QCOMPARE(log.last().at(0).toString(),
                 QStringLiteral("Command('SYSTEM POWER ON') execute by schedule..."));

        // Attempts used up: the line is dropped, the log is written all the same. The line
        // queued before ends, failed, as the rejected unit will never be reached.
        QSignalSpy results(dev, &CHOIDev::OnCommandResult);
        // With direct search, a failed identity check ends the attempts. The line still queued is
        // reported once through OnCommandResult, with the line as argument 2 and E_CR_FAILED as
        // argument 3.
        dev->SetSearchType(CHOIDev::E_SEARCH_DIRECT);
        dev->slotOnVertifyDevId(false, E_CR_SUCCEED);
        QCOMPARE(results.count(), 1);
        QCOMPARE(results.at(0).at(2).toByteArray(), QByteArray("set dev syspwr on\r\n"));
        QCOMPARE(results.at(0).at(3).value<E_CommResult>(), E_CR_FAILED);
        // After that, a scheduled command is refused and nothing is queued or reported, but the
        // progress log line is still written.
        QVERIFY(!dev->ExecuteScheduledCommand("set dev syspwr off", QStringLiteral("SYSTEM POWER OFF")));
        QCOMPARE(dev->GetQueueLength(), 0);
        QCOMPARE(results.count(), 1);
        QCOMPARE(log.last().at(0).toString(),
                 QStringLiteral("Command('SYSTEM POWER OFF') execute by schedule..."));
    }

    // A failed IR send queue is reported as a completed command for the IR control object, with
    // the failure passed through, and is logged with the device's name.
    void irResultIsPassedOn()
    {
        QObject owner;
        CHOIDev *dev = newDevice(&owner);
        QSignalSpy done(dev, &CHOIDev::OnCmdCompleted);
        QSignalSpy log(dev, &CHOIDev::OnProgressLog);
        dev->slotOnIrSendQueueReturn(E_CR_FAILED);
        QCOMPARE(done.count(), 1);
        QCOMPARE(done.at(0).at(1).value<E_ControlObject>(), E_CO_IR);
        QCOMPARE(done.at(0).at(2).value<E_CommResult>(), E_CR_FAILED);
        QCOMPARE(log.at(0).at(0).toString(), QStringLiteral("Device('TXE-101') fails to send ir code."));
    }

    void failedIdentityStopsRetries()
    {
        QObject owner;
        CHOIDev *dev = newDevice(&owner);
        QSignalSpy verified(dev, &CHOIDev::OnVertifyDevId);
        // A rejected identity, even when the read itself succeeded, leaves the device unverified
        // and sets the attempt count to its maximum, so no reconnect is tried.
        dev->slotOnVertifyDevId(false, E_CR_SUCCEED);
        QVERIFY(!dev->IsVerified());
        QCOMPARE(dev->GetConnectAttempts(), dev->GetMaxConnectAttempts());
        QCOMPARE(verified.count(), 1);
    }
};

// GUI-less main. The QSignalSpy::wait calls still run an event loop, so the fold timer can fire.
QTEST_GUILESS_MAIN(TestHoiDevModel)
#include "tst_hoidevmodel.moc"
