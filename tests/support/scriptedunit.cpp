/*
 * A loopback test double for one unit's command port. The constructor takes a fresh 127.0.x.y
 * address and listens on it, onNewConnection keeps the newest client as the peer, and onReadyRead
 * appends that client's bytes to m_received while reading is on. The wait helpers spin the event
 * loop with QTest::qWait until a condition holds or time runs out, so they must run on the test's
 * thread. play and playLogin read and clear m_received step by step, so a test should not clear it
 * between their steps.
 */
#include "scriptedunit.h"

#include <QtTest>

#include <sys/socket.h>

namespace {
// Each unit gets an address of its own, so tests never share a port.
QHostAddress NextAddress()
{
    static int s_next = 0;
    ++s_next;
    return QHostAddress(QStringLiteral("127.0.%1.%2").arg(30 + s_next / 250).arg(1 + s_next % 250));
}
} // namespace

ScriptedUnit::ScriptedUnit(quint16 port, QObject *parent) : QObject(parent), m_address(NextAddress())
{
    connect(&m_server, &QTcpServer::newConnection, this, &ScriptedUnit::onNewConnection);
    m_server.listen(m_address, port);
}

void ScriptedUnit::onNewConnection()
{
    // A newer client replaces the older one, which is deleted later. m_connections still counts
    // both, so a test can see a reconnect.
    while (QTcpSocket *socket = m_server.nextPendingConnection()) {
        ++m_connections;
        if (m_peer)
            m_peer->deleteLater();
        m_peer = socket;
        // Reparenting ties the socket's lifetime to this unit. m_peer is a QPointer, so it turns
        // null once the socket is deleted.
        socket->setParent(this);
        connect(socket, &QTcpSocket::readyRead, this, &ScriptedUnit::onReadyRead);
    }
}

void ScriptedUnit::onReadyRead()
{
    // With reading stopped, the client's bytes stay in the socket instead of being appended.
    if (m_peer && m_bReading)
        m_received += m_peer->readAll();
}

bool ScriptedUnit::waitForPeer(int ms)
{
    QElapsedTimer timer;
    timer.start();
    // Polls every 5 ms and stops at whichever comes first, a connected peer or the deadline. The
    // state is checked again after the loop, so a timeout returns false.
    while (!(m_peer && m_peer->state() == QAbstractSocket::ConnectedState) && timer.elapsed() < ms)
        QTest::qWait(5);
    return m_peer && m_peer->state() == QAbstractSocket::ConnectedState;
}

bool ScriptedUnit::waitForPeerClosed(int ms)
{
    QElapsedTimer timer;
    timer.start();
    while (m_peer && m_peer->state() == QAbstractSocket::ConnectedState && timer.elapsed() < ms)
        QTest::qWait(5);
    return !m_peer || m_peer->state() != QAbstractSocket::ConnectedState;
}

void ScriptedUnit::send(const QByteArray &bytes)
{
    if (!m_peer)
        return;
    m_peer->write(bytes);
    m_peer->flush();
}

bool ScriptedUnit::sendInPieces(const QByteArray &bytes, int pieceSize,
                                const std::function<qint64()> &clientTaken)
{
    // clientTaken is a running total of the bytes the client has consumed, and each piece is
    // checked against that total. Example: 10 bytes in pieces of 4 from start 0 wait for 4, then
    // for 8, and the last 2 bytes are not waited on.
    const qint64 start = clientTaken();
    for (int at = 0; at < bytes.size(); at += pieceSize) {
        send(bytes.mid(at, pieceSize));
        const qint64 expected = start + qMin(at + pieceSize, bytes.size());
        QElapsedTimer timer;
        timer.start();
        // The last piece may be consumed at once (a whole line), so wait only for the pieces
        // before it.
        if (at + pieceSize >= bytes.size())
            break;
        while (clientTaken() < expected && timer.elapsed() < 5000)
            QTest::qWait(1);
        // A piece the client did not take within 5 s fails the whole send.
        if (clientTaken() < expected)
            return false;
    }
    return true;
}

bool ScriptedUnit::waitForReceived(const QByteArray &expected, int ms)
{
    QElapsedTimer timer;
    timer.start();
    while (!m_received.contains(expected) && timer.elapsed() < ms)
        QTest::qWait(5);
    return m_received.contains(expected);
}

void ScriptedUnit::stopReading()
{
    m_bReading = false;
    // A read buffer of one byte caps what the socket pulls in, so the client's further writes back
    // up.
    if (m_peer)
        m_peer->setReadBufferSize(1);
}

void ScriptedUnit::resetPeer()
{
    if (!m_peer)
        return;
    // Linger zero: closing sends a reset instead of an orderly end.
    struct linger lingerOption = {1, 0};
    ::setsockopt(int(m_peer->socketDescriptor()), SOL_SOCKET, SO_LINGER, &lingerOption, sizeof(lingerOption));
    // abort closes at once, so the linger setting above turns the close into a reset.
    m_peer->abort();
}

bool ScriptedUnit::playLogin()
{
    send("login: ");
    if (!waitForReceived("\r\n"))
        return false;
    // The echo sent back is the user's line as received, CR LF included, just as a unit echoes it
    // before asking for the password.
    const QByteArray user = m_received;
    send(user + "Password: ");
    m_received.clear();
    if (!waitForReceived("\r\n"))
        return false;
    m_received.clear();
    send("\r\n/ # ");
    return true;
}

bool ScriptedUnit::play(const QList<Step> &steps, int msPerStep)
{
    m_failure.clear();
    for (int i = 0; i < steps.size(); ++i) {
        const Step &step = steps.at(i);
        if (!step.expect.isEmpty()) {
            waitForReceived(step.expect, msPerStep);
            // The wait's result is ignored, because the exact comparison catches both a timeout
            // and bytes written beyond `expect`.
            if (m_received != step.expect) {
                m_failure = QStringLiteral("step %1: expected \"%2\", the client wrote \"%3\"")
                                .arg(i)
                                .arg(QString::fromLatin1(step.expect.toHex()),
                                     QString::fromLatin1(m_received.toHex()));
                return false;
            }
        }
        // Cleared before the reply goes out, so each step compares only what the client wrote
        // after the previous reply.
        m_received.clear();
        if (!step.reply.isEmpty())
            send(step.reply);
    }
    return true;
}
