// The channel against a scripted unit on its own loopback address: negotiation, login,
// framing and the queue, time-outs, resets and failed writes, byte for byte.
#include "core/comm/telnetcomm.h"
#include "core/common/timing.h"
#include "scriptedunit.h"

#include <QSignalSpy>
#include <QtTest>

class TestTelnetComm : public QObject
{
    Q_OBJECT

    struct Session
    {
        QObject owner;
        ScriptedUnit *unit = nullptr;
        CTelnetComm *comm = nullptr;
        QSignalSpy *returns = nullptr;
    };

    // A channel connected to a fresh scripted unit.
    static bool open(Session &s)
    {
        s.unit = new ScriptedUnit(5559, &s.owner);
        if (!s.unit->isListening())
            return false;
        s.comm = new CTelnetComm(QString(), QStringLiteral("1"), s.unit->host(), s.unit->port(), &s.owner);
        s.returns = new QSignalSpy(s.comm, &CBaseComm::OnSendQueueReturn);
        s.returns->setParent(&s.owner);
        return s.comm->Connect() && s.unit->waitForPeer();
    }

    // ... and logged in, with nothing in flight.
    static bool openLoggedIn(Session &s)
    {
        if (!open(s) || !s.unit->playLogin())
            return false;
        QElapsedTimer timer;
        timer.start();
        while (!(s.comm->GetRecvLines() >= 3 && !s.comm->IsCheckerActive()) && timer.elapsed() < 5000)
            QTest::qWait(5);
        s.unit->clearReceived();
        s.returns->clear();
        return s.comm->GetRecvLines() >= 3 && !s.comm->IsCheckerActive();
    }

    static E_CommResult resultAt(const QSignalSpy &spy, int i)
    {
        return spy.at(i).at(0).value<E_CommResult>();
    }

private slots:
    void init()
    {
        Timing::restoreDefaults();
        Timing::instance().responseTimeoutMs = 300;
        Timing::instance().writeWaitMs = 2000;
    }
    void cleanupTestCase() { Timing::restoreDefaults(); }

    void negotiation_data()
    {
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<QByteArray>("reply");
        QTest::newRow("1 terminal options") << QByteArray::fromHex("fffd18fffd20fffd23fffd27")
                                            << QByteArray::fromHex("fffc18fffc20fffc23fffc27");
        QTest::newRow("2 echo and flow") << QByteArray::fromHex("fffb03fffd01fffd1ffffb05fffd21")
                                         << QByteArray::fromHex("fffd03fffd01fffc1ffffe05fffc21");
        QTest::newRow("3 with old environ") << QByteArray::fromHex("fffd18fffd20fffd23fffd27fffd24")
                                            << QByteArray::fromHex("fffc18fffc20fffc23fffc27fffc24");
        QTest::newRow("4 with linemode") << QByteArray::fromHex("fffb03fffd01fffd22fffd1ffffb05fffd21")
                                         << QByteArray::fromHex("fffd03fffd01fffc22fffc1ffffe05fffc21");
        QTest::newRow("5 will echo alone") << QByteArray::fromHex("fffb01") << QByteArray();
        QTest::newRow("6 nine-byte reply")
            << QByteArray::fromHex("fffb01fffd06fffd00") << QByteArray::fromHex("fffd01fffc06fffc00");
        QTest::newRow("unknown: stripped, no reply") << QByteArray::fromHex("fffd05fffb2a") << QByteArray();
    }

    void negotiation()
    {
        QFETCH(QByteArray, request);
        QFETCH(QByteArray, reply);
        Session s;
        QVERIFY(open(s));
        s.unit->send(request);
        if (!reply.isEmpty())
            QVERIFY(s.unit->waitForReceived(reply));
        // The negotiation is gone from the buffer: the prompt after it is answered alone.
        s.unit->send("login: ");
        QVERIFY(s.unit->waitForReceived("root\r\n"));
        QCOMPARE(s.unit->received(), reply + "root\r\n");
    }

    void negotiationWithTextBehind()
    {
        Session s;
        QVERIFY(open(s));
        s.unit->send(QByteArray::fromHex("fffb01") + "login: ");
        QVERIFY(s.unit->waitForReceived("root\r\n"));
        QCOMPARE(s.unit->received(), QByteArray("root\r\n"));
    }

    void negotiationReplacesRemainder()
    {
        Session s;
        QVERIFY(open(s));
        s.unit->send("half a li");
        QTRY_COMPARE(s.comm->GetRecvBufferLength(), 9);
        s.unit->send(QByteArray::fromHex("fffd18fffd20fffd23fffd27"));
        QVERIFY(s.unit->waitForReceived(QByteArray::fromHex("fffc18fffc20fffc23fffc27")));
        QCOMPARE(s.comm->GetRecvBufferLength(), 0);
    }

    void login_data()
    {
        QTest::addColumn<QByteArray>("prompt");
        QTest::addColumn<QByteArray>("answer");
        QTest::newRow("login") << QByteArray("Orvix login: ") << QByteArray("root\r\n");
        QTest::newRow("login in capitals") << QByteArray("LOGIN: ") << QByteArray("root\r\n");
        QTest::newRow("password") << QByteArray("Password: ") << QByteArray("\r\n");
        QTest::newRow("password in capitals") << QByteArray("PASSWORD: ") << QByteArray("\r\n");
        QTest::newRow("ubuntu shell") << QByteArray("ubuntu@unit:~$ ") << QByteArray("sudo su\r\n");
        QTest::newRow("sudo password") << QByteArray("[sudo] password for ubuntu: ") << QByteArray("\r\n");
    }

    void login()
    {
        QFETCH(QByteArray, prompt);
        QFETCH(QByteArray, answer);
        Session s;
        QVERIFY(open(s));
        s.unit->send(prompt);
        QVERIFY(s.unit->waitForReceived(answer));
        QCOMPARE(s.unit->received(), answer);
        QVERIFY(s.comm->IsCheckerActive()); // the answer waits for the unit's next word
    }

    void incorrectPassword()
    {
        Session s;
        QVERIFY(open(s));
        s.unit->send("login: ");
        QVERIFY(s.unit->waitForReceived("root\r\n"));
        s.unit->clearReceived();
        s.returns->clear();
        s.unit->send("incorrect password");
        QTRY_COMPARE(s.returns->count(), 1);
        QCOMPARE(resultAt(*s.returns, 0), E_CR_FAILED);
        QVERIFY(!s.comm->IsCheckerActive());
        QVERIFY(s.comm->IsConnected()); // the socket is left open
        QCOMPARE(s.unit->received(), QByteArray());
    }

    void framing()
    {
        Session s;
        QVERIFY(openLoggedIn(s));
        QVERIFY(s.comm->PushSendData("get dev ch", true));
        QVERIFY(s.comm->PushSendData("get dev syspwr", true));
        QVERIFY(s.unit->waitForReceived("get dev ch\r\n"));
        // One line in flight: the second waits for an answer.
        QCOMPARE(s.comm->GetSendQueue(), QList<QByteArray>{"get dev syspwr\r\n"});
        QCOMPARE(s.unit->received(), QByteArray("get dev ch\r\n"));
        s.unit->send("rsp get dev ch 2\r\n");
        QVERIFY(s.unit->waitForReceived("get dev syspwr\r\n"));
        QCOMPARE(s.unit->received(), QByteArray("get dev ch\r\nget dev syspwr\r\n"));
        s.unit->send("rsp get dev syspwr on\r\n");
        QTRY_COMPARE(s.returns->count(), 1);
        QCOMPARE(resultAt(*s.returns, 0), E_CR_SUCCEED);
    }

    void twoLinesAdvanceTwice()
    {
        Session s;
        QVERIFY(openLoggedIn(s));
        s.comm->PushSendData("a", true);
        s.comm->PushSendData("b", true);
        s.comm->PushSendData("c", true);
        s.comm->PushSendData("d", true);
        QVERIFY(s.unit->waitForReceived("a\r\n"));
        s.unit->send("rsp a\r\nrsp a2\r\n");
        QVERIFY(s.unit->waitForReceived("c\r\n"));
        QCOMPARE(s.unit->received(), QByteArray("a\r\nb\r\nc\r\n"));
        QCOMPARE(s.comm->GetSendQueue(), QList<QByteArray>{"d\r\n"});
    }

    void lineWithoutEndDoesNotAdvance()
    {
        Session s;
        QVERIFY(openLoggedIn(s));
        s.comm->PushSendData("a", true);
        s.comm->PushSendData("b", true);
        QVERIFY(s.unit->waitForReceived("a\r\n"));
        s.unit->send("rsp a\r\n/ # ");
        QTRY_VERIFY(!s.comm->IsCheckerActive());   // the answer stopped the time-out ...
        QCOMPARE(s.comm->GetSendQueueLength(), 1); // ... but a chunk not ending a line advances nothing
        s.unit->send("\r\n");
        QVERIFY(s.unit->waitForReceived("b\r\n"));
    }

    void identicalConsecutiveSentOnce()
    {
        Session s;
        QVERIFY(openLoggedIn(s));
        s.comm->PushSendData("get dev runtime", true);
        s.comm->PushSendData("get dev runtime", true);
        QVERIFY(s.unit->waitForReceived("get dev runtime\r\n"));
        s.unit->send("rsp get dev runtime 5\r\n");
        QTRY_COMPARE(s.returns->count(), 1);
        QCOMPARE(resultAt(*s.returns, 0), E_CR_SUCCEED);
        QCOMPARE(s.unit->received(), QByteArray("get dev runtime\r\n"));
        QCOMPARE(s.comm->GetSendQueueLength(), 0);
    }

    void queuedBeforeLoginWaitsForALine()
    {
        Session s;
        QVERIFY(open(s));
        s.comm->PushSendData("get dev ch", true);
        QVERIFY(s.unit->playLogin());
        QTRY_VERIFY(s.comm->GetRecvLines() >= 3);
        QCOMPARE(s.comm->GetSendQueueLength(), 1);
        s.unit->send("\r\n"); // the first chunk that ends a line lets it go
        QVERIFY(s.unit->waitForReceived("get dev ch\r\n"));
    }

    void silentUnitTimesOutQueueKept()
    {
        Session s;
        QVERIFY(openLoggedIn(s));
        QSignalSpy disconnected(s.comm, &CBaseComm::OnDisconnected);
        s.comm->PushSendData("get dev ch", true);
        s.comm->PushSendData("get dev syspwr", true);
        QVERIFY(s.unit->waitForReceived("get dev ch\r\n"));
        QVERIFY(s.returns->wait(5000));
        QCOMPARE(s.returns->count(), 1);
        QCOMPARE(resultAt(*s.returns, 0), E_CR_TIMEOUT);
        QVERIFY(!s.comm->IsConnected());
        QCOMPARE(disconnected.count(), 1);
        QCOMPARE(s.comm->GetSendQueue(), QList<QByteArray>{"get dev syspwr\r\n"});
        QVERIFY(s.unit->waitForPeerClosed());
        QCOMPARE(s.returns->count(), 1); // reported once, as a time-out
    }

    void unitSilentFromTheStartTimesOut()
    {
        Session s;
        QVERIFY(open(s));
        s.comm->PushSendData("get dev ch", true);
        QVERIFY(s.returns->wait(5000));
        QCOMPARE(resultAt(*s.returns, 0), E_CR_TIMEOUT);
        QCOMPARE(s.comm->GetSendQueueLength(), 1);
    }

    void resetSocketKeepsQueue()
    {
        Session s;
        QVERIFY(openLoggedIn(s));
        QSignalSpy disconnected(s.comm, &CBaseComm::OnDisconnected);
        s.comm->PushSendData("get dev ch", true);
        s.comm->PushSendData("get dev syspwr", true);
        QVERIFY(s.unit->waitForReceived("get dev ch\r\n"));
        s.unit->resetPeer();
        QTRY_COMPARE(s.returns->count(), 1);
        QCOMPARE(resultAt(*s.returns, 0), E_CR_FAILED);
        QTRY_VERIFY(!s.comm->IsConnected());
        QCOMPARE(s.comm->GetSendQueue(), QList<QByteArray>{"get dev syspwr\r\n"});
        QCOMPARE(s.comm->GetRecvLines(), 0);
        QVERIFY(!s.comm->IsCheckerActive());
        QTest::qWait(50);
        QCOMPARE(s.returns->count(), 1); // one loss, one report
        // The kept line goes out on the next connection.
        QVERIFY(s.comm->Connect());
        QVERIFY(s.unit->waitForPeer());
        QVERIFY(s.unit->playLogin());
        s.unit->send("\r\n");
        QVERIFY(s.unit->waitForReceived("get dev syspwr\r\n"));
    }

    void lossWithALineInFlightFails_data()
    {
        QTest::addColumn<bool>("reset");
        QTest::newRow("unit closes") << false;
        QTest::newRow("connection reset") << true;
    }

    void lossWithALineInFlightFails()
    {
        // Nothing else queued: the line in flight alone is reason to report the loss.
        QFETCH(bool, reset);
        Session s;
        QVERIFY(openLoggedIn(s));
        QSignalSpy disconnected(s.comm, &CBaseComm::OnDisconnected);
        s.comm->PushSendData("get dev ch", true);
        QVERIFY(s.unit->waitForReceived("get dev ch\r\n"));
        QCOMPARE(s.comm->GetSendQueueLength(), 0);
        if (reset)
            s.unit->resetPeer();
        else
            s.unit->peer()->disconnectFromHost();
        QTRY_COMPARE(s.returns->count(), 1);
        QCOMPARE(resultAt(*s.returns, 0), E_CR_FAILED);
        QTRY_COMPARE(disconnected.count(), 1);
        QVERIFY(!s.comm->IsCheckerActive());
        QTest::qWait(50);
        QCOMPARE(s.returns->count(), 1);
    }

    void closeWithoutPendingOnlyDisconnects()
    {
        Session s;
        QVERIFY(openLoggedIn(s));
        QSignalSpy disconnected(s.comm, &CBaseComm::OnDisconnected);
        s.unit->peer()->disconnectFromHost();
        QVERIFY(disconnected.wait(5000));
        QCOMPARE(s.returns->count(), 0);
    }

    void writeToUnconnectedFails()
    {
        QObject owner;
        auto *comm =
            new CTelnetComm(QString(), QStringLiteral("1"), QStringLiteral("127.0.9.9"), 5559, &owner);
        QSignalSpy sent(comm, &CBaseComm::OnSendData);
        QSignalSpy returns(comm, &CBaseComm::OnSendQueueReturn);
        QVERIFY(!comm->SendData("get dev ch", true));
        QCOMPARE(sent.count(), 1);
        QCOMPARE(sent.at(0).at(1).toBool(), false);
        QCOMPARE(returns.count(), 1);
        QCOMPARE(resultAt(returns, 0), E_CR_FAILED);
    }

    void writeThatCannotLeaveFails()
    {
        Timing::instance().writeWaitMs = 300;
        Session s;
        QVERIFY(openLoggedIn(s));
        s.unit->stopReading();
        // Far more than the connection can hold while the unit does not read.
        const QByteArray huge(48 * 1024 * 1024, 'x');
        QVERIFY(!s.comm->SendData(huge, true));
        QCOMPARE(s.returns->count(), 1);
        QCOMPARE(resultAt(*s.returns, 0), E_CR_FAILED);
        QVERIFY(!s.comm->IsConnected());
    }

    void rebootDoesNotWait()
    {
        Session s;
        QVERIFY(openLoggedIn(s));
        s.comm->PushSendData("reboot", true);
        QVERIFY(s.unit->waitForReceived("reboot\r\n"));
        QCOMPARE(s.returns->count(), 1);
        QCOMPARE(resultAt(*s.returns, 0), E_CR_SUCCEED);
        QVERIFY(!s.comm->IsCheckerActive());
        // The unit goes down: the channel only notes the disconnection.
        QSignalSpy disconnected(s.comm, &CBaseComm::OnDisconnected);
        s.unit->peer()->disconnectFromHost();
        QVERIFY(disconnected.wait(5000));
        QCOMPARE(s.returns->count(), 1);
    }

    void lineBehindRebootGoesOn()
    {
        Session s;
        QVERIFY(openLoggedIn(s));
        s.comm->PushSendData("get dev ch", true);
        s.comm->PushSendData("reboot", true);
        s.comm->PushSendData("get dev runtime", true);
        QVERIFY(s.unit->waitForReceived("get dev ch\r\n"));
        s.unit->send("rsp get dev ch 1\r\n");
        QVERIFY(s.unit->waitForReceived("get dev runtime\r\n"));
        QCOMPARE(s.unit->received(), QByteArray("get dev ch\r\nreboot\r\nget dev runtime\r\n"));
        QVERIFY(s.comm->IsCheckerActive());
    }

    void longAnswerInNetworkSegments()
    {
        Session s;
        QVERIFY(openLoggedIn(s));
        QSignalSpy rsp(s.comm, &CBaseComm::OnReadParam);
        QByteArray doc = "{\"profile\":\"";
        while (doc.size() < 20000)
            doc += "fedcba9876543210";
        doc += "\"}";
        s.comm->PushSendData("sync pfs", true);
        QVERIFY(s.unit->waitForReceived("sync pfs\r\n"));
        // Each piece leaves once the client has taken the one before (what it reports).
        CTelnetComm *comm = s.comm;
        QSignalSpy recv(comm, &CBaseComm::OnRecvData);
        auto taken = [&recv]() {
            qint64 consumed = 0;
            for (const QList<QVariant> &args : recv)
                consumed += args.at(0).toByteArray().size();
            return consumed;
        };
        QVERIFY(s.unit->sendInPieces("rsp sync pfs a b:" + doc + "\r\n", 1460, taken));
        QTRY_COMPARE(rsp.count(), 1);
        QCOMPARE(rsp.at(0).at(0).toByteArray(), QByteArray("sync pfs"));
        QCOMPARE(rsp.at(0).at(1).toByteArray(), doc);
        QVERIFY(recv.count() > 10); // it did arrive in pieces
    }

    void invalidAddressDoesNotConnect()
    {
        QObject owner;
        auto *comm =
            new CTelnetComm(QString(), QStringLiteral("1"), QStringLiteral("not an address"), 5559, &owner);
        QVERIFY(!comm->Connect());
        QVERIFY(!comm->IsConnecting());
    }
};

QTEST_GUILESS_MAIN(TestTelnetComm)
#include "tst_telnetcomm.moc"
