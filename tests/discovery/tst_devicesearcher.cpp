// The multicast search end to end inside the private namespace: a small responder plays
// the units, listening on the group and answering from its own 127.0.x.y addresses.
#include "core/common/timing.h"
#include "core/discovery/qdevicesearcher.h"
#include "replydatagram.h"

#include <QNetworkInterface>
#include <QSignalSpy>
#include <QUdpSocket>
#include <QtTest>

namespace {
// The responder joins this group on the interface named lo only, so the searcher's requests must
// reach it over loopback.
const QHostAddress kGroup(QStringLiteral("227.1.0.0"));

// Listens for search requests on 227.1.0.0:3333 and answers each with the configured
// datagrams, each from its own unit address, to the requester's port 3334.
class UnitResponder : public QObject
{
    Q_OBJECT
public:
    struct Answer
    {
        QHostAddress from;
        QByteArray datagram;
    };

    // Requests are handled from the event loop, so a test must wait on a signal or use a QTRY
    // macro before reading the recorded requests.
    explicit UnitResponder(QObject *parent = nullptr) : QObject(parent)
    {
        connect(&m_listen, &QUdpSocket::readyRead, this, &UnitResponder::onRequest);
    }

    bool listen()
    {
        // Sharing and reuse let the port be bound again by each test's new responder. This returns
        // false if either the bind or the group join fails.
        return m_listen.bind(QHostAddress::AnyIPv4, 3333,
                             QAbstractSocket::ShareAddress | QAbstractSocket::ReuseAddressHint) &&
               m_listen.joinMulticastGroup(kGroup,
                                           QNetworkInterface::interfaceFromName(QStringLiteral("lo")));
    }

    void addAnswer(const QString &from, const QByteArray &datagram)
    {
        auto *socket = new QUdpSocket(this);
        // On a failed bind, QVERIFY2 returns from this helper before the answer is stored, and the
        // calling test is marked failed.
        QVERIFY2(socket->bind(QHostAddress(from), 0), qPrintable(socket->errorString()));
        m_answers.append({socket, datagram});
    }

    // Every request is recorded in arrival order, answered or not. requesters holds the sender of
    // the request at the same index.
    QList<QByteArray> requests;
    QList<QHostAddress> requesters;
    // This is compared against the count after the request is appended, so n is 1-based: 3 answers
    // only the third request.
    int answerOnlyRequest = 0; // 0: answer every request; n: only the n-th
    int answerDelayMs = 0;

private slots:
    void onRequest()
    {
        // One readyRead may cover several requests, so the loop drains them all.
        while (m_listen.hasPendingDatagrams()) {
            // The buffer is sized to the pending datagram, so each request is read whole. An
            // 8-byte request gives an 8-byte entry.
            QByteArray request(int(m_listen.pendingDatagramSize()), '\0');
            QHostAddress sender;
            m_listen.readDatagram(request.data(), request.size(), &sender);
            requests.append(request);
            requesters.append(sender);
            if (answerOnlyRequest != 0 && answerOnlyRequest != requests.size())
                continue;
            // Even with a zero delay, the answers go out on a later turn of the event loop. The
            // requester's address is captured by value for that later call. All answers go in the
            // order they were added, to port 3334 on the requester.
            QTimer::singleShot(answerDelayMs, this, [this, sender] {
                for (const auto &answer : qAsConst(m_answers))
                    answer.first->writeDatagram(answer.second, sender, 3334);
            });
        }
    }

private:
    QUdpSocket m_listen;
    // Each pair is the sending socket and its payload.
    QList<QPair<QUdpSocket *, QByteArray>> m_answers;
};
} // namespace

class TestDeviceSearcher : public QObject
{
    Q_OBJECT
private slots:
    // Runs before each test, so each test starts from default timing with 150 ms between bursts. A
    // test that needs another interval sets it after this, as replyToTheLastBurstStillCounts does
    // with 400.
    void init()
    {
        Timing::restoreDefaults();
        Timing::instance().searchBurstMs = 150;
    }

    // Timing is a shared instance, so it is restored for any code that runs after this test case.
    void cleanupTestCase() { Timing::restoreDefaults(); }

    // A new searcher uses a TTL of 1, and the setter's value is read back unchanged.
    void ttlStartsAtOne()
    {
        QDeviceSearcher searcher(3);
        QCOMPARE(searcher.MulticastTTL(), 1);
        searcher.SetMulticastTTL(16);
        QCOMPARE(searcher.MulticastTTL(), 16);
    }

    void searchAnnouncesEachUnitOnce()
    {
        UnitResponder units;
        QVERIFY(units.listen());
        const QByteArray macA = "00:11:22:33:44:0A";
        const QByteArray macB = "00:11:22:33:44:0B";
        // Malformed datagrams first: dropped, and the good ones behind them still count.
        units.addAnswer(QStringLiteral("127.0.1.9"), ReplyDatagram::make("not-a-mac"));
        // Cut to 45 bytes, this reply keeps only the first 5 bytes of its MAC field.
        units.addAnswer(QStringLiteral("127.0.1.9"), ReplyDatagram::make(macA).left(45));
        // 900 bytes of 'x' exceeds the 872-byte reply layout.
        units.addAnswer(QStringLiteral("127.0.1.9"), QByteArray(900, 'x'));
        units.addAnswer(QStringLiteral("127.0.1.1"),
                        ReplyDatagram::make(macA, "Room A", "Main", "1F", "OVX-TX-A"));
        units.addAnswer(QStringLiteral("127.0.1.2"),
                        ReplyDatagram::make(macB, "Room B", "Main", "2F", "OVX-RX-B"));
        // The same MAC again from another address: already announced.
        units.addAnswer(QStringLiteral("127.0.1.3"), ReplyDatagram::make(macA, "Elsewhere"));

        QDeviceSearcher searcher(3);
        // The TTL is raised before the search, and the search below still completes normally.
        searcher.SetMulticastTTL(16);
        QSignalSpy bursts(&searcher, &QDeviceSearcher::OnStartBroadcast);
        QSignalSpy found(&searcher, &QDeviceSearcher::OnFoundDevice);
        QSignalSpy stopped(&searcher, &QDeviceSearcher::OnStop);
        QSignalSpy failed(&searcher, &QDeviceSearcher::OnSearchFailed);

        QVERIFY(searcher.Start());
        QVERIFY(searcher.IsRunning());
        QVERIFY(stopped.wait(5000));
        QCOMPARE(stopped.count(), 1);
        QCOMPARE(failed.count(), 0);
        QVERIFY(!searcher.IsRunning());

        // Each burst signal carries the burst total, the 1-based burst number, and the local
        // address the request went out from.
        QCOMPARE(bursts.count(), 3);
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(bursts.at(i).at(0).toInt(), 3);
            QCOMPARE(bursts.at(i).at(1).toInt(), i + 1);
            QCOMPARE(bursts.at(i).at(2).toString(), QStringLiteral("127.0.0.2"));
        }
        QCOMPARE(units.requests.size(), 3);
        for (int i = 0; i < 3; ++i) {
            // Each search request is 8 zero bytes, sent from 127.0.0.2.
            QCOMPARE(units.requests.at(i), QByteArray(8, '\0'));
            QCOMPARE(units.requesters.at(i), QHostAddress(QStringLiteral("127.0.0.2")));
        }

        QCOMPARE(found.count(), 2);
        const QList<QVariant> a = found.at(0);
        QCOMPARE(a.at(0).toByteArray(), macA);
        QCOMPARE(a.at(1).toByteArray(), QByteArray("Room A"));
        QCOMPARE(a.at(2).toByteArray(), QByteArray("Main"));
        QCOMPARE(a.at(3).toByteArray(), QByteArray("1F"));
        QCOMPARE(a.at(4).toByteArray(), QByteArray("OVX-TX-A"));
        // The address reported is the one the reply came from, the responder's own bound address,
        // not a field of the datagram.
        QCOMPARE(a.at(5).toByteArray(), QByteArray("127.0.1.1"));
        QCOMPARE(a.at(6).value<qint8>(), qint8(0));
        const QList<QVariant> b = found.at(1);
        QCOMPARE(b.at(0).toByteArray(), macB);
        QCOMPARE(b.at(5).toByteArray(), QByteArray("127.0.1.2"));
    }

    // The same unit answers both searches and is announced once in each, so the set of reported
    // MACs does not carry over from one search to the next.
    void eachSearchAnnouncesAfresh()
    {
        UnitResponder units;
        QVERIFY(units.listen());
        units.addAnswer(QStringLiteral("127.0.2.1"), ReplyDatagram::make("00:11:22:33:55:01"));
        QDeviceSearcher searcher(2);
        QSignalSpy found(&searcher, &QDeviceSearcher::OnFoundDevice);
        QSignalSpy stopped(&searcher, &QDeviceSearcher::OnStop);
        for (int search = 1; search <= 2; ++search) {
            QVERIFY(searcher.Start());
            QVERIFY(stopped.wait(5000));
            QCOMPARE(found.count(), search);
        }
    }

    // Calling Start during a search restarts it. Burst numbering begins at 1 again, three more
    // bursts follow, the already-found MAC is announced again, and only one OnStop is emitted in
    // total.
    void startWhileRunningRestartsFromScratch()
    {
        UnitResponder units;
        QVERIFY(units.listen());
        units.addAnswer(QStringLiteral("127.0.4.1"), ReplyDatagram::make("00:11:22:33:77:01"));
        QDeviceSearcher searcher(3);
        QSignalSpy bursts(&searcher, &QDeviceSearcher::OnStartBroadcast);
        QSignalSpy found(&searcher, &QDeviceSearcher::OnFoundDevice);
        QSignalSpy stopped(&searcher, &QDeviceSearcher::OnStop);
        QVERIFY(searcher.Start());
        QTRY_COMPARE(found.count(), 1);
        const int burstsBefore = bursts.count();
        QVERIFY(searcher.Start());
        QVERIFY(stopped.wait(5000));
        QCOMPARE(stopped.count(), 1);
        QCOMPARE(found.count(), 2); // the reported MACs start empty again
        QCOMPARE(bursts.last().at(1).toInt(), 3);
        QCOMPARE(bursts.at(burstsBefore).at(1).toInt(), 1); // the second search counts from one
        QCOMPARE(bursts.count(), burstsBefore + 3);
    }

    // Only the third request is answered, 50 ms after it arrives. The unit is still announced, so
    // the search keeps accepting replies for at least that long after its last burst.
    void replyToTheLastBurstStillCounts()
    {
        Timing::instance().searchBurstMs = 400;
        UnitResponder units;
        QVERIFY(units.listen());
        units.answerOnlyRequest = 3;
        units.answerDelayMs = 50;
        units.addAnswer(QStringLiteral("127.0.3.1"), ReplyDatagram::make("00:11:22:33:66:01"));
        QDeviceSearcher searcher(3);
        QSignalSpy found(&searcher, &QDeviceSearcher::OnFoundDevice);
        QSignalSpy stopped(&searcher, &QDeviceSearcher::OnStop);
        QVERIFY(searcher.Start());
        QVERIFY(stopped.wait(5000));
        QCOMPARE(units.requests.size(), 3);
        QCOMPARE(found.count(), 1);
    }

    void largeFleetIsAnnouncedInFull()
    {
        UnitResponder units;
        QVERIFY(units.listen());
        const int fleet = 300;
        for (int i = 0; i < fleet; ++i) {
            const QByteArray mac = QStringLiteral("00:22:44:66:%1:%2")
                                       .arg(i / 256, 2, 16, QLatin1Char('0'))
                                       .arg(i % 256, 2, 16, QLatin1Char('0'))
                                       .toLatin1();
            units.addAnswer(
                QStringLiteral("127.0.%1.%2").arg(10 + i / 200).arg(1 + i % 200),
                ReplyDatagram::make(mac, "Room", "Main", "1F", "OVX-RX-" + QByteArray::number(i)));
        }
        QDeviceSearcher searcher(3);
        QSignalSpy found(&searcher, &QDeviceSearcher::OnFoundDevice);
        QSignalSpy stopped(&searcher, &QDeviceSearcher::OnStop);
        QVERIFY(searcher.Start());
        // The wait is longer than in the other tests because 300 units answer each of three
        // bursts, 900 replies in all.
        QVERIFY(stopped.wait(10000));
        QSet<QByteArray> macs;
        for (const QList<QVariant> &announcement : qAsConst(found))
            macs.insert(announcement.at(0).toByteArray());
        // Exactly 300 announcements with 300 distinct MACs means none was lost or repeated across
        // the bursts.
        QCOMPARE(found.count(), fleet);
        QCOMPARE(macs.size(), fleet);
    }

    void replyFloodLeavesTheEventLoopRunning()
    {
        // Replies pile up faster than they are read: they are read in portions, with the
        // event loop (timers, the other sockets) running in between, and none is lost.
        QDeviceSearcher searcher(3);
        QSignalSpy found(&searcher, &QDeviceSearcher::OnFoundDevice);
        QSignalSpy stopped(&searcher, &QDeviceSearcher::OnStop);
        int foundWhenTheLoopRan = -1;
        // On the first announcement, this queues a zero-delay timer. If the timer fires before all
        // 300 are announced, the event loop ran between portions of the reading.
        connect(&searcher, &QDeviceSearcher::OnFoundDevice, this, [&] {
            if (found.count() == 1)
                QTimer::singleShot(0, this, [&] { foundWhenTheLoopRan = found.count(); });
        });
        QVERIFY(searcher.Start());
        QUdpSocket unit;
        QVERIFY(unit.bind(QHostAddress(QStringLiteral("127.0.3.1")), 0));
        const int flood = 300;
        // All 300 are written without returning to the event loop, so they pile up unread at port
        // 3334.
        for (int i = 0; i < flood; ++i) {
            // A 72-byte reply ends exactly at the end of the MAC field, and it is still accepted.
            // The 45-byte reply in searchAnnouncesEachUnitOnce was not.
            QByteArray reply(72, '\0');
            ReplyDatagram::put(reply, 40, 32,
                               QStringLiteral("00:33:55:77:%1:%2")
                                   .arg(i / 256, 2, 16, QLatin1Char('0'))
                                   .arg(i % 256, 2, 16, QLatin1Char('0'))
                                   .toLatin1());
            QCOMPARE(unit.writeDatagram(reply, QHostAddress(QStringLiteral("127.0.0.2")), 3334),
                     qint64(reply.size()));
        }
        QTRY_COMPARE(found.count(), flood);
        QTRY_VERIFY(foundWhenTheLoopRan > 0);
        QVERIFY(foundWhenTheLoopRan < flood);
        // With three 150 ms bursts, the search is still running when all replies have been
        // announced.
        QCOMPARE(stopped.count(), 0); // all of it inside the search
    }

    void repliesWaitingWhenTheSearchEndsAreAnnounced()
    {
        // The search ends while its replies still wait, unread, in the socket (the event
        // loop was busy): every one of them is announced before the end.
        QDeviceSearcher searcher(3);
        QSignalSpy found(&searcher, &QDeviceSearcher::OnFoundDevice);
        QSignalSpy stopped(&searcher, &QDeviceSearcher::OnStop);
        int foundAtTheEnd = -1;
        // This records how many units had been announced at the moment OnStop is emitted.
        connect(&searcher, &QDeviceSearcher::OnStop, this, [&] { foundAtTheEnd = found.count(); });
        QVERIFY(searcher.Start());
        QUdpSocket unit;
        QVERIFY(unit.bind(QHostAddress(QStringLiteral("127.0.3.2")), 0));
        const int waiting = 400;
        for (int i = 0; i < waiting; ++i) {
            const QByteArray mac = QStringLiteral("00:44:66:88:%1:%2")
                                       .arg(i / 256, 2, 16, QLatin1Char('0'))
                                       .arg(i % 256, 2, 16, QLatin1Char('0'))
                                       .toLatin1();
            QCOMPARE(
                unit.writeDatagram(ReplyDatagram::make(mac), QHostAddress(QStringLiteral("127.0.0.2")), 3334),
                qint64(872));
        }
        // Called directly, with the 400 replies still unread. OnStop is emitted synchronously
        // within this call, and only after every waiting reply has been announced.
        searcher.slotSearchDone(); // the end, before the event loop ran again
        QCOMPARE(stopped.count(), 1);
        QCOMPARE(foundAtTheEnd, waiting);
        QCOMPARE(found.count(), waiting);
    }

    void bindFailureIsReportedAndTheNextSearchRuns()
    {
        // Holding port 3334 without sharing makes the searcher's own bind fail.
        auto *blocker = new QUdpSocket(this);
        QVERIFY2(blocker->bind(QHostAddress::Any, 3334, QAbstractSocket::DontShareAddress),
                 qPrintable(blocker->errorString()));

        QDeviceSearcher searcher(3);
        QSignalSpy bursts(&searcher, &QDeviceSearcher::OnStartBroadcast);
        QSignalSpy stopped(&searcher, &QDeviceSearcher::OnStop);
        QSignalSpy failed(&searcher, &QDeviceSearcher::OnSearchFailed);

        // Start reports the failure at once through its return value. OnSearchFailed arrives only
        // later, from the event loop, and its message names the port.
        QVERIFY(!searcher.Start());
        QVERIFY(!searcher.IsRunning());
        QCOMPARE(failed.count(), 0); // reported from the event loop, after the caller's own signals
        QVERIFY(failed.wait(5000));
        QCOMPARE(failed.count(), 1);
        QVERIFY(failed.at(0).at(0).toString().contains(QStringLiteral("3334")));
        QCOMPARE(bursts.count(), 0);
        QCOMPARE(stopped.count(), 0);

        // Freeing the port lets the next Start succeed. It runs all three bursts and adds no
        // further failure.
        delete blocker;
        QVERIFY(searcher.Start());
        QVERIFY(stopped.wait(5000));
        QCOMPARE(bursts.count(), 3);
        QCOMPARE(failed.count(), 1);
    }

    void resetEndsSilently()
    {
        QDeviceSearcher searcher(3);
        QSignalSpy bursts(&searcher, &QDeviceSearcher::OnStartBroadcast);
        QSignalSpy stopped(&searcher, &QDeviceSearcher::OnStop);
        QVERIFY(searcher.Start());
        QCOMPARE(bursts.count(), 1);
        // The first burst was emitted synchronously inside Start. Reset then stops the search
        // without emitting OnStop.
        searcher.Reset();
        QVERIFY(!searcher.IsRunning());
        // Longer than the whole search would have taken: no further burst, no end signal.
        QVERIFY(!stopped.wait(4 * Timing::instance().searchBurstMs));
        QCOMPARE(bursts.count(), 1);
    }
};

QTEST_GUILESS_MAIN(TestDeviceSearcher)
#include "tst_devicesearcher.moc"
