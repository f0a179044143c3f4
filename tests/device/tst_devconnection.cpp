// The device's connection state against simulated units: which states it passes through on
// the way online, when it gives up, what going offline does from each state, and how a
// directly detected unit is reconnected. What is checked on the far side is what the
// simulated unit itself recorded (connections, logins, command lines).
#include "core/comm/basecomm.h"
#include "core/common/timing.h"
#include "core/device/devconnection.h"
#include "core/device/hoidev.h"
#include "unitsimfleet.h"

#include <QMetaEnum>
#include <QSignalSpy>
#include <QtTest>

using State = CDevConnection::State;

namespace {

QString StateName(State eState)
{
    return QString::fromLatin1(QMetaEnum::fromType<State>().valueToKey(static_cast<int>(eState)));
}

// One simulated unit and the device that manages it, with the record of the states the
// device entered.
struct Rig
{
    UnitSimFleet fleet;
    UnitSim *unit = nullptr;
    QObject owner;
    CHOIDev *dev = nullptr;
    QScopedPointer<QSignalSpy> entered;

    Rig(UnitSetup::Type type, CHOIDev::SearchType search)
    {
        unit = fleet.addUnit(type, type == UnitSetup::Type::RX ? QStringLiteral("RXE-301")
                                                               : QStringLiteral("TXE-301"));
        dev = new CHOIDev(nullptr, type == UnitSetup::Type::RX ? CHOIDev::E_DT_RX : CHOIDev::E_DT_TX,
                          QString(), false, CHOIDev::E_CT_TELNET, &owner);
        dev->SetIpAddr(unit->ip());
        dev->SetHostName(unit->hostName());
        dev->SetName(unit->hostName());
        dev->SetSearchType(search);
        entered.reset(new QSignalSpy(dev->GetConnection(), &CDevConnection::OnStateChanged));
    }

    State state() const { return dev->GetConnection()->GetState(); }

    // The states entered since the last call, in order, by name.
    QString trail()
    {
        QStringList names;
        for (const QList<QVariant> &args : qAsConst(*entered))
            names << StateName(args.at(1).value<State>());
        entered->clear();
        return names.join(QLatin1Char(' '));
    }

    int logins() const { return unit->loginInputs().count(CBaseComm::LoginUser()); }

    // Connects, logs in and waits until the unit's first line has drained the empty queue.
    bool bringOnline()
    {
        QSignalSpy done(dev, &CHOIDev::OnCmdCompleted);
        if (!dev->UpdateFromDev())
            return false;
        QElapsedTimer timer;
        timer.start();
        while ((unit->loggedInCount() < 1 || done.isEmpty()) && timer.elapsed() < 5000)
            QTest::qWait(5);
        return state() == State::Online && unit->loggedInCount() == 1;
    }

    // Sends a line that needs the connection and waits for the device's one outcome.
    bool pushUntil(E_CommResult eResult)
    {
        QSignalSpy done(dev, &CHOIDev::OnCmdCompleted);
        if (!dev->PushCommand("get dev ch", true, true))
            return false;
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < 10000) {
            for (const QList<QVariant> &args : qAsConst(done))
                if (args.at(2).value<E_CommResult>() == eResult)
                    return true;
            QTest::qWait(5);
        }
        return false;
    }

    // Lets the unit drop its connection and waits for the device to be logged in again.
    bool dropAndWaitForReturn()
    {
        const int nConnections = unit->connectionCount();
        unit->dropConnections();
        QElapsedTimer timer;
        timer.start();
        while ((unit->connectionCount() == nConnections || unit->loggedInCount() < 1 ||
                state() != State::Online) &&
               timer.elapsed() < 5000)
            QTest::qWait(5);
        return unit->connectionCount() == nConnections + 1 && state() == State::Online;
    }

    // Takes the device from Offline into the given state.
    bool reach(State eState)
    {
        switch (eState) {
        case State::Offline:
            return true;
        case State::Connecting:
            unit->setRefuseTelnet(true);
            return dev->EnsureConnected() && state() == State::Connecting;
        case State::Online:
            return bringOnline();
        case State::GivenUp:
            unit->setRefuseTelnet(true);
            return pushUntil(E_CR_CONNECT_TIMEOUT) && state() == State::GivenUp;
        case State::Rejected:
            if (!bringOnline())
                return false;
            dev->slotOnVertifyDevId(false, E_CR_SUCCEED);
            return state() == State::Rejected;
        case State::LoginRefused:
            unit->setIncorrectPassword(true);
            return pushUntil(E_CR_FAILED) && state() == State::LoginRefused;
        }
        return false;
    }
};

enum class Story {
    Connect,
    Refused,
    Silent,
    Rejected,
    UnitDrops,
    DirectReconnect,
    DirectLosesLineInFlight,
    LoginRefused
};

} // namespace

Q_DECLARE_METATYPE(Story)

class TestDevConnection : public QObject
{
    Q_OBJECT

    // Long enough to show that nothing more is tried once a story has ended.
    static void idle() { QTest::qWait(4 * Timing::instance().connectRetryMs); }

private slots:
    void init()
    {
        Timing::restoreDefaults();
        Timing::instance().connectRetryMs = 100;
        Timing::instance().responseTimeoutMs = 400;
    }
    void cleanupTestCase() { Timing::restoreDefaults(); }

    void stories_data()
    {
        QTest::addColumn<Story>("story");
        QTest::addColumn<bool>("direct");
        QTest::addColumn<QString>("trail");
        QTest::addColumn<int>("attempts");
        QTest::addColumn<int>("connections");
        QTest::addColumn<int>("logins");
        QTest::addColumn<QStringList>("lines");

        // A receiver's update: connected, logged in, its one read sent.
        QTest::newRow("connect, verified, online") << Story::Connect << false << QString("Connecting Online")
                                                   << 1 << 1 << 1 << QStringList{"get vi"};
        // Nothing listens: three attempts, then the device gives up and, when the unit is
        // back, does not come by itself.
        QTest::newRow("refused up to the maximum, then given up")
            << Story::Refused << false << QString("Connecting GivenUp") << 3 << 0 << 0 << QStringList();
        // Each connection times out in silence: three of them, then the device gives up.
        QTest::newRow("silent up to the maximum, then given up")
            << Story::Silent << false
            << QString(
                   "Connecting Online Offline Connecting Online Offline Connecting Online Offline GivenUp")
            << 3 << 3 << 0 << QStringList();
        // A unit that fails verification loses its link and is not tried again, even when a
        // command asks for it.
        QTest::newRow("rejected") << Story::Rejected << false << QString("Connecting Online Rejected") << 3
                                  << 1 << 1 << QStringList();
        // The unit refuses the login: told once, the line fails, and no login is tried
        // again by itself, neither on this connection nor on a new one.
        QTest::newRow("login refused once")
            << Story::LoginRefused << false << QString("Connecting Online LoginRefused") << 3 << 1 << 1
            << QStringList();
        // A unit found by the search that drops the link stays offline until asked.
        QTest::newRow("found unit drops the link")
            << Story::UnitDrops << false << QString("Connecting Online Offline") << 1 << 1 << 1
            << QStringList();
        // A directly detected unit is watched: each time the unit drops the link it is
        // connected and logged in again, beyond the attempts a found unit gets, and what is
        // sent afterwards arrives once.
        QTest::newRow("direct reconnect") << Story::DirectReconnect << true
                                          << QString("Connecting Online Offline Connecting Online Offline "
                                                     "Connecting Online Offline Connecting Online")
                                          << 4 << 4 << 4 << QStringList{"get dev ch"};
        // A directly detected unit that has used up the attempts a found unit gets drops the
        // link with a line in flight and one queued: both fail once and the queued one never
        // reaches the unit, but the watch goes on and the unit is connected again.
        QTest::newRow("direct unit loses its link with a line in flight after more than three attempts")
            << Story::DirectLosesLineInFlight << true
            << QString("Connecting Online Offline Connecting Online Offline Connecting Online Offline "
                       "Connecting Online Offline GivenUp Connecting Online")
            << 5 << 5 << 5 << QStringList{"get dev ch"};
    }

    void stories()
    {
        QFETCH(Story, story);
        QFETCH(bool, direct);
        Rig rig(story == Story::Connect ? UnitSetup::Type::RX : UnitSetup::Type::TX,
                direct ? CHOIDev::E_SEARCH_DIRECT : CHOIDev::E_SEARCH_MULTICAST);

        switch (story) {
        case Story::Connect:
            QVERIFY(rig.bringOnline());
            break;
        case Story::Refused:
            rig.unit->setRefuseTelnet(true);
            QVERIFY(rig.pushUntil(E_CR_CONNECT_TIMEOUT));
            rig.unit->setRefuseTelnet(false);
            break;
        case Story::Silent:
            rig.unit->setSilentOnConnect(true);
            QVERIFY(rig.pushUntil(E_CR_TIMEOUT));
            rig.unit->setSilentOnConnect(false);
            break;
        case Story::Rejected:
            QVERIFY(rig.bringOnline());
            rig.dev->slotOnVertifyDevId(false, E_CR_SUCCEED);
            QTRY_COMPARE(rig.unit->sessionCount(), 0);
            QVERIFY(!rig.dev->PushCommand("get dev ch", true, true));
            break;
        case Story::LoginRefused: {
            rig.unit->setIncorrectPassword(true);
            QSignalSpy done(rig.dev, &CHOIDev::OnCmdCompleted);
            QSignalSpy results(rig.dev, &CHOIDev::OnCommandResult);
            QVERIFY(rig.pushUntil(E_CR_FAILED));
            idle();
            QCOMPARE(done.count(), 1);
            QCOMPARE(results.count(), 1);
            QCOMPARE(results.at(0).at(3).value<E_CommResult>(), E_CR_FAILED);
            rig.dev->SetOnline(true); // the search still sees it: no login for that
            break;
        }
        case Story::UnitDrops:
            QVERIFY(rig.bringOnline());
            rig.unit->dropConnections();
            QTRY_COMPARE(rig.state(), State::Offline);
            break;
        case Story::DirectReconnect:
            QVERIFY(rig.bringOnline());
            rig.dev->RestartDirectConnect();
            for (int n = 0; n < 3; ++n)
                QVERIFY(rig.dropAndWaitForReturn());
            QVERIFY(rig.dev->PushCommand("get dev ch", true, false));
            QTRY_COMPARE(rig.unit->receivedLines().size(), 1);
            break;
        case Story::DirectLosesLineInFlight: {
            QVERIFY(rig.bringOnline());
            rig.dev->RestartDirectConnect();
            for (int n = 0; n < 3; ++n)
                QVERIFY(rig.dropAndWaitForReturn());
            QVERIFY(rig.dev->GetConnection()->GetAttempts() > rig.dev->GetConnection()->GetMaxAttempts());
            const int nConnections = rig.unit->connectionCount();
            rig.unit->setDropAfterCommands(0); // takes the next line and closes without an answer
            QSignalSpy done(rig.dev, &CHOIDev::OnCmdCompleted);
            QSignalSpy results(rig.dev, &CHOIDev::OnCommandResult);
            QVERIFY(rig.dev->PushCommand("get dev ch", true, false));
            QVERIFY(rig.dev->PushCommand("set dev syspwr off", true, false));
            QTRY_COMPARE(results.count(), 2);
            rig.unit->setDropAfterCommands(-1);
            for (const QList<QVariant> &args : qAsConst(results))
                QCOMPARE(args.at(3).value<E_CommResult>(), E_CR_FAILED);
            QVERIFY(!done.isEmpty());
            QCOMPARE(done.at(0).at(2).value<E_CommResult>(), E_CR_FAILED);
            QCOMPARE(rig.dev->GetQueueLength(), 0);
            // The watch brings the unit back by itself, once.
            QTRY_VERIFY(rig.unit->connectionCount() > nConnections && rig.unit->loggedInCount() == 1 &&
                        rig.state() == State::Online);
            QCOMPARE(results.count(), 2);
            QVERIFY(rig.unit->systemPower());
            break;
        }
        }
        idle();

        QTEST(rig.trail(), "trail");
        QTEST(rig.dev->GetConnectAttempts(), "attempts");
        QTEST(rig.unit->connectionCount(), "connections");
        QTEST(rig.logins(), "logins");
        QTEST(rig.unit->receivedLines(), "lines");
        QCOMPARE(rig.dev->IsOnline(), rig.state() == State::Online);
        QCOMPARE(rig.dev->IsVerified(), story != Story::Rejected);
    }

    void goingOffline_data()
    {
        QTest::addColumn<State>("from");
        QTest::addColumn<State>("to");
        QTest::addColumn<int>("stateSignals");
        QTest::addColumn<State>("later");
        QTest::addColumn<int>("newConnections");

        // Only an online device has anything to drop; it says so once and stays offline.
        QTest::newRow("offline") << State::Offline << State::Offline << 0 << State::Offline << 0;
        // Not online yet: the attempt under way goes on and reaches the unit once it listens.
        QTest::newRow("connecting") << State::Connecting << State::Connecting << 0 << State::Online << 1;
        QTest::newRow("online") << State::Online << State::Offline << 1 << State::Offline << 0;
        QTest::newRow("given up") << State::GivenUp << State::GivenUp << 0 << State::GivenUp << 0;
        QTest::newRow("rejected") << State::Rejected << State::Rejected << 0 << State::Rejected << 0;
        QTest::newRow("login refused")
            << State::LoginRefused << State::LoginRefused << 0 << State::LoginRefused << 0;
    }

    void goingOffline()
    {
        QFETCH(State, from);
        QFETCH(State, to);
        QFETCH(int, stateSignals);
        QFETCH(State, later);
        QFETCH(int, newConnections);
        Rig rig(UnitSetup::Type::TX, CHOIDev::E_SEARCH_MULTICAST);
        QVERIFY(rig.reach(from));
        QSignalSpy state(rig.dev, &CHOIDev::OnNotifyDevState);
        QSignalSpy done(rig.dev, &CHOIDev::OnCmdCompleted);
        const int nConnections = rig.unit->connectionCount();

        rig.dev->SetOnline(false);
        QCOMPARE(rig.state(), to);
        QVERIFY(!rig.dev->IsOnline());
        QCOMPARE(state.count(), stateSignals);
        QCOMPARE(done.count(), 0); // dropped on purpose: nobody is told of a failure
        QTRY_COMPARE(rig.unit->sessionCount(), 0);

        rig.unit->setRefuseTelnet(false);
        idle();
        QTRY_COMPARE(rig.state(), later);
        QCOMPARE(rig.unit->connectionCount() - nConnections, newConnections);
    }
};

QTEST_GUILESS_MAIN(TestDevConnection)
#include "tst_devconnection.moc"
