#pragma once
// A scripted stand-in for a unit's command port, for byte-level tests of the channel: it
// listens on its own loopback address, takes one client, sends exactly what the test tells
// it and records every byte the client writes.
#include <QByteArray>
#include <QHostAddress>
#include <QObject>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>

#include <functional>

class ScriptedUnit : public QObject
{
    Q_OBJECT
public:
    explicit ScriptedUnit(quint16 port = 5559, QObject *parent = nullptr);

    bool isListening() const { return m_server.isListening(); }
    QString host() const { return m_address.toString(); }
    quint16 port() const { return m_server.serverPort(); }
    QTcpSocket *peer() const { return m_peer; }
    int connectionCount() const { return m_connections; }

    // Waits until a client is connected.
    bool waitForPeer(int ms = 5000);
    // Sends bytes and pushes them out at once.
    void send(const QByteArray &bytes);
    // Sends bytes in pieces of pieceSize, each piece leaving only after the client has
    // taken the one before it (as segments on a real network do).
    bool sendInPieces(const QByteArray &bytes, int pieceSize, const std::function<qint64()> &clientTaken);
    // Everything the client wrote so far.
    QByteArray received() const { return m_received; }
    void clearReceived() { m_received.clear(); }
    bool waitForReceived(const QByteArray &expected, int ms = 5000);
    // Stops reading what the client writes, so its writes pile up.
    void stopReading();
    // Drops the connection with a reset.
    void resetPeer();
    // Plays the login dialogue the way a unit does (echoing what it is sent); true when the
    // client answered both prompts.
    bool playLogin();

    // One step of a script: wait until the client has written `expect` (nothing when it is
    // empty) and check that it wrote exactly that since the step before; then send `reply`.
    struct Step
    {
        QByteArray expect;
        QByteArray reply;
    };
    // Plays the steps in order; false (with the reason in failure()) at the first step
    // whose bytes differ.
    bool play(const QList<Step> &steps, int msPerStep = 5000);
    QString failure() const { return m_failure; }
    bool waitForPeerClosed(int ms = 5000);

private:
    void onNewConnection();
    void onReadyRead();

    QHostAddress m_address;
    QTcpServer m_server;
    QPointer<QTcpSocket> m_peer;
    QByteArray m_received;
    bool m_bReading = true;
    int m_connections = 0;
    QString m_failure;
};
