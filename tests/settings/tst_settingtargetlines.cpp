// Which of a profile's lines each target unit gets: the host name line only where no other
// known unit carries that name.
#include "core/device/hoidev.h"
#include "core/registry/hoidevmgr.h"
#include "core/settings/settingtargetlines.h"

#include <QTemporaryDir>
#include <QtTest>

#include <memory>

// Checks which lines a CSettingTargetLines plan keeps for each target unit. A room line is dropped
// when the name it sets belongs to a different unit, and that unit is reported as the owner.
class TestSettingTargetLines : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir m_dir;
    std::unique_ptr<CHOIDevMgr> m_mgr;
    // The devices are owned by the manager. This hash only looks them up by the label used in the
    // data rows.
    QHash<QString, CHOIDev *> m_devices; // by the test's own label

    // Each device gets a distinct address 10.2.0.N, where N is the number added so far plus one.
    // All devices share one building and floor, so only the room name can differ.
    void Add(const QString &label, const QString &host, const QString &mac)
    {
        CHOIDev *dev = m_mgr->CreateDevice(ProductInfo());
        dev->SetHostName(host);
        dev->SetMac(mac);
        dev->SetIpAddr(QStringLiteral("10.2.0.%1").arg(m_devices.size() + 1));
        dev->SetBuilding(QStringLiteral("North"));
        dev->SetFloor(QStringLiteral("1F"));
        m_mgr->AddDevice(dev);
        m_devices.insert(label, dev);
    }
    // Builds the profile lines. A null roomLine leaves the room line out, which is also the
    // expected result whenever that line is dropped.
    static QStringList Lines(const QString &roomLine)
    {
        QStringList lines{"set dev pos building North", "set dev pos floor 1F"};
        if (!roomLine.isNull())
            lines << roomLine;
        lines << "set dev ch 2";
        return lines;
    }

private slots:
    void initTestCase()
    {
        m_mgr.reset(new CHOIDevMgr(nullptr, m_dir.filePath("usage.db")));
        Add("A", "TXE-A", "02:00:00:00:00:01");
        // Sharing A's MAC makes this a second object of the same unit. The name TXE-A therefore
        // does not count as foreign to it.
        Add("A's second object", "TXE-A2", "02:00:00:00:00:01"); // the same unit
        Add("B", "RXE-B", "02:00:00:00:00:02");
        // Two devices with empty MACs are treated as distinct units. An empty MAC does not make
        // them match each other.
        Add("M1", "TXE-M", ""); // two units whose MACs are not known yet
        Add("M2", "TXE-M2", "");
    }

    void cleanupTestCase() { m_mgr.reset(); }

    void roomLineOnlyWhereTheNameIsFree_data()
    {
        QTest::addColumn<QString>("roomLine"); // null: the profile has none
        QTest::addColumn<QString>("target");
        QTest::addColumn<bool>("kept");
        QTest::addColumn<QString>("owner"); // label, empty for none

        QTest::newRow("its own name") << "set dev pos room TXE-A"
                                      << "A" << true << "";
        QTest::newRow("another unit's name") << "set dev pos room TXE-A"
                                             << "B" << false << "A";
        // Names are compared without regard to case, so "txe-a" still belongs to A.
        QTest::newRow("another unit's name, other case") << "set dev pos room txe-a"
                                                         << "B" << false << "A";
        QTest::newRow("a name nobody has") << "set dev pos room RXE-NEW"
                                           << "B" << true << "";
        QTest::newRow("another object of the same unit") << "set dev pos room TXE-A"
                                                         << "A's second object" << true << "";
        QTest::newRow("two units without MAC") << "set dev pos room TXE-M"
                                               << "M2" << false << "M1";
        QTest::newRow("a unit without MAC, its own name") << "set dev pos room TXE-M"
                                                          << "M1" << true << "";
        // An empty room name is never counted as taken, so the line stays.
        QTest::newRow("an empty name belongs to nobody") << "set dev pos room "
                                                         << "B" << true << "";
        QTest::newRow("no room line") << QString() << "B" << true << "";
    }

    void roomLineOnlyWhereTheNameIsFree()
    {
        QFETCH(QString, roomLine);
        QFETCH(QString, target);
        QFETCH(bool, kept);
        QFETCH(QString, owner);
        const QStringList lines = Lines(roomLine);
        const CSettingTargetLines plan(*m_mgr, lines);
        // The owner pointer starts non-null, so the test proves that LinesFor writes nullptr when
        // nobody owns the name.
        CHOIDev *pOwner = reinterpret_cast<CHOIDev *>(1);
        const QStringList got = plan.LinesFor(m_devices.value(target), &pOwner);
        QCOMPARE(got, kept ? lines : Lines(QString()));
        QCOMPARE(pOwner, owner.isEmpty() ? nullptr : m_devices.value(owner));
    }
};

QTEST_GUILESS_MAIN(TestSettingTargetLines)
#include "tst_settingtargetlines.moc"
