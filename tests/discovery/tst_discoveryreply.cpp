// The reply datagram parser: every text stops at its zero byte, its slot's end or the
// received bytes, and a reply without a usable sender or MAC is refused.
#include "core/discovery/discoveryreply.h"
#include "replydatagram.h"

#include <QtTest>

Q_DECLARE_METATYPE(QHostAddress)

class TestDiscoveryReply : public QObject
{
    Q_OBJECT
private slots:
    // Each row feeds one datagram and sender to ParseReply and states whether it is accepted. The
    // good reply built by ReplyDatagram::make carries the texts "Room 101", "Main", "1F" and
    // "OVX-TX-101" wherever the row names only the MAC.
    void parse_data()
    {
        QTest::addColumn<QByteArray>("datagram");
        QTest::addColumn<QHostAddress>("sender");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QByteArrayList>("fields"); // mac, display, building, floor, host, ip

        // The expected ip field is always this sender's dotted address. It is never read from the
        // datagram, as the IPv4-mapped row shows.
        const QHostAddress unit(QStringLiteral("127.0.1.5"));
        // The mixed-case MAC comes back byte for byte as sent, so the parser checks the MAC's form
        // but does not change its case.
        const QByteArray mac = "00:1A:2b:3C:4d:5E";
        const QByteArray good = ReplyDatagram::make(mac);

        QTest::newRow("good reply") << good << unit << true
                                    << QByteArrayList{mac,  "Room 101",   "Main",
                                                      "1F", "OVX-TX-101", "127.0.1.5"};
        // A v4-mapped IPv6 sender is accepted, and its address is given in plain dotted IPv4 form.
        QTest::newRow("IPv4-mapped sender")
            << good << QHostAddress(QStringLiteral("::ffff:127.0.1.5")) << true
            << QByteArrayList{mac, "Room 101", "Main", "1F", "OVX-TX-101", "127.0.1.5"};
        // A sender with no IPv4 form is refused, even with a good datagram.
        QTest::newRow("IPv6 sender") << good << QHostAddress(QStringLiteral("::1")) << false
                                     << QByteArrayList{};
        QTest::newRow("empty datagram") << QByteArray() << unit << false << QByteArrayList{};
        // 50 bytes stop inside the MAC slot and the reply is refused. 60 bytes hold the whole MAC,
        // so the reply is accepted with every later text slot empty.
        QTest::newRow("short, ends inside the MAC") << good.left(50) << unit << false << QByteArrayList{};
        QTest::newRow("short, ends after the MAC: later slots empty")
            << good.left(60) << unit << true << QByteArrayList{mac, "", "", "", "", "127.0.1.5"};
        // Keeping 620 bytes leaves "OVX-", the first 4 bytes of the host name. So the host slot
        // starts at byte 616, and its text stops at the received bytes.
        QTest::newRow("short, ends inside the host name")
            << good.left(620) << unit << true
            << QByteArrayList{mac, "Room 101", "Main", "1F", "OVX-", "127.0.1.5"};
        // "ZZ" is not hex, so the MAC is refused even though its shape is right.
        QTest::newRow("bad MAC") << ReplyDatagram::make("00:1A:2B:3C:4D:ZZ") << unit << false
                                 << QByteArrayList{};
        // A valid MAC followed by more text is refused, so the whole slot text must be the MAC.
        QTest::newRow("MAC with trailing text")
            << ReplyDatagram::make(mac + " x") << unit << false << QByteArrayList{};
        QTest::newRow("MAC with a quote")
            << ReplyDatagram::make("00:1A:2B:3C:4D:5'") << unit << false << QByteArrayList{};
        // With no zero byte anywhere, the MAC slot reads as letters and the reply is refused.
        QTest::newRow("no zero bytes") << QByteArray(872, 'A') << unit << false << QByteArrayList{};

        // A text filling its whole slot ends at the slot, not in the next one.
        QByteArray fullDisplay = ReplyDatagram::make(mac, QByteArray(32, 'D'), "B");
        // The 32 'D's fill the display slot exactly, and the building "B" must not run on after
        // them.
        QTest::newRow("display fills its slot")
            << fullDisplay << unit << true
            << QByteArrayList{mac, QByteArray(32, 'D'), "B", "1F", "OVX-TX-101", "127.0.1.5"};
        QByteArray fullHost = ReplyDatagram::make(mac, "R", "B", "F", QByteArray(300, 'H'));
        // make is given 300 'H's, but the result holds 256 of them: the host text stops at its
        // slot's width.
        QTest::newRow("host name fills the last slot")
            << fullHost << unit << true
            << QByteArrayList{mac, "R", "B", "F", QByteArray(256, 'H'), "127.0.1.5"};
        // Non-ASCII text passes through as the same UTF-8 bytes.
        QTest::newRow("UTF-8 text") << ReplyDatagram::make(mac, "Sala 3", QString::fromUtf8("Škola").toUtf8())
                                    << unit << true
                                    << QByteArrayList{mac,  "Sala 3",     QString::fromUtf8("Škola").toUtf8(),
                                                      "1F", "OVX-TX-101", "127.0.1.5"};
    }

    void parse()
    {
        QFETCH(QByteArray, datagram);
        QFETCH(QHostAddress, sender);
        QFETCH(bool, accepted);
        QFETCH(QByteArrayList, fields);

        DiscoveryReply reply;
        // This sentinel shows that a refused reply leaves the output untouched.
        reply.strMac = "untouched";
        QCOMPARE(DiscoveryDatagram::ParseReply(datagram, sender, &reply), accepted);
        if (!accepted) {
            QCOMPARE(reply.strMac, QByteArray("untouched"));
            return;
        }
        // The fields are listed in the same order as the data column, so one compare checks all
        // six.
        const QByteArrayList got{reply.strMac,   reply.strDisplay,  reply.strBuilding,
                                 reply.strFloor, reply.strHostName, reply.strIpAddr};
        QCOMPARE(got, fields);
    }

    // Each row gives an offset and width into the datagram and the text SlotText must return.
    void slotTextNeverPassesTheReceivedBytes_data()
    {
        QTest::addColumn<QByteArray>("datagram");
        QTest::addColumn<int>("offset");
        QTest::addColumn<int>("width");
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("zero inside") << QByteArray("ab\0cd", 5) << 0 << 5 << QByteArray("ab");
        // An offset equal to the size leaves nothing to read, so the text is empty rather than out
        // of range.
        QTest::newRow("slot past the end") << QByteArray("abc") << 3 << 4 << QByteArray();
        // Offset 4 with width 8 in 6 bytes: only bytes 4 and 5, "ef", remain.
        QTest::newRow("slot cut by the end") << QByteArray("abcdef") << 4 << 8 << QByteArray("ef");
        QTest::newRow("no zero: slot width") << QByteArray("abcdef") << 1 << 3 << QByteArray("bcd");
        // A zero byte at the slot's start gives an empty text.
        QTest::newRow("zero first") << QByteArray("\0abc", 4) << 0 << 4 << QByteArray();
    }

    void slotTextNeverPassesTheReceivedBytes()
    {
        QFETCH(QByteArray, datagram);
        QFETCH(int, offset);
        QFETCH(int, width);
        QFETCH(QByteArray, text);
        QCOMPARE(DiscoveryDatagram::SlotText(datagram, offset, width), text);
    }
};

// The test uses a core application only, with no GUI.
QTEST_GUILESS_MAIN(TestDiscoveryReply)
#include "tst_discoveryreply.moc"
