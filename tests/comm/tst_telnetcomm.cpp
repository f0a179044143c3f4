// The channel against a scripted unit on its own loopback address: negotiation, login,
// framing and the queue, time-outs, resets and failed writes, byte for byte.
#include "core/comm/telnetcomm.h"
#include "core/common/timing.h"
#include "scriptedunit.h"

#include <QSignalSpy>
#include <QtTest>

Q_DECLARE_METATYPE(QList<ScriptedUnit::Step>)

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
        while (!(s.comm->IsLoggedIn() && !s.comm->IsCheckerActive()) && timer.elapsed() < 5000)
            QTest::qWait(5);
        s.unit->clearReceived();
        s.returns->clear();
        return s.comm->IsLoggedIn() && !s.comm->IsCheckerActive();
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
        // Units send their requests in pieces, or two rounds back to back: each gets the
        // same bytes as it would whole.
        QTest::newRow("1 in two pieces")
            << QByteArray::fromHex("fffd18fffd20") + '|' + QByteArray::fromHex("fffd23fffd27")
            << QByteArray::fromHex("fffc18fffc20fffc23fffc27");
        QTest::newRow("4 byte by byte") << [] {
            QByteArray pieces;
            for (const char c : QByteArray::fromHex("fffb03fffd01fffd22fffd1ffffb05fffd21"))
                pieces += QByteArray(1, c) + '|';
            pieces.chop(1);
            return pieces;
        }() << QByteArray::fromHex("fffd03fffd01fffc22fffc1ffffe05fffc21");
        QTest::newRow("3 split after the first four")
            << QByteArray::fromHex("fffd18fffd20fffd23fffd27") + '|' + QByteArray::fromHex("fffd24")
            << QByteArray::fromHex("fffc18fffc20fffc23fffc27fffc24");
        QTest::newRow("6 split after will echo")
            << QByteArray::fromHex("fffb01") + '|' + QByteArray::fromHex("fffd06fffd00")
            << QByteArray::fromHex("fffd01fffc06fffc00");
        QTest::newRow("1 then 2 in one segment")
            << QByteArray::fromHex("fffd18fffd20fffd23fffd27fffb03fffd01fffd1ffffb05fffd21")
            << QByteArray::fromHex("fffc18fffc20fffc23fffc27fffd03fffd01fffc1ffffe05fffc21");
        QTest::newRow("1 then 2 in two rounds")
            << QByteArray::fromHex("fffd18fffd20fffd23fffd27") + '|' +
                   QByteArray::fromHex("fffb03fffd01fffd1ffffb05fffd21")
            << QByteArray::fromHex("fffc18fffc20fffc23fffc27fffd03fffd01fffc1ffffe05fffc21");
    }

    void negotiation()
    {
        QFETCH(QByteArray, request);
        QFETCH(QByteArray, reply);
        Session s;
        QVERIFY(open(s));
        // '|' marks where one segment ends and the next begins (0x7C is no telnet byte here).
        QSignalSpy sent(s.comm, &CBaseComm::OnSendData);
        const QList<QByteArray> segments = request.split('|');
        for (const QByteArray &segment : segments) {
            const int nSent = sent.count();
            s.unit->send(segment);
            // Each segment is read before the next leaves: seen by what it made the channel
            // send or keep (a sequence that wants no answer shows nothing: a short pause).
            QElapsedTimer taken;
            taken.start();
            while (sent.count() == nSent && s.comm->GetRecvBufferLength() == 0 && taken.elapsed() < 50)
                QTest::qWait(2);
        }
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

    void loginRefusedOnce_data()
    {
        QTest::addColumn<QByteArray>("refusal");
        QTest::newRow("incorrect password") << QByteArray("\r\nsu: incorrect password");
        QTest::newRow("Login incorrect, then asked again")
            << QByteArray("\r\nLogin incorrect\r\n\r\nlogin: ");
    }

    void loginRefusedOnce()
    {
        // The unit refuses the login (and asks again): reported once, nothing more is typed,
        // and the channel closes the connection instead of logging in round and round.
        QFETCH(QByteArray, refusal);
        Session s;
        QVERIFY(open(s));
        QSignalSpy refused(s.comm, &CBaseComm::OnLoginRefused);
        QSignalSpy results(s.comm, &CBaseComm::OnLineResult);
        const quint64 ticket = s.comm->QueueCommand("set dev syspwr off", true);
        QVERIFY(s.unit->play({{{}, "login: "}, {"root\r\n", "Password: "}, {"\r\n", refusal}}));
        QVERIFY(s.unit->waitForPeerClosed());
        QCOMPARE(refused.count(), 1);
        QCOMPARE(s.returns->count(), 1);
        QCOMPARE(resultAt(*s.returns, 0), E_CR_FAILED);
        QCOMPARE(s.unit->received(), QByteArray()); // neither the name again nor the queued line
        // The line stays queued for its owner to decide on (the device fails it).
        QCOMPARE(s.comm->GetQueuedTickets(), QList<quint64>{ticket});
        QCOMPARE(results.count(), 0);
    }

    void nothingQueuedIsTypedDuringTheLogin_data()
    {
        QTest::addColumn<QList<ScriptedUnit::Step>>("script");
        using Step = ScriptedUnit::Step;
        QTest::newRow("echo of the name in a segment of its own") << QList<Step>{
            {{}, "login: "}, {"root\r\n", "root\r\n"}, {{}, "Password: "}, {"\r\n", "\r\n/ # "}};
        QTest::newRow("banner lines and empty lines") << QList<Step>{{{}, "Welcome\r\n\r\nunit login: "},
                                                                     {"root\r\n", "root\r\n\r\nPassword: "},
                                                                     {"\r\n", "\r\n/ # "}};
        QTest::newRow("echo and notification before the password prompt") << QList<Step>{
            {{}, "login: "}, {"root\r\n", "root\r\nnotify dev ch 2\r\nPassword: "}, {"\r\n", "\r\n# "}};
        QTest::newRow("ubuntu and sudo")
            << QList<Step>{{{}, "login: "},
                           {"root\r\n", "Password: "},
                           {"\r\n", "\r\nubuntu@unit:~$ "},
                           {"sudo su\r\n", "sudo su\r\n[sudo] password for ubuntu: "},
                           {"\r\n", "\r\nroot@unit:/home/ubuntu# "}};
        QTest::newRow("a banner after the password, no prompt") << QList<Step>{
            {{}, "login: "}, {"root\r\n", "Password: "}, {"\r\n", "\r\nWelcome to the unit\r\n"}};
    }

    void nothingQueuedIsTypedDuringTheLogin()
    {
        // Lines queued before the connection wait through the whole login, whatever the unit
        // says in it, and go out once its shell is reached, in order and one at a time.
        QFETCH(QList<ScriptedUnit::Step>, script);
        Session s;
        QVERIFY(open(s));
        s.comm->PushSendData("get dev ch", true);
        s.comm->PushSendData("get dev syspwr", true);
        QVERIFY2(s.unit->play(script), qPrintable(s.unit->failure()));
        QVERIFY2(s.unit->play({{"get dev ch\r\n", "rsp get dev ch 1\r\n"}, {"get dev syspwr\r\n", {}}}),
                 qPrintable(s.unit->failure()));
        QVERIFY(s.comm->IsLoggedIn());
        QVERIFY(s.comm->IsCheckerActive()); // the second line waits for its answer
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

    void answerBeforeAPromptMovesTheQueue()
    {
        // A unit that prints its prompt after each answer: the chunk ends in the prompt, and
        // the next line still goes out with its time-out running.
        Session s;
        QVERIFY(openLoggedIn(s));
        s.comm->PushSendData("a", true);
        s.comm->PushSendData("b", true);
        QVERIFY(s.unit->waitForReceived("a\r\n"));
        s.unit->send("rsp a\r\n/ # ");
        QVERIFY(s.unit->waitForReceived("b\r\n"));
        QCOMPARE(s.comm->GetSendQueueLength(), 0);
        QVERIFY(s.comm->IsCheckerActive());
        // The prompt belonged to "a": "b" still waits for its own answer.
        QCOMPARE(s.comm->GetCurrentCommand(), QByteArray("b\r\n"));
        QVERIFY(s.comm->GetTicketInFlight() != 0);
    }

    void promptEndsACommandThatPrintsNothing()
    {
        // A shell command with its output redirected prints nothing; a unit that prompts
        // after each command shows by its next prompt that the command is done.
        Session s;
        QVERIFY(openLoggedIn(s));
        QSignalSpy results(s.comm, &CBaseComm::OnLineResult);
        s.comm->PushSendData("get dev ch", true);
        s.comm->PushSendData("cat a > b", true);
        s.comm->PushSendData("get dev syspwr", true);
        QVERIFY2(s.unit->play({{"get dev ch\r\n", "get dev ch\r\nrsp get dev ch 1\r\n/ # "},
                               {"cat a > b\r\n", "cat a > b\r\n/ # "},
                               {"get dev syspwr\r\n", {}}}),
                 qPrintable(s.unit->failure()));
        QCOMPARE(results.count(), 2);
        QCOMPARE(results.at(1).at(1).toByteArray(), QByteArray("cat a > b\r\n"));
        QCOMPARE(results.at(1).at(2).value<E_CommResult>(), E_CR_SUCCEED);
    }

    void queueMovesOnAnswersOnly()
    {
        // The echo of the line typed and notifications in between are no answer: the next
        // line waits, and the answer's time-out keeps running.
        Session s;
        QVERIFY(openLoggedIn(s));
        QSignalSpy notified(s.comm, &CBaseComm::OnReadNotifyParam);
        QSignalSpy params(s.comm, &CBaseComm::OnReadParam);
        s.comm->PushSendData("set dev pos room rsp-1", true);
        s.comm->PushSendData("get dev syspwr", true);
        QVERIFY(s.unit->waitForReceived("set dev pos room rsp-1\r\n"));
        s.unit->send("/ # set dev pos room rsp-1\r\nnotify dev ch 2\r\nnotify dev syspwr on\r\n");
        QTRY_COMPARE(notified.count(), 2);
        QCOMPARE(s.comm->GetSendQueueLength(), 1);
        QVERIFY(s.comm->IsCheckerActive());
        QCOMPARE(params.count(), 0); // the echo is not read as the unit's answer either
        QVERIFY2(s.unit->play({{"set dev pos room rsp-1\r\n", "rsp set dev pos room rsp-1\r\n"},
                               {"get dev syspwr\r\n", {}}}),
                 qPrintable(s.unit->failure()));
        QCOMPARE(params.count(), 1);
    }

    void notificationsDoNotStopTheTimeOut()
    {
        Session s;
        QVERIFY(openLoggedIn(s));
        QSignalSpy results(s.comm, &CBaseComm::OnLineResult);
        const quint64 ticket = s.comm->QueueCommand("get dev ch", true);
        QVERIFY(s.unit->waitForReceived("get dev ch\r\n"));
        s.unit->send("notify dev syspwr on\r\n");
        QVERIFY(s.returns->wait(5000));
        QCOMPARE(resultAt(*s.returns, 0), E_CR_TIMEOUT);
        QCOMPARE(results.count(), 1);
        QCOMPARE(results.at(0),
                 (QList<QVariant>{ticket, QByteArray("get dev ch\r\n"), QVariant::fromValue(E_CR_TIMEOUT)}));
    }

    // The event loop was busy past the time-out: the time-out and the answer are both there
    // when it is free again. The answer that arrived counts; the connection stays.
    void answerWaitingWhenTheTimeOutComesLateCounts()
    {
        Session s;
        QVERIFY(openLoggedIn(s));
        QSignalSpy results(s.comm, &CBaseComm::OnLineResult);
        QSignalSpy disconnected(s.comm, &CBaseComm::OnDisconnected);
        s.comm->QueueCommand("get dev ch", true);
        QVERIFY(s.unit->waitForReceived("get dev ch\r\n"));
        s.unit->send("rsp get dev ch 2\r\n"); // in the socket, not read yet
        s.comm->slotOnCheckerTimeOut();       // as an overdue time-out fires
        QTRY_COMPARE(results.count(), 1);
        QCOMPARE(results.at(0).at(2).value<E_CommResult>(), E_CR_SUCCEED);
        QVERIFY(s.comm->IsConnected());
        QCOMPARE(disconnected.count(), 0);
        QCOMPARE(s.returns->count(), 1);
        QCOMPARE(resultAt(*s.returns, 0), E_CR_SUCCEED);
    }

    void eachLineEndsOnceByItsTicket()
    {
        // Answers end the lines they answer, by ticket; notifications end nothing and do not
        // report the queue drained again.
        Session s;
        QVERIFY(openLoggedIn(s));
        QSignalSpy results(s.comm, &CBaseComm::OnLineResult);
        QSignalSpy notified(s.comm, &CBaseComm::OnReadNotifyParam);
        const quint64 first = s.comm->QueueCommand("get dev ch", true);
        const quint64 second = s.comm->QueueCommand("get dev syspwr", true);
        QVERIFY(first != 0 && second != 0 && first != second);
        QVERIFY2(s.unit->play({{"get dev ch\r\n", "rsp get dev ch 1\r\n"},
                               {"get dev syspwr\r\n", "rsp get dev syspwr on\r\n"}}),
                 qPrintable(s.unit->failure()));
        QTRY_COMPARE(s.returns->count(), 1);
        s.unit->send("notify dev ch 2\r\nrsp get dev runtime 5\r\nnotify dev ch 3\r\n");
        QTRY_COMPARE(notified.count(), 2);
        QCOMPARE(results.count(), 2);
        QCOMPARE(results.at(0).at(0).toULongLong(), first);
        QCOMPARE(results.at(1).at(0).toULongLong(), second);
        for (const QList<QVariant> &args : qAsConst(results))
            QCOMPARE(args.at(2).value<E_CommResult>(), E_CR_SUCCEED);
        QCOMPARE(s.returns->count(), 1);
    }

    void answerTimeOutNeverEarly()
    {
        Timing::instance().responseTimeoutMs = 220;
        QObject owner;
        auto *comm =
            new CTelnetComm(QString(), QStringLiteral("1"), QStringLiteral("127.0.9.9"), 5559, &owner);
        QCOMPARE(comm->GetCheckerTimerType(), Qt::PreciseTimer);
        // Each round measured from before the checker starts: a precise timer is never early.
        for (int i = 0; i < 5; ++i) {
            Session s;
            QVERIFY(openLoggedIn(s));
            QElapsedTimer waited;
            waited.start();
            s.comm->PushSendData("get dev ch", true);
            QVERIFY(s.returns->wait(5000));
            QVERIFY2(waited.elapsed() >= 220, qPrintable(QString::number(waited.elapsed())));
        }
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
        QCOMPARE(s.comm->GetTicketInFlight(), quint64(0));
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
        // The line in flight was reported failed with the loss and is not written again.
        QCOMPARE(s.unit->received(), QByteArray("get dev syspwr\r\n"));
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
        QSignalSpy results(s.comm, &CBaseComm::OnLineResult);
        const quint64 ticket = s.comm->QueueCommand("get dev ch", true);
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
        QCOMPARE(results.count(), 1);
        QCOMPARE(results.at(0).at(0).toULongLong(), ticket);
        QCOMPARE(results.at(0).at(2).value<E_CommResult>(), E_CR_FAILED);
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
