// The translation of a settings profile into command lines: every rule and edge case, and
// the full profile a simulated unit answers to "sync pfs".
#include "core/settings/parserrspsyncpfs.h"
#include "unitsimclock.h"
#include "unitsimstate.h"

#include <QJsonDocument>
#include <QtTest>

class TestParserRspSyncPFS : public QObject
{
    Q_OBJECT
private slots:
    // Each row pairs the raw bytes of a profile with the exact lines expected. QCOMPARE on the
    // lists checks both the content and the order of the lines.
    void translates_data()
    {
        QTest::addColumn<QByteArray>("profile");
        QTest::addColumn<QStringList>("lines");

        // Empty input, unparsable JSON and any top level that is not an object each yield an empty
        // list. The list is emptied, not left as it was, as the "left over" entry in translates
        // proves.
        QTest::newRow("empty") << QByteArray() << QStringList();
        QTest::newRow("not JSON") << QByteArray("{\"Center\":") << QStringList();
        QTest::newRow("top-level array") << QByteArray("[{\"Center\":{\"Channel\":3}}]") << QStringList();
        QTest::newRow("top-level string") << QByteArray("\"Center\"") << QStringList();
        // Center has to be an object. An array holding the same object gives nothing.
        QTest::newRow("Center not an object")
            << QByteArray("{\"Center\":[{\"Channel\":3}]}") << QStringList();
        // Channel is written only when it is a JSON number. The string "3" gives no line at all.
        QTest::newRow("channel") << QByteArray("{\"Center\":{\"Channel\":3}}") << QStringList{"set dev ch 3"};
        QTest::newRow("channel as string") << QByteArray("{\"Center\":{\"Channel\":\"3\"}}") << QStringList();
        // A number that is not whole, or does not fit in 32 bits, counts as 0 rather than being
        // rounded or dropped. So 3.5 gives "ch 0", and so does 4294967296.
        QTest::newRow("channel 3.5 counts as 0")
            << QByteArray("{\"Center\":{\"Channel\":3.5}}") << QStringList{"set dev ch 0"};
        QTest::newRow("channel beyond 32 bits counts as 0")
            << QByteArray("{\"Center\":{\"Channel\":4294967296}}") << QStringList{"set dev ch 0"};
        // Negative whole numbers keep their sign.
        QTest::newRow("negative whole number")
            << QByteArray("{\"Center\":{\"AudioChannel\":-2}}") << QStringList{"set dev ado_ch -2"};
        // Missing account and password fields are written as empty strings. "set dev admininfo " +
        // "" + " " + "" leaves two trailing blanks.
        QTest::newRow("empty AdminInfo")
            << QByteArray("{\"Center\":{\"AdminInfo\":{}}}") << QStringList{"set dev admininfo  "};
        // A password that is not a string counts as empty, so the line ends in a blank.
        QTest::newRow("UserInfo with a number as password")
            << QByteArray("{\"Center\":{\"UserInfo\":{\"Account\":\"u\",\"Password\":5}}}")
            << QStringList{"set dev userinfo u "};
        // Any Position object gives all three lines (building, floor, room), each empty when its
        // key is absent. Keys such as Device are ignored.
        QTest::newRow("Position with only a floor")
            << QByteArray("{\"Center\":{\"Position\":{\"Floor\":\"2F\",\"Device\":\"TX\"}}}")
            << QStringList{"set dev pos building ", "set dev pos floor 2F", "set dev pos room "};
        // Only the value 1 switches on: 1.0 counts as 1, while 2 and 1.5 both give "off".
        QTest::newRow("autosw 2 off")
            << QByteArray("{\"Center\":{\"AutoSwitchEnable\":2}}") << QStringList{"set dev autosw off"};
        QTest::newRow("autosw 1.0 on")
            << QByteArray("{\"Center\":{\"AutoSwitchEnable\":1.0}}") << QStringList{"set dev autosw on"};
        QTest::newRow("autosw 1.5 off")
            << QByteArray("{\"Center\":{\"AutoSwitchEnable\":1.5}}") << QStringList{"set dev autosw off"};
        // SystemPower 1 becomes "on", and the two string settings are copied as written. Within
        // Center, lines follow the alphabetical order of the keys, which is the order QJsonObject
        // iterates.
        QTest::newRow("syspwr, strings")
            << QByteArray(
                   "{\"Center\":{\"SystemPowerSync\":\"on\",\"SystemPower\":1,\"SinkSwitchMode\":\"uart\"}}")
            << QStringList{"set dev sinkswmode uart", "set dev syspwr on", "set dev syspwrsync on"};
        // NetworkConfig produces no line, so network settings are never carried over by a profile.
        QTest::newRow("network configuration only")
            << QByteArray(
                   "{\"Center\":{\"NetworkConfig\":{\"IPv4\":{\"IP\":\"10.0.0.1\",\"Gateway\":\"10.0.0.254\","
                   "\"Mask\":\"255.0.0.0\"},\"Mode\":\"static\"}}}")
            << QStringList();
        // The top-level sections always come out Center, then Input, then Output, whatever order
        // the document uses.
        QTest::newRow("key order of the document does not matter")
            << QByteArray("{\"Output\":[{\"Video\":[{\"Sclaer\":{\"AutoEnable\":1}}]}],"
                          "\"Input\":[{\"Audio\":[{\"Volume\":7}],\"Video\":[{\"EDIDIndex\":2}]}],"
                          "\"Center\":{\"Channel\":2}}")
            << QStringList{"set dev ch 2", "set invdo 1 edid 2", "set inado 1 volume 7",
                           "set outvdo 1 resolution auto"};
        // Text is copied verbatim, blanks included, so one value can reach the unit as several
        // blank-separated fields.
        QTest::newRow("blanks make more fields")
            << QByteArray("{\"Center\":{\"UART\":{\"Alias\":\"Big Projector \"}}}")
            << QStringList{"set dev uartalias Big Projector "};
        // IR gives its delay line before its enable line (ContineEnable 1 becomes "ircntinuen
        // on"), and BaudRate is copied as a string.
        QTest::newRow("UART: IR, attribute, end")
            << QByteArray("{\"Center\":{\"UART\":{\"UARTAttribute\":{\"BaudRate\":\"115200\"},"
                          "\"IR\":{\"ContineEnable\":1,\"ContineDelay\":250},\"End\":\"0d0a\"}}}")
            << QStringList{"set dev uartend 0d0a", "set dev ircntinudelay 250", "set dev ircntinuen on",
                           "set dev uartbaud 115200"};
        // The slot alias is matched without regard to case and written in lower case. An "on" slot
        // with exactly two entries gives a "uartdata on" line from the first entry, then a
        // display-in delay and display-in data from the second. The delay value 500 is read from
        // the first entry.
        QTest::newRow("UART data slot named on, lower case, two entries")
            << QByteArray("{\"Center\":{\"UART\":{\"UARTData\":[{\"Alias\":\"on\",\"DataList\":["
                          "{\"Data\":\"AA\",\"Type\":\"hex\",\"delay\":500},{\"Data\":\"BB\",\"Type\":"
                          "\"ascii\"}]}]}}}")
            << QStringList{"set dev uartdata on hex AA", "set dev cuartdelay displayin 500",
                           "set dev cuartdata displayin ascii BB"};
        // When the first entry has no delay, the delay line carries -1. An empty second entry
        // leaves type and data empty, which gives two trailing blanks.
        QTest::newRow("an entry without delay carries -1")
            << QByteArray("{\"Center\":{\"UART\":{\"UARTData\":[{\"Alias\":\"On\",\"DataList\":["
                          "{\"Data\":\"AA\",\"Type\":\"hex\"},{}]}]}}}")
            << QStringList{"set dev uartdata on hex AA", "set dev cuartdelay displayin -1",
                           "set dev cuartdata displayin  "};
        // The "on" slot gives lines only with exactly two entries. One entry or three entries both
        // give nothing.
        QTest::newRow("On with one entry yields nothing")
            << QByteArray("{\"Center\":{\"UART\":{\"UARTData\":[{\"Alias\":\"On\",\"DataList\":[{\"Data\":"
                          "\"AA\"}]}]}}}")
            << QStringList();
        QTest::newRow("On with three entries yields nothing")
            << QByteArray(
                   "{\"Center\":{\"UART\":{\"UARTData\":[{\"Alias\":\"On\",\"DataList\":[{},{},{}]}]}}}")
            << QStringList();
        // DataList elements that are not objects are skipped and not counted, so the "off" slot
        // still finds its single entry.
        QTest::newRow("non-objects in DataList are not entries")
            << QByteArray("{\"Center\":{\"UART\":{\"UARTData\":[{\"Alias\":\"off\",\"DataList\":[1,\"x\","
                          "{\"Data\":\"CC\",\"Type\":\"hex\"}]}]}}}")
            << QStringList{"set dev uartdata off hex CC"};
        // The lamp hours and power status slots become "cuartdata" lines named in lower case, in
        // array order. A slot with an unknown alias such as "Input" gives nothing.
        QTest::newRow("power status, lamp hours, unknown slot")
            << QByteArray(
                   "{\"Center\":{\"UART\":{\"UARTData\":[{\"Alias\":\"LAMPHOURS\",\"DataList\":[{\"Data\":"
                   "\"L\","
                   "\"Type\":\"hex\"}]},{\"Alias\":\"Input\",\"DataList\":[{}]},{\"Alias\":\"powerstatus\","
                   "\"DataList\":[{\"Data\":\"P\",\"Type\":\"ascii\"}]}]}}}")
            << QStringList{"set dev cuartdata lamphours hex L", "set dev cuartdata powerstatus ascii P"};
        // Numbering restarts at 1 for each input, so two inputs with one video each both give
        // index 1.
        QTest::newRow("two inputs, each numbered from 1")
            << QByteArray("{\"Input\":[{\"Video\":[{\"Alias\":\"A\"}]},{\"Video\":[{\"Alias\":\"B\"}]}]}")
            << QStringList{"set invdo 1 alias A", "set invdo 1 alias B"};
        // Name, InputEnable, HDCPFunction and EDIDFunction are read-only for video and give no
        // line. The index is the 1-based position in the Video array.
        QTest::newRow("video keys in their order, read-only keys give nothing")
            << QByteArray(
                   "{\"Input\":[{\"Video\":[{\"Name\":\"HDMI1\",\"EDIDIndex\":4,\"InputEnable\":1,"
                   "\"HDCPFunction\":1,\"EDIDFunction\":\"x\",\"Alias\":\"Lectern\"},{\"Alias\":\"Cam\"}]}]}")
            << QStringList{"set invdo 1 alias Lectern", "set invdo 1 edid 4", "set invdo 2 alias Cam"};
        // A non-object element still uses up its position, so the next object gets index 2.
        QTest::newRow("a position in the array counts even when it is no object")
            << QByteArray("{\"Input\":[{\"Video\":[7,{\"Alias\":\"Cam\"}]}]}")
            << QStringList{"set invdo 2 alias Cam"};
        // For audio, InputEnable 1 becomes "mute on" and 0 becomes "mute off". The lines follow
        // the keys in the order Alias, InputEnable, Volume.
        QTest::newRow("audio: mute on for 1")
            << QByteArray("{\"Input\":[{\"Audio\":[{\"InputEnable\":1,\"Alias\":\"Mic\",\"Volume\":60},"
                          "{\"InputEnable\":0}]}]}")
            << QStringList{"set inado 1 alias Mic", "set inado 1 mute on", "set inado 1 volume 60",
                           "set inado 2 mute off"};
        // Within one input, all video lines come before any audio line, although Audio sorts
        // first.
        QTest::newRow("video before audio within an input")
            << QByteArray("{\"Input\":[{\"Audio\":[{\"Volume\":1}],\"Video\":[{\"EDIDIndex\":1}]}]}")
            << QStringList{"set invdo 1 edid 1", "set inado 1 volume 1"};
        // AutoEnable 1 gives "resolution auto" and ignores any Resolution present.
        QTest::newRow("scaler auto whatever the resolution")
            << QByteArray("{\"Output\":[{\"Video\":[{\"Sclaer\":{\"AutoEnable\":1,\"Resolution\":"
                          "\"1280x720p60\"}}]}]}")
            << QStringList{"set outvdo 1 resolution auto"};
        // With AutoEnable 0 the Resolution string is used. The empty first element makes this
        // output video number 2.
        QTest::newRow("scaler resolution")
            << QByteArray("{\"Output\":[{\"Video\":[{},{\"Sclaer\":{\"AutoEnable\":0,\"Resolution\":"
                          "\"1280x720p60\"}}]}]}")
            << QStringList{"set outvdo 2 resolution 1280x720p60"};
        // An AutoEnable that is not a number, or a Sclaer that is not an object, still gives the
        // resolution line, with an empty value.
        QTest::newRow("scaler AutoEnable not a number, no resolution")
            << QByteArray("{\"Output\":[{\"Video\":[{\"Sclaer\":{\"AutoEnable\":\"1\"}}]}]}")
            << QStringList{"set outvdo 1 resolution "};
        QTest::newRow("scaler not an object")
            << QByteArray("{\"Output\":[{\"Video\":[{\"Sclaer\":\"auto\"}]}]}")
            << QStringList{"set outvdo 1 resolution "};
        // Output numbering also restarts at 1 for each Output element.
        QTest::newRow("outputs each numbered from 1")
            << QByteArray("{\"Output\":[{\"Video\":[{\"Sclaer\":{\"AutoEnable\":1}}]},"
                          "{\"Video\":[{\"Sclaer\":{\"Resolution\":\"r\"}}]}]}")
            << QStringList{"set outvdo 1 resolution auto", "set outvdo 1 resolution r"};
        // A profile must never add a command of its own: control characters go.
        QTest::newRow("control characters are dropped")
            << QByteArray("{\"Center\":{\"UART\":{\"Alias\":\"Proj\\r\\nreboot\\u0000\\u001b\\u007f\"}}}")
            << QStringList{"set dev uartalias Projreboot"};
        // Shell text is no control character: the unit gets it as written, inside its line.
        QTest::newRow("quotes, semicolons, $(...) and backticks are kept")
            << QByteArray("{\"Center\":{\"Position\":{\"Building\":\"Hall \\\"A\\\" 'B'; reboot\","
                          "\"Floor\":\"$(reboot)\",\"Room\":\"OVR400-`id`;\"},"
                          "\"UART\":{\"Alias\":\"P; `reboot` $(id) 'q'\"}},"
                          "\"Input\":[{\"Video\":[{\"Alias\":\"a\\\"b';c`d`$(e)\"}]}]}")
            << QStringList{"set dev pos building Hall \"A\" 'B'; reboot", "set dev pos floor $(reboot)",
                           "set dev pos room OVR400-`id`;", "set dev uartalias P; `reboot` $(id) 'q'",
                           "set invdo 1 alias a\"b';c`d`$(e)"};
        QTest::newRow("names outside Latin-1 stay as they are")
            << QByteArray("{\"Center\":{\"Position\":{\"Building\":"
                          "\"\xd0\x93\xd0\xb8\xd0\xbc\xd0\xbd\xd0\xb0\xd0\xb7\xd0"
                          "\xb8\xd1\x8f\",\"Floor\":\"\\u042d\\u0442\\u0430\\u0436 "
                          "1\",\"Room\":\"OVR400-\xd0\x9a\"}}}")
            << QStringList{QString::fromUtf8("set dev pos building Гимназия"),
                           QString::fromUtf8("set dev pos floor Этаж 1"),
                           QString::fromUtf8("set dev pos room OVR400-К")};
    }

    void translates()
    {
        QFETCH(QByteArray, profile);
        QFETCH(QStringList, lines);
        // The list is pre-filled so that a parser which appended to it, instead of replacing it,
        // would fail the comparison.
        QStringList result{"left over"};
        ParserRspSyncPFS(profile, result);
        QCOMPARE(result, lines);
    }

    // The document a simulated unit sends: every device-wide, input and output setting, in
    // the fixed order.
    void translatesTheSimulatedUnitsProfile()
    {
        // The simulated unit is configured as a receiver. Its host name comes back as the room
        // line and its building as the building line.
        UnitSimClock clock;
        UnitSetup spec;
        spec.type = UnitSetup::Type::RX;
        spec.hostName = QString::fromUtf8("OVR400-Каб12");
        spec.building = QString::fromUtf8("Школа №5");
        spec.floor = "2F";
        spec.uartAlias = "Projector";
        spec.sinkMode = "uart";
        spec.powerSync = "on";
        spec.channel = 2;
        spec.systemPower = true;
        // Four input aliases give video inputs 1 to 4. The two audio inputs, the EDID indexes, the
        // volumes and the account pairs come from UnitSimState's own defaults, not from this
        // setup.
        spec.inputAliases = QStringList{"Lectern", "Camera", "Doc", "Media"};
        UnitSimState state(spec, &clock);
        // The state's profile is serialised compactly into bytes, so the parser receives a JSON
        // byte string just like a real reply.
        const QByteArray profile = QJsonDocument(state.profile()).toJson(QJsonDocument::Compact);
        QStringList result;
        ParserRspSyncPFS(profile, result);
        // The expected lines follow the fixed order: device-wide keys alphabetically, UART data
        // slots in array order, then inputs (video before audio), then outputs.
        const QStringList expected{
            "set dev admininfo admin admin",
            "set dev ado_ch 1",
            "set dev autosw off",
            "set dev ch 2",
            QString::fromUtf8("set dev pos building Школа №5"),
            "set dev pos floor 2F",
            QString::fromUtf8("set dev pos room OVR400-Каб12"),
            "set dev sinkswmode uart",
            "set dev syspwr on",
            "set dev syspwrsync on",
            "set dev uartalias Projector",
            "set dev uartend 0d",
            "set dev ircntinudelay 300",
            "set dev ircntinuen off",
            "set dev uartbaud 9600",
            "set dev uartdata on hex 2A706F773D6F6E230D",
            "set dev cuartdelay displayin 3000",
            "set dev cuartdata displayin hex 2A736F757263653D68646D69230D",
            "set dev uartdata off hex 2A706F773D6F6666230D",
            "set dev cuartdata powerstatus hex 2A706F773D3F230D",
            "set dev cuartdata lamphours hex 2A6C74696D3D3F230D",
            "set dev userinfo user user",
            "set invdo 1 alias Lectern",
            "set invdo 1 edid 0",
            "set invdo 2 alias Camera",
            "set invdo 2 edid 0",
            "set invdo 3 alias Doc",
            "set invdo 3 edid 0",
            "set invdo 4 alias Media",
            "set invdo 4 edid 0",
            "set inado 1 alias HDMI-Audio",
            "set inado 1 mute off",
            "set inado 1 volume 80",
            "set inado 2 alias Analog",
            "set inado 2 mute off",
            "set inado 2 volume 80",
            "set outvdo 1 resolution auto",
        };
        QCOMPARE(result, expected);
    }
};

QTEST_GUILESS_MAIN(TestParserRspSyncPFS)
#include "tst_parserrspsyncpfs.moc"
