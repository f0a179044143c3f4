/*
 * Binds a UnitSimState to the unit's network faces. A telnet server is made in the constructor, an
 * HTTP server is created and deleted with listening, and a UDP socket is made on the first
 * discovery answer. Each command line goes through a new UnitSimInterpreter on the shared state.
 * Answers then go to that session and notifications to every session, shaped by the faults and
 * habits. Run-time setters change the state and then flush its queued notifications through
 * deliverNotifications. setOnline, reboot and powerCycle take the unit down and up, and the
 * m_rebooting flag lets a later setOnline call cancel a pending timed restart.
 */
#include "unitsim.h"

#include "unitsimhttpserver.h"
#include "unitsiminterpreter.h"
#include "unitsimtelnetserver.h"
#include "unitsimtelnetsession.h"

#include <QTimer>
#include <QUdpSocket>

namespace {
// Pause between the overlong junk and the real answer, so the two go out as separate writes.
constexpr int kOverlongGapMs = 50;
} // namespace

UnitSim::UnitSim(const UnitSetup &spec, UnitSimClock *clock, QObject *parent)
    : QObject(parent), m_state(spec, clock), m_rebootDelayMs(spec.rebootDelayMs),
      m_telnet(new UnitSimTelnetServer(this))
{
    // listen() runs at once, so listening errors are already recorded when the constructor
    // returns.
    connect(m_telnet, &UnitSimTelnetServer::sessionClosed, this, &UnitSim::sessionClosed);
    listen();
}

UnitSim::~UnitSim()
{
    delete m_telnet; // its connections go before the state they read
    m_telnet = nullptr;
}

// ---- listening ------------------------------------------------------------------------------

void UnitSim::listen()
{
    // The state is marked online even when both servers are refused. The HTTP server is rebuilt
    // each time, because stopListening deletes it.
    m_state.setOnline(true);
    if (!m_state.faults().refuseTelnet && !m_telnet->isListening()) {
        QString error;
        if (!m_telnet->listen(address(), UnitSimDefaults::kTelnetPort, &error))
            recordError(QStringLiteral("cannot listen on %1:%2: %3")
                            .arg(ip())
                            .arg(UnitSimDefaults::kTelnetPort)
                            .arg(error));
    }
    if (!m_http && !m_state.faults().refuseHttp) {
        m_http = new UnitSimHttpServer(this);
        if (!m_http->listen(address(), UnitSimDefaults::kHttpPort))
            recordError(QStringLiteral("cannot listen on %1:%2").arg(ip()).arg(UnitSimDefaults::kHttpPort));
    }
}

void UnitSim::stopListening()
{
    m_telnet->stopListening();
    delete m_http;
    m_http = nullptr;
}

int UnitSim::sessionCount() const
{
    return m_telnet->sessionCount();
}

void UnitSim::setStallUploadAfter(qint64 bytes)
{
    // A negative value turns the stall off and resumes reading any upload that stopped partway.
    m_state.faultsRef().stallUploadAfterBytes = bytes;
    if (bytes < 0 && m_http)
        m_http->resumeReading();
}

int UnitSim::httpConnectionCount() const
{
    return m_http ? m_http->openConnections() : 0;
}

int UnitSim::loggedInCount() const
{
    return m_telnet->loggedInCount();
}

void UnitSim::dropConnections()
{
    m_telnet->abortAll();
}

// ---- commands -------------------------------------------------------------------------------

void UnitSim::handleCommandLine(UnitSimTelnetSession *session, const QByteArray &raw)
{
    // A new interpreter for each line; all lasting state lives in m_state.
    UnitSimInterpreter interpreter(m_state);
    const UnitSimInterpreter::Line line = interpreter.read(raw);
    // A malformed line is recorded as hex so that CR and NUL bytes stay visible. It is answered
    // with the interpreter's complaint instead of being executed.
    if (line.malformed) {
        m_state.recordMalformed(raw);
        recordError(QStringLiteral("not a command line: %1").arg(QString::fromLatin1(raw.toHex(' '))));
    } else {
        m_state.recordReceived(line.text);
        emit lineReceived(line.text);
    }
    // Without a session, or with silentAfterLogin, the line is only recorded and never executed,
    // so it changes no state.
    if (!session || m_state.faults().silentAfterLogin)
        return;

    UnitSimInterpreter::Reply reply;
    if (line.malformed)
        reply.answer << line.complaint;
    else
        reply = interpreter.execute(line.text);
    // stateChanged fires at once for each notification, while the copies sent on the network wait
    // for the delay.
    for (const UnitSimState::Notification &n : qAsConst(reply.notifies))
        emit stateChanged(n.key, n.value);

    const UnitFaults f = m_state.faults();
    int delay = f.answerDelayMs;
    // The junk goes out at the answer delay and pushes everything after it by 50 ms. For example,
    // with answerDelayMs 200 the junk is sent at 200 and the answer, notifications and prompt at
    // 250.
    if (f.overlongLineBytes > 0) {
        session->send(QByteArray(f.overlongLineBytes, 'x'), delay);
        delay += kOverlongGapMs;
    }
    // A reboot sends no answer. The session closes once its queued bytes are out, and the reboot
    // runs after the same delay.
    if (reply.reboot) {
        session->closeAfterPending(delay);
        QTimer::singleShot(delay, this, &UnitSim::reboot);
        return;
    }
    for (const QByteArray &answer : qAsConst(reply.answer))
        session->sendLine(answer, delay);
    // Notifications go to every session through the server, not only to the session that sent the
    // command.
    deliver(reply.notifies, delay);
    if (m_state.habits().promptAfterAnswer) // the shell is ready again once the command's output is out
        session->send(UnitSimDefaults::shellPrompt().toUtf8(), delay);
}

void UnitSim::deliver(const QList<UnitSimState::Notification> &notifications, int delayMs)
{
    // silentAfterLogin also suppresses broadcasts, not only answers.
    if (m_state.faults().silentAfterLogin)
        return;
    for (const UnitSimState::Notification &n : notifications)
        m_telnet->sendLine(n.line(), delayMs);
}

void UnitSim::deliverNotifications(int delayMs)
{
    // takeNotifications empties the state's queue, so each notification is sent only once.
    const QList<UnitSimState::Notification> notifications = m_state.takeNotifications();
    for (const UnitSimState::Notification &n : notifications)
        emit stateChanged(n.key, n.value);
    deliver(notifications, delayMs);
}

void UnitSim::sendLineToClients(const QByteArray &line)
{
    if (!m_state.faults().silentAfterLogin)
        m_telnet->sendLine(line, 0);
}

void UnitSim::sendRaw(const QByteArray &bytes)
{
    m_telnet->sendRaw(bytes);
}

// ---- power ----------------------------------------------------------------------------------

void UnitSim::setOnline(bool online)
{
    // Any explicit call clears m_rebooting, which cancels a restart that is still pending.
    m_rebooting = false;
    if (online == isOnline())
        return;
    if (online) {
        m_state.restartRunTime();
        listen();
    } else {
        // Connections are aborted first, then listening stops, then the state goes offline and any
        // running install is abandoned.
        dropConnections();
        stopListening();
        m_state.setOnline(false);
        m_state.abortInstall();
    }
    emit onlineChanged(isOnline());
}

void UnitSim::reboot()
{
    if (!isOnline())
        return;
    m_state.countReboot();
    // The unit goes down: its connections end once what was queued has gone out.
    m_telnet->closeAllAfterPending();
    stopListening();
    m_state.setOnline(false);
    m_state.abortInstall();
    m_rebooting = true;
    emit onlineChanged(false);
    // If setOnline runs during the delay, it clears m_rebooting, and this timer then does nothing.
    QTimer::singleShot(m_rebootDelayMs, this, [this] {
        if (m_rebooting)
            setOnline(true);
    });
}

void UnitSim::powerCycle()
{
    if (!isOnline())
        return;
    setOnline(false); // sockets aborted: the peer sees a reset, not an orderly close
    // Set after setOnline(false), because that call clears the flag.
    m_rebooting = true;
    QTimer::singleShot(m_rebootDelayMs, this, [this] {
        if (m_rebooting)
            setOnline(true);
    });
}

void UnitSim::setRunTime(qint64 seconds)
{
    m_state.setRunTime(seconds);
}

// ---- faults ---------------------------------------------------------------------------------

void UnitSim::setFaults(const UnitFaults &faults)
{
    // Every fault is copied except the two refuse flags, which keep their current values so that
    // the setters below see the change and open or close sockets. For example, refuseTelnet going
    // from false to true: after the copy the state still holds false, so setRefuseTelnet stops
    // listening.
    const bool refuse = faults.refuseTelnet;
    const bool current = m_state.faults().refuseTelnet;
    const bool refuseHttp = faults.refuseHttp;
    const bool currentHttp = m_state.faults().refuseHttp;
    m_state.faultsRef() = faults;
    m_state.faultsRef().refuseTelnet = current;
    m_state.faultsRef().refuseHttp = currentHttp;
    setRefuseTelnet(refuse);
    setRefuseHttp(refuseHttp);
}

void UnitSim::setRefuseHttp(bool on)
{
    if (m_state.faults().refuseHttp == on)
        return;
    m_state.faultsRef().refuseHttp = on;
    // While offline only the flag changes, and the next listen() obeys it.
    if (!isOnline())
        return;
    if (on) {
        delete m_http; // its connections go with it
        m_http = nullptr;
    } else {
        // listen() skips telnet when it is already listening and recreates only the missing HTTP
        // server.
        listen();
    }
}

void UnitSim::setRefuseTelnet(bool on)
{
    if (m_state.faults().refuseTelnet == on)
        return;
    m_state.faultsRef().refuseTelnet = on;
    if (!isOnline())
        return;
    if (on)
        m_telnet->stopListening();
    else
        listen();
}

// ---- run-time changes -----------------------------------------------------------------------

void UnitSim::setSystemPower(bool on)
{
    // Every setter in this group changes the state first and then flushes whatever it queued to
    // clients at once.
    m_state.setSystemPower(on);
    deliverNotifications(0);
}

void UnitSim::setChannel(int input)
{
    m_state.setChannel(input);
    deliverNotifications(0);
}

void UnitSim::setInputAlias(int input, const QString &alias)
{
    m_state.setInputAlias(input, alias);
    deliverNotifications(0);
}

void UnitSim::setUartAlias(const QString &alias)
{
    m_state.setUartAlias(alias);
    deliverNotifications(0);
}

void UnitSim::setSinkMode(const QString &mode)
{
    m_state.setSinkMode(mode);
    deliverNotifications(0);
}

void UnitSim::setPowerSync(const QString &value)
{
    m_state.setPowerSync(value);
    deliverNotifications(0);
}

void UnitSim::setAutoSwitch(bool on)
{
    m_state.setAutoSwitch(on);
    deliverNotifications(0);
}

void UnitSim::setLampHours(int hours)
{
    m_state.setLampHours(hours);
    deliverNotifications(0);
}

void UnitSim::setUartPassThrough(const QString &text)
{
    m_state.setUartPassThrough(text);
    deliverNotifications(0);
}

void UnitSim::setBuilding(const QString &building)
{
    m_state.setBuilding(building);
    deliverNotifications(0);
}

void UnitSim::setFloor(const QString &floor)
{
    m_state.setFloor(floor);
    deliverNotifications(0);
}

void UnitSim::setHostName(const QString &hostName)
{
    m_state.setHostName(hostName);
    deliverNotifications(0);
}

void UnitSim::setPosition(const QString &building, const QString &floor, const QString &room)
{
    m_state.setPosition(building, floor, room);
    deliverNotifications(0);
}

void UnitSim::setVersions(const QString &core, const QString &inVideo, const QString &extra)
{
    // Unlike the setters above, this one and setProfileExtra do not flush the notification queue.
    m_state.setVersions(core, inVideo, extra);
}

void UnitSim::setProfileExtra(const QJsonObject &extra)
{
    m_state.setProfileExtra(extra);
}

void UnitSim::notifyUpdate(const QString &value)
{
    m_state.notifyUpdate(value);
    deliverNotifications(0);
}

// ---- discovery ------------------------------------------------------------------------------

void UnitSim::answerDiscovery(const QHostAddress &to, const QByteArray &reply)
{
    // The socket is made on first use. It tries to share the discovery port and falls back to any
    // free port. Either way, replies go to the sender on kDiscoveryReplyPort.
    if (!m_udp) {
        m_udp = new QUdpSocket(this);
        const auto mode = QUdpSocket::ShareAddress | QUdpSocket::ReuseAddressHint;
        if (!m_udp->bind(address(), UnitSimDefaults::kDiscoveryPort, mode) &&
            !m_udp->bind(address(), 0, mode))
            recordError(
                QStringLiteral("cannot bind the discovery reply socket: %1").arg(m_udp->errorString()));
    }
    m_udp->writeDatagram(reply, to, UnitSimDefaults::kDiscoveryReplyPort);
}

// ---- firmware -------------------------------------------------------------------------------

bool UnitSim::startInstall(const QString &parameter)
{
    // When the state refuses the install, false is returned and no step is scheduled.
    if (!m_state.beginInstall(parameter))
        return false;
    QTimer::singleShot(m_firmwareStepMs, this, &UnitSim::runInstallStep);
    return true;
}

void UnitSim::runInstallStep()
{
    // The chain of steps ends when the install was aborted or the unit went offline, for example
    // through a reboot.
    if (!m_state.installing() || !isOnline())
        return;
    const bool done = m_state.advanceInstall();
    // Each step's notifications go out before the next step is scheduled. firmwareInstalled is
    // emitted once, after the final step.
    deliverNotifications(0);
    if (!done) {
        QTimer::singleShot(m_firmwareStepMs, this, &UnitSim::runInstallStep);
        return;
    }
    emit firmwareInstalled(m_state.installPart(), m_state.installVersion());
}
