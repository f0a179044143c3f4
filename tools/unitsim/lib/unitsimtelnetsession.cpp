/*
 * Runs one client connection through option negotiation, the login dialogue and then command
 * handling, tracked in m_state, with Refused and Closed as end states. Every outgoing write, the
 * final close included, passes through the m_out queue, whose due times never decrease; pump
 * writes what is due and rearms a single-shot timer for the rest. Incoming bytes first feed the
 * negotiation reply check and are then split into lines at LF. Before login those lines drive the
 * dialogue; afterwards they go to the unit's command handler.
 */
#include "unitsimtelnetsession.h"

#include "unitsim.h"

#include <QTcpSocket>

namespace {
constexpr int kMaxInputLine = 64 * 1024; // a client line longer than this is dropped
constexpr int kSeparateWriteMs = 20;     // keeps writes apart on the wire (negotiation pieces, prompts)
constexpr int kMaxLoginAttempts = 3;     // "Login incorrect" habit: the connection closes after these

QByteArray fromHex(const char *hex)
{
    return QByteArray::fromHex(hex);
}
} // namespace

// Returns a fixed byte sequence for each variant 1 to 6; any other number gives an empty request.
QByteArray UnitSimTelnetSession::negotiationRequest(int n)
{
    switch (n) {
    case 1:
        return fromHex("fffd18fffd20fffd23fffd27");
    case 2:
        return fromHex("fffb03fffd01fffd1ffffb05fffd21");
    case 3:
        return fromHex("fffd18fffd20fffd23fffd27fffd24");
    case 4:
        return fromHex("fffb03fffd01fffd22fffd1ffffb05fffd21");
    case 5:
        return fromHex("fffb01");
    case 6:
        return fromHex("fffb01fffd06fffd00");
    default:
        return {};
    }
}

// Variant 5 expects no reply, so beginNegotiation moves on to login without reading anything.
QByteArray UnitSimTelnetSession::negotiationReply(int n)
{
    switch (n) {
    case 1:
        return fromHex("fffc18fffc20fffc23fffc27");
    case 2:
        return fromHex("fffd03fffd01fffc1ffffe05fffc21");
    case 3:
        return fromHex("fffc18fffc20fffc23fffc27fffc24");
    case 4:
        return fromHex("fffd03fffd01fffc22fffc1ffffe05fffc21");
    case 5:
        return {};
    case 6:
        return fromHex("fffd01fffc06fffc00");
    default:
        return {};
    }
}

UnitSimTelnetSession::UnitSimTelnetSession(QTcpSocket *socket, UnitSim *unit, QObject *parent)
    : QObject(parent), m_socket(socket), m_unit(unit)
{
    // The socket now belongs to the session: it outlives the server's listener and dies with the
    // session.
    m_socket->setParent(this);
    m_elapsed.start();
    m_pumpTimer.setSingleShot(true);
    connect(&m_pumpTimer, &QTimer::timeout, this, &UnitSimTelnetSession::pump);
    connect(m_socket, &QTcpSocket::readyRead, this, &UnitSimTelnetSession::onReadyRead);
    connect(m_socket, &QTcpSocket::disconnected, this, &UnitSimTelnetSession::onDisconnected);
    start();
}

UnitSimTelnetSession::~UnitSimTelnetSession() = default;

void UnitSimTelnetSession::start()
{
    if (m_unit->faults().silentOnConnect) {
        m_state = State::Refused; // reads and drops everything, says nothing
        return;
    }
    beginNegotiation(m_unit->spec().negotiation, 0);
}

void UnitSimTelnetSession::beginNegotiation(int variant, int delayMs)
{
    m_variant = variant;
    // Counts rounds so that negotiationDone starts a second round only after the first.
    ++m_round;
    const QByteArray request = negotiationRequest(variant);
    const int pieceBytes = m_unit->habits().negotiationPieceBytes;
    int lastDelay = delayMs;
    // Example: a 12-byte request with pieceBytes 5 leaves as pieces at offsets 0, 5 and 10, due at
    // delayMs, +20 and +40 ms, so lastDelay ends at delayMs + 40.
    if (pieceBytes > 0) {
        // Each piece its own TCP segment: no coalescing of small writes.
        m_socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        for (int at = 0; at < request.size(); at += pieceBytes) {
            lastDelay = delayMs + (at / pieceBytes) * kSeparateWriteMs;
            send(request.mid(at, pieceBytes), lastDelay);
        }
    } else {
        send(request, delayMs);
    }
    // With no reply to wait for, the login prompt follows one separate write after the last piece.
    if (negotiationReply(variant).isEmpty())
        negotiationDone(lastDelay + kSeparateWriteMs);
}

void UnitSimTelnetSession::negotiationDone(int delayMs)
{
    const int second = m_unit->habits().secondNegotiation;
    // When the second round ends, m_round is 2, so the condition fails and the login prompt
    // follows.
    if (m_round == 1 && second >= 1 && second <= 6) {
        beginNegotiation(second, delayMs);
        return;
    }
    m_state = State::LoginUser;
    send("login: ", delayMs);
}

void UnitSimTelnetSession::send(const QByteArray &bytes, int delayMs)
{
    if (m_state == State::Closed)
        return;
    Out out;
    out.bytes = bytes;
    // Due times never go backwards: a send with delay 0 made after an entry due at 100 ms is also
    // due at 100 ms, so wire order is call order.
    out.dueMs = qMax(m_lastDueMs, m_elapsed.elapsed() + delayMs);
    m_lastDueMs = out.dueMs;
    m_out.enqueue(out);
    pump();
}

void UnitSimTelnetSession::closeAfterPending(int delayMs)
{
    Out out;
    out.close = true;
    // The close marker takes its place in the same ordered queue, so it runs only after every
    // earlier entry has been written.
    out.dueMs = qMax(m_lastDueMs, m_elapsed.elapsed() + delayMs);
    m_lastDueMs = out.dueMs;
    m_out.enqueue(out);
    pump();
}

void UnitSimTelnetSession::abort()
{
    m_out.clear();
    if (m_state != State::Closed)
        m_socket->abort();
    // Called directly so the session ends and emits closed even if the socket reports nothing; the
    // guard there stops a second emission.
    onDisconnected();
}

void UnitSimTelnetSession::pump()
{
    const qint64 now = m_elapsed.elapsed();
    while (!m_out.isEmpty() && m_state != State::Closed) {
        Out &front = m_out.head();
        if (front.dueMs > now) {
            // Only the front entry is timed; later entries are due no earlier, so they wait behind
            // it.
            m_pumpTimer.start(int(front.dueMs - now));
            return;
        }
        if (front.close) {
            m_out.clear();
            m_socket->flush();
            m_socket->disconnectFromHost();
            return;
        }
        // What goes out leaves the queue first: a flush that fails closes the session, which
        // empties the queue under this loop.
        QByteArray bytes;
        // Example: with realNetwork, an entry of twice kPieceSize plus one byte leaves as a piece,
        // a pause, a piece, a pause, then the last byte; it stays at the head, so later entries
        // wait for all of it.
        const bool pieces = m_unit->faults().realNetwork && front.bytes.size() > UnitSimDefaults::kPieceSize;
        if (pieces) {
            bytes = front.bytes.left(UnitSimDefaults::kPieceSize);
            front.bytes.remove(0, UnitSimDefaults::kPieceSize);
            front.dueMs = now + UnitSimDefaults::kPiecePauseMs;
        } else {
            bytes = m_out.dequeue().bytes;
        }
        m_socket->write(bytes);
        m_socket->flush();
    }
}

void UnitSimTelnetSession::onReadyRead()
{
    // Read even when refused or closed, so input in those states is consumed and dropped.
    QByteArray data = m_socket->readAll();
    if (m_state == State::Refused || m_state == State::Closed)
        return;
    // Bytes left after a complete reply stay in data and go to the next round or into the line
    // buffer during this same call.
    while (m_state == State::Negotiating && !data.isEmpty())
        handleNegotiationBytes(data);
    if (m_state == State::Negotiating || m_state == State::Closed || data.isEmpty())
        return;
    m_in += data;
    for (;;) {
        const int nl = m_in.indexOf('\n');
        if (nl < 0)
            break;
        const QByteArray line = m_in.left(nl);
        m_in.remove(0, nl + 1);
        handleLine(line);
        // A line can end the session, for example by the command-drop fault; the rest of the
        // buffer is then ignored.
        if (m_state == State::Closed)
            return;
    }
    // Checked only after all complete lines are taken: an unfinished remainder over the limit is
    // recorded and discarded whole.
    if (m_in.size() > kMaxInputLine) {
        m_unit->recordError(QStringLiteral("input line longer than %1 bytes dropped").arg(kMaxInputLine));
        m_in.clear();
    }
}

void UnitSimTelnetSession::handleNegotiationBytes(QByteArray &data)
{
    const QByteArray expected = negotiationReply(m_variant);
    m_negotiationIn += data;
    data.clear();
    // Example: with a 12-byte expected reply, 8 bytes are buffered and the call returns; when 10
    // more arrive, the first 12 of the 18 are compared and 6 go back to the caller.
    if (m_negotiationIn.size() < expected.size())
        return;
    const QByteArray reply = m_negotiationIn.left(expected.size());
    data = m_negotiationIn.mid(expected.size());
    m_negotiationIn.clear();
    m_unit->recordNegotiationReply(reply);
    // An exact byte match is required; any difference records both in hex and resets the
    // connection.
    if (reply != expected) {
        m_unit->recordError(
            QStringLiteral("negotiation %1: expected reply %2, got %3")
                .arg(m_variant)
                .arg(QString::fromLatin1(expected.toHex()), QString::fromLatin1(reply.toHex())));
        abort();
        return;
    }
    negotiationDone(0);
}

void UnitSimTelnetSession::handleLine(const QByteArray &raw)
{
    // Stray telnet commands from the client are not part of a line.
    QByteArray line;
    // Each 0xFF is dropped together with the byte after it, plus one more byte when that byte is
    // 0xFB or above; for example FF FD 01 'a' leaves only 'a'.
    for (int i = 0; i < raw.size(); ++i) {
        if (quint8(raw[i]) == 0xFF) {
            i += (i + 1 < raw.size() && quint8(raw[i + 1]) >= 0xFB) ? 2 : 1;
            continue;
        }
        line += raw[i];
    }
    // Reached when an earlier line in the same read refused the login; later lines of that read
    // stop here.
    if (m_state == State::Refused)
        return;
    const bool secret = m_state == State::LoginPassword || m_state == State::SudoPassword;
    const bool silent = m_state == State::Ready && m_unit->faults().silentAfterLogin;
    // The echo comes before CR and NUL are stripped and adds LF only; passwords are never echoed,
    // and nothing is echoed under silentAfterLogin.
    if (m_unit->habits().echo && !secret && !silent)
        send(line + '\n'); // what was received, as it was received
    if (m_state != State::Ready) {
        // Only login lines lose NUL bytes and trailing CRs; command lines reach the unit with
        // them.
        line.replace('\0', QByteArray());
        while (line.endsWith('\r'))
            line.chop(1);
        handleLoginLine(line);
        return;
    }
    ++m_commands;
    const UnitFaults f = m_unit->faults();
    // A negative limit turns the fault off. Example: with limit 2, two commands are answered, and
    // the third is passed on only to be recorded before the reset.
    if (f.dropAfterCommands >= 0 && m_commands > f.dropAfterCommands) {
        m_unit->recordError(QStringLiteral("connection dropped after %1 commands").arg(f.dropAfterCommands));
        m_unit->handleCommandLine(nullptr, line); // recorded, not answered
        abort();
        return;
    }
    m_unit->handleCommandLine(this, line);
}

void UnitSimTelnetSession::handleLoginLine(const QByteArray &line)
{
    const QString text = QString::fromUtf8(line);
    m_unit->recordLoginInput(text);
    const UnitSetup &spec = m_unit->spec();
    switch (m_state) {
    case State::LoginUser:
        // The user name is checked only together with the password, so a wrong name still gets the
        // password prompt.
        m_user = text;
        m_state = State::LoginPassword;
        send("Password: ");
        break;
    case State::LoginPassword:
        if (m_unit->faults().incorrectPassword || m_user != spec.loginUser || text != spec.loginPassword) {
            failLogin();
        } else if (spec.login == UnitSetup::LoginVariant::Ubuntu) {
            m_state = State::ShellPrompt;
            send("\r\nubuntu@" + m_unit->hostName().toUtf8() + ":~$ ");
        } else {
            finishLogin();
        }
        break;
    case State::ShellPrompt:
        // Any other text records an error and repeats the prompt, staying in this state.
        if (text.trimmed() == QLatin1String("sudo su")) {
            m_state = State::SudoPassword;
            send("\r\n[sudo] password for ubuntu: ");
        } else {
            m_unit->recordError(
                QStringLiteral("expected \"sudo su\" at the ubuntu prompt, got \"%1\"").arg(text));
            send("\r\nubuntu@" + m_unit->hostName().toUtf8() + ":~$ ");
        }
        break;
    case State::SudoPassword:
        // The sudo password is the login password again; the user name is not checked here.
        if (m_unit->faults().incorrectPassword || text != spec.loginPassword)
            failLogin();
        else
            finishLogin();
        break;
    default:
        break;
    }
}

void UnitSimTelnetSession::finishLogin()
{
    m_state = State::Ready;
    sendLine(m_unit->banner());
    if (m_unit->habits().promptAfterAnswer)
        send(UnitSimDefaults::shellPrompt().toUtf8());
    // Emitted after the state is Ready, so this session already counts in the server's
    // loggedInCount.
    emit m_unit->loggedIn();
}

void UnitSimTelnetSession::failLogin()
{
    // The remainder without CR LF carries the words the manager looks for; the line stays open.
    m_unit->recordError(QStringLiteral("login refused for user \"%1\"").arg(m_user));
    // The habit covers only the first password; a failed sudo password always takes the su path
    // below.
    if (m_unit->habits().loginIncorrect && m_state == State::LoginPassword) {
        // As a login program: the complaint as a line, then the user name prompt again.
        send("\r\nLogin incorrect\r\n");
        // Failures add up across attempts: the third refuses further input and closes once the
        // complaint has been written.
        if (++m_loginFailures >= kMaxLoginAttempts) {
            m_state = State::Refused;
            closeAfterPending(kSeparateWriteMs);
            return;
        }
        m_state = State::LoginUser;
        send("login: ", kSeparateWriteMs);
        return;
    }
    // Refused stops line handling, but the socket stays open until the client or an abort ends it.
    m_state = State::Refused;
    send("\r\nsu: incorrect password");
}

void UnitSimTelnetSession::onDisconnected()
{
    // Both abort and the socket's disconnected signal lead here, and closed is emitted only once.
    if (m_state == State::Closed)
        return;
    m_state = State::Closed;
    m_pumpTimer.stop();
    m_out.clear();
    emit closed(this);
}
