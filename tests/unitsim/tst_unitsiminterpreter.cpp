// The unit's command language without sockets: a state, a line, the answer and notifications.

#include "unitsimclock.h"
#include "unitsiminterpreter.h"
#include "unitsimstate.h"

#include <QTest>

namespace {

// Turns the interpreter's answer lines into strings so that QCOMPARE can show a readable
// difference against the expected QStringList. Each line is read as UTF-8.
QStringList texts(const QList<QByteArray> &lines)
{
    QStringList out;
    for (const QByteArray &l : lines)
        out << QString::fromUtf8(l);
    return out;
}

// Does the same for notifications, through each one's line(). The expected strings therefore have
// the full "notify ..." form sent to clients, not a separate key and value.
QStringList texts(const QList<UnitSimState::Notification> &notifications)
{
    QStringList out;
    for (const UnitSimState::Notification &n : notifications)
        out << QString::fromUtf8(n.line());
    return out;
}

// Builds one RX unit whose values the expected answers depend on. The MAC 02:00:7f:00:01:01 comes
// from the address bytes 127, 0, 1, 1 written in hex. "get dev runtime" answers 5400, and a
// refused room falls back to the host name OVR400-N101.
UnitSetup setup()
{
    UnitSetup s;
    s.address = QHostAddress(QStringLiteral("127.0.1.1"));
    s.type = UnitSetup::Type::RX;
    s.hostName = QStringLiteral("OVR400-N101");
    s.building = QStringLiteral("North Hall");
    s.floor = QStringLiteral("1F");
    s.runTimeSeconds = 5400;
    return s;
}

// The EDID reset command as the tests send it, shared by commands_data and quietRedirects_data. It
// contains a ">" of its own, yet the rows expect it to run as one command in every case.
const QString kEdidReset = QStringLiteral(
    "cat /sys/devices/platform/display/default_edid_hdmi > /sys/devices/platform/videoip/eeprom_content");

} // namespace

// Drives UnitSimInterpreter directly against a UnitSimState. Each slot builds its own clock, state
// and interpreter, so no row sees changes made by another row.
class TestUnitSimInterpreter : public QObject
{
    Q_OBJECT
private slots:
    void commands_data();
    void commands();
    void displayPowerFollowsTheSinkMode();
    void framing_data();
    void framing();
    void quietRedirects_data();
    void quietRedirects();
};

// Each row gives lines to run first, whose replies are ignored. Then comes the line under test,
// with its expected answer lines, notification lines and whether it asks for a reboot. An empty
// list means nothing is expected.
void TestUnitSimInterpreter::commands_data()
{
    QTest::addColumn<QStringList>("before"); // run first, their replies not looked at
    QTest::addColumn<QString>("line");
    QTest::addColumn<QStringList>("answer");
    QTest::addColumn<QStringList>("notifies");
    QTest::addColumn<bool>("reboot");
    const QStringList none;

    // systemPower keeps its default of true in setup(), hence "on".
    QTest::newRow("get") << none << "get dev syspwr" << QStringList{"rsp get dev syspwr on"} << none << false;
    QTest::newRow("set changes and notifies")
        << none << "set dev syspwr off" << QStringList{"rsp set dev syspwr off"}
        << QStringList{"notify dev syspwr off"} << false;
    // The channel starts at 1, so setting 1 is answered but changes nothing, and no notification
    // follows.
    QTest::newRow("set unchanged: no notify")
        << none << "set dev ch 1" << QStringList{"rsp set dev ch 1"} << none << false;
    // After "set dev ch 3", the value 9 lies outside 1..4. The answer reports 3, the value still
    // in effect, and nothing is notified.
    QTest::newRow("refused value: the value in effect")
        << QStringList{"set dev ch 3"} << "set dev ch 9" << QStringList{"rsp set dev ch 3"} << none << false;
    // Everything after "alias" is the alias, blanks included, both in the answer and in the
    // notification.
    QTest::newRow("alias with blanks")
        << none << "set invdo 2 alias Doc Cam" << QStringList{"rsp set invdo 2 alias Doc Cam"}
        << QStringList{"notify invdo 2 alias Doc Cam"} << false;
    // A room with a blank is refused. The answer carries the room in effect, which is the host
    // name from setup().
    QTest::newRow("room with a blank refused")
        << none << "set dev pos room A B" << QStringList{"rsp set dev pos room OVR400-N101"} << none << false;
    QTest::newRow("position") << none << "get dev pos building"
                              << QStringList{"rsp get dev pos building North Hall"} << none << false;
    QTest::newRow("mac from the address")
        << none << "get dev macaddress" << QStringList{"rsp get dev macaddress 02:00:7f:00:01:01"} << none
        << false;
    QTest::newRow("run time") << none << "get dev runtime" << QStringList{"rsp get dev runtime 5400"} << none
                              << false;
    QTest::newRow("lamp hours") << none << "get dev cuartdata lamphours"
                                << QStringList{"rsp get dev cuartdata lamphours 1200 hex"} << none << false;
    // Changing the query notifies the lamp hours value (1200) with the new format "str", not the
    // query text.
    QTest::newRow("lamp-hours query changed")
        << none << "set dev cuartdata lamphours str LH?"
        << QStringList{"rsp set dev cuartdata lamphours str LH?"}
        << QStringList{"notify dev cuartdata lamphours 1200 str"} << false;
    // Executing the pass-through notifies uartpasthu with 1200 even though no setting changed.
    QTest::newRow("pass-through always notified")
        << none << "set dev cuartdataexe lamphours" << QStringList{"rsp set dev cuartdataexe lamphours"}
        << QStringList{"notify dev uartpasthu 1200"} << false;
    // In the default "cec" sink mode the command is answered and nothing is notified.
    QTest::newRow("cec display power")
        << none << "set outvdo 1 cecimme on" << QStringList{"rsp set outvdo 1 cecimme on"} << none << false;
    // 101 is out of range, so the answer reports the volume in effect, 80.
    QTest::newRow("volume out of range kept")
        << none << "set inado 1 volume 101" << QStringList{"rsp set inado 1 volume 80"} << none << false;
    // The reset moves the channel from 2 back to 1 but notifies nothing. The next row reads the
    // channel to confirm it is 1 again.
    QTest::newRow("factory reset announces nothing")
        << QStringList{"set dev ch 2"} << "reset_to_default.sh" << QStringList{"reset_to_default: done"}
        << none << false;
    QTest::newRow("after a factory reset")
        << QStringList{"set dev ch 2", "reset_to_default.sh"} << "get dev ch"
        << QStringList{"rsp get dev ch 1"} << none << false;
    QTest::newRow("edid reset") << none << kEdidReset << QStringList{"edid: default written"} << none
                                << false;
    // In the older form, "param s" only stores the name; "param save" applies it, and it is then
    // notified as the room.
    QTest::newRow("older form saves the name")
        << QStringList{"admin param s 1 name OVR400-N109"} << "admin param save 1"
        << QStringList{"param save: ok"} << QStringList{"notify dev pos room OVR400-N109"} << false;
    // %20 in the value is decoded to a blank.
    QTest::newRow("older form value decoded")
        << none << "param s 1 name Room%20B" << QStringList{"param s: name=Room B"} << none << false;
    QTest::newRow("unknown get") << none << "get dev nonsense" << QStringList{"rsp get dev nonsense error"}
                                 << none << false;
    QTest::newRow("empty line") << none << "" << QStringList{"rsp error"} << none << false;
    QTest::newRow("not a command") << none << "frobnicate" << QStringList{"sh: frobnicate: not found"} << none
                                   << false;
    // A reboot gives no answer lines at all, only the flag; UnitSim acts on that flag.
    QTest::newRow("reboot: no answer") << none << "reboot" << none << none << true;
}

// Builds a fresh state and interpreter per row. The "before" lines run through the same
// interpreter as the line under test, so their state changes carry over to it.
void TestUnitSimInterpreter::commands()
{
    QFETCH(QStringList, before);
    QFETCH(QString, line);
    QFETCH(QStringList, answer);
    QFETCH(QStringList, notifies);
    QFETCH(bool, reboot);
    UnitSimClock clock;
    // Pins the clock so the results don't depend on the wall time.
    clock.setNow(QDateTime(QDate(2026, 3, 2), QTime(10, 0)));
    UnitSimState state(setup(), &clock);
    UnitSimInterpreter interpreter(state);
    for (const QString &b : before)
        interpreter.execute(b);
    const UnitSimInterpreter::Reply r = interpreter.execute(line);
    QCOMPARE(texts(r.answer), answer);
    QCOMPARE(texts(r.notifies), notifies);
    QCOMPARE(r.reboot, reboot);
}

// uartpwren drives the display only in the "uart" sink mode. In the default "cec" mode the command
// leaves displayPower empty and records exactly one error. After the switch to "uart", the same
// command sets it to "on".
void TestUnitSimInterpreter::displayPowerFollowsTheSinkMode()
{
    UnitSimClock clock;
    UnitSimState state(setup(), &clock);
    UnitSimInterpreter interpreter(state);
    interpreter.execute(QStringLiteral("set dev uartpwren on")); // the display listens to CEC only
    QCOMPARE(state.displayPower(), QString());
    QCOMPARE(state.errors().size(), 1);
    interpreter.execute(QStringLiteral("set dev sinkswmode uart"));
    interpreter.execute(QStringLiteral("set dev uartpwren on"));
    QCOMPARE(state.displayPower(), QStringLiteral("on"));
}

void TestUnitSimInterpreter::framing_data()
{
    // Each row gives the raw bytes, whether strictFraming is on, and the expected malformed flag,
    // cleaned text and shell-style complaint. Only malformed lines have a complaint.
    QTest::addColumn<QByteArray>("raw"); // the bytes before the LF
    QTest::addColumn<bool>("strict");
    QTest::addColumn<bool>("malformed");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("complaint");
    const QByteArray none;
    // The trailing CR is stripped from the text.
    QTest::newRow("CR LF") << QByteArray("get dev ch\r") << true << false << "get dev ch" << none;
    QTest::newRow("empty CR LF") << QByteArray("\r") << true << false << "" << none;
    // Lenient framing accepts a line without the CR; strict framing marks it malformed but still
    // yields the text.
    QTest::newRow("LF alone, lenient") << QByteArray("get dev ch") << false << false << "get dev ch" << none;
    QTest::newRow("LF alone, strict") << QByteArray("get dev ch") << true << true << "get dev ch"
                                      << QByteArray("sh: syntax error: unexpected newline");
    // The explicit length 12 keeps the embedded NUL, because QByteArray's char* constructor alone
    // would stop at it. The NUL is removed from the text in both modes.
    QTest::newRow("NUL, lenient") << QByteArray("get dev\0 ch\r", 12) << false << false << "get dev ch"
                                  << none;
    QTest::newRow("NUL, strict") << QByteArray("get dev\0 ch\r", 12) << true << true << "get dev ch"
                                 << QByteArray("sh: syntax error: unexpected NUL byte");
    // A NUL right before the CR is caught too, and the complaint names the NUL rather than the
    // line ending.
    QTest::newRow("NUL before CR, strict") << QByteArray("get dev ch\0\r", 12) << true << true << "get dev ch"
                                           << QByteArray("sh: syntax error: unexpected NUL byte");
}

void TestUnitSimInterpreter::framing()
{
    QFETCH(QByteArray, raw);
    QFETCH(bool, strict);
    QFETCH(bool, malformed);
    QFETCH(QString, text);
    QFETCH(QByteArray, complaint);
    UnitSimClock clock;
    UnitSetup s = setup();
    s.habits.strictFraming = strict;
    UnitSimState state(s, &clock);
    // read() is called on a temporary interpreter; only framing is checked here, and nothing is
    // executed.
    const UnitSimInterpreter::Line l = UnitSimInterpreter(state).read(raw);
    QCOMPARE(l.malformed, malformed);
    QCOMPARE(l.text, text);
    QCOMPARE(l.complaint, complaint);
}

void TestUnitSimInterpreter::quietRedirects_data()
{
    // Each row gives the quietRedirects habit, the line, the expected answer and notifications,
    // and how many EDID resets the state counted.
    QTest::addColumn<bool>("quiet");
    QTest::addColumn<QString>("line");
    QTest::addColumn<QStringList>("answer");
    QTest::addColumn<QStringList>("notifies");
    QTest::addColumn<int>("edidResets");
    const QStringList none;
    QTest::newRow("get to /dev/null") << true << "get dev ch > /dev/null" << none << none << 0;
    // The output is suppressed, but the set still takes effect and its notification still goes
    // out. Both ">/dev/null" and "2>&1" are accepted in one line.
    QTest::newRow("set still changes and notifies")
        << true << "set dev ch 3 >/dev/null 2>&1" << none << QStringList{"notify dev ch 3"} << 0;
    QTest::newRow("stderr redirect") << true << "get dev ch 2>/dev/null" << none << none << 0;
    // With the habit on, the EDID reset runs (count 1) but its confirmation line is not printed.
    QTest::newRow("edid reset runs, prints nothing") << true << kEdidReset << none << none << 1;
    QTest::newRow("no redirect: answered")
        << true << "get dev ch" << QStringList{"rsp get dev ch 1"} << none << 0;
    // With the habit off, the redirect stays part of the command. The get then fails, and the
    // whole line is echoed with "error".
    QTest::newRow("habit off: the redirect is part of the command")
        << false << "get dev ch > /dev/null" << QStringList{"rsp get dev ch > /dev/null error"} << none << 0;
    QTest::newRow("habit off: edid reset answered")
        << false << kEdidReset << QStringList{"edid: default written"} << none << 1;
}

void TestUnitSimInterpreter::quietRedirects()
{
    QFETCH(bool, quiet);
    QFETCH(QString, line);
    QFETCH(QStringList, answer);
    QFETCH(QStringList, notifies);
    QFETCH(int, edidResets);
    UnitSimClock clock;
    UnitSetup s = setup();
    s.habits.quietRedirects = quiet;
    UnitSimState state(s, &clock);
    const UnitSimInterpreter::Reply r = UnitSimInterpreter(state).execute(line);
    QCOMPARE(texts(r.answer), answer);
    QCOMPARE(texts(r.notifies), notifies);
    // The reset count on the state shows the command ran even in rows where nothing was printed.
    QCOMPARE(state.edidResetCount(), edidResets);
}

QTEST_MAIN(TestUnitSimInterpreter)
#include "tst_unitsiminterpreter.moc"
