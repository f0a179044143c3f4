// Fails unless the tests run inside the private network namespace of scripts/netns-run:
// only the loopback interface, with the manager's address 127.0.0.2 and multicast on.
#include <QNetworkInterface>
#include <QtTest>

class TestNetnsGuard : public QObject
{
    Q_OBJECT
private slots:
    void onlyLoopbackExists()
    {
        QStringList names;
        for (const QNetworkInterface &iface : QNetworkInterface::allInterfaces())
            names << iface.name();
        QCOMPARE(names, QStringList{QStringLiteral("lo")});
    }

    void loopbackIsReadyForTheSimulatedFleet()
    {
        const QNetworkInterface lo = QNetworkInterface::interfaceFromName(QStringLiteral("lo"));
        QVERIFY(lo.isValid());
        QVERIFY(lo.flags().testFlag(QNetworkInterface::IsUp));
        QVERIFY(lo.flags().testFlag(QNetworkInterface::CanMulticast));
        bool hasManagerAddress = false;
        for (const QNetworkAddressEntry &entry : lo.addressEntries())
            hasManagerAddress |= entry.ip() == QHostAddress(QStringLiteral("127.0.0.2"));
        QVERIFY(hasManagerAddress);
    }
};

QTEST_GUILESS_MAIN(TestNetnsGuard)
#include "tst_netnsguard.moc"
