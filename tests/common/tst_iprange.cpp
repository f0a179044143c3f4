// Expanding address-range texts into single addresses.
#include "core/common/bchelper.h"

#include <QtTest>

namespace {
// Every address from a.b.c3.c4 up to a.b.e3.e4 in increasing order.
QStringList span(const QString &ab, int c3, int c4, int e3, int e4)
{
    // The outer loop walks the third octet and the inner loop the fourth. Only the first row
    // starts at c4 and only the last row stops at e4; rows between run 0..255. For example,
    // span("10.0", 1, 250, 3, 2) gives 1.250..1.255 (6), 2.0..2.255 (256) and 3.0..3.2 (3), so 265
    // addresses.
    QStringList list;
    for (int y = c3; y <= e3; ++y) {
        for (int x = y == c3 ? c4 : 0; x <= (y == e3 ? e4 : 255); ++x)
            list << QStringLiteral("%1.%2.%3").arg(ab).arg(y).arg(x);
    }
    return list;
}
} // namespace

class TestIpRange : public QObject
{
    Q_OBJECT
private slots:
    void parse_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("result");
        QTest::addColumn<QStringList>("addresses");
        // The empty expectation is for failing rows whose failure comes before anything is
        // appended.
        const QStringList none;

        QTest::newRow("one address") << "192.168.1.10" << 0 << QStringList{"192.168.1.10"};
        QTest::newRow("same third octet")
            << "192.168.1.1-1.3" << 0 << QStringList{"192.168.1.1", "192.168.1.2", "192.168.1.3"};
        QTest::newRow("across third octets") << "10.0.1.250-3.2" << 0 << span("10.0", 1, 250, 3, 2);
        QTest::newRow("single address range") << "10.0.0.7-0.7" << 0 << QStringList{"10.0.0.7"};
        // A comma separates parts. The range's addresses come first and the single address
        // follows, as span output with one entry appended.
        QTest::newRow("range then address")
            << "192.168.1.1-5.100,192.168.10.200" << 0
            << (span("192.168", 1, 1, 5, 100) << QStringLiteral("192.168.10.200"));
        // Spaces around the dash and the dots of a range are accepted.
        QTest::newRow("spaces around range parts")
            << " 192.168.1.1 - 1 . 2 " << 0 << QStringList{"192.168.1.1", "192.168.1.2"};
        QTest::newRow("duplicates kept")
            << "10.0.0.1,10.0.0.1-0.2" << 0 << QStringList{"10.0.0.1", "10.0.0.1", "10.0.0.2"};
        QTest::newRow("leading zeros written as numbers")
            << "010.0.0.09-0.10" << 0 << QStringList{"10.0.0.9", "10.0.0.10"};
        // End text with no number reads as 0, so the range becomes 0.0-0.0 and yields one address.
        QTest::newRow("end text no number reads 0") << "10.0.0.0-0.x" << 0 << QStringList{"10.0.0.0"};
        QTest::newRow("whole top") << "10.0.255.254-255.255" << 0
                                   << QStringList{"10.0.255.254", "10.0.255.255"};

        // Expected codes: -1 for a bad start, -2 for an end without exactly two parts, -3 and -4
        // for end octets out of 0..255, -5 and -6 for an end below the start, and -7 for any other
        // malformed text.
        QTest::newRow("bad start") << "192.168.1.256-1.3" << -1 << none;
        QTest::newRow("empty start") << "-1.3" << -1 << none;
        QTest::newRow("end one part") << "192.168.1.1-5" << -2 << none;
        QTest::newRow("end three parts") << "192.168.1.1-1.2.3" << -2 << none;
        QTest::newRow("end third octet 256") << "192.168.1.1-256.1" << -3 << none;
        QTest::newRow("end fourth octet 256") << "192.168.1.1-1.256" << -4 << none;
        QTest::newRow("end fourth octet negative") << "192.168.1.1-1.-1" << -4 << none;
        QTest::newRow("end third below start") << "192.168.1.1-0.9" << -5 << none;
        // The third octets are equal (1), so the fourth octets decide: 5 is below 10, giving -6.
        QTest::newRow("end fourth below start") << "192.168.1.10-1.5" << -6 << none;
        // A failing text still leaves in the list whatever earlier comma parts appended.
        QTest::newRow("trailing comma") << "192.168.1.1," << -7 << QStringList{"192.168.1.1"};
        QTest::newRow("empty text") << "" << -7 << none;
        // Unlike inside a range, a space around a plain address makes the text fail.
        QTest::newRow("space before address") << " 192.168.1.1" << -7 << none;
        QTest::newRow("space after address") << "192.168.1.1 " << -7 << none;
        QTest::newRow("earlier parts kept")
            << "10.0.0.1-0.2,10.0.0.9-0.3" << -6 << QStringList{"10.0.0.1", "10.0.0.2"};
        QTest::newRow("letters") << "host.example" << -7 << none;
    }
    void parse()
    {
        QFETCH(QString, text);
        QFETCH(int, result);
        QFETCH(QStringList, addresses);
        QList<QString> out;
        // The parser's result is compared as an int with the table's column.
        QCOMPARE(int(bcHelper::ParserIPRange(text, out)), result);
        QCOMPARE(QStringList(out), addresses);
    }

    void appendsToWhatIsThere()
    {
        // The list starts non-empty to show that the parser appends rather than clears.
        QList<QString> out{QStringLiteral("1.1.1.1")};
        QCOMPARE(int(bcHelper::ParserIPRange(QStringLiteral("2.2.2.2"), out)), 0);
        QCOMPARE(QStringList(out), (QStringList{"1.1.1.1", "2.2.2.2"}));
    }

    void classBWhole()
    {
        QList<QString> out;
        QCOMPARE(int(bcHelper::ParserIPRange(QStringLiteral("172.16.0.0-255.255"), out)), 0);
        // Third and fourth octets both run 0..255, so 256 × 256 = 65536 addresses. Index 256 is
        // the first address with third octet 1.
        QCOMPARE(out.size(), 65536);
        QCOMPARE(out.first(), QStringLiteral("172.16.0.0"));
        QCOMPARE(out.at(256), QStringLiteral("172.16.1.0"));
        QCOMPARE(out.last(), QStringLiteral("172.16.255.255"));
    }
};

QTEST_GUILESS_MAIN(TestIpRange)
#include "tst_iprange.moc"
