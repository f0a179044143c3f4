/*
 * Accepts connections on a unit's command port and keeps one UnitSimTelnetSession per accepted
 * socket until that session reports closed. Broadcasts reach only sessions in the Ready state,
 * while abort and close reach every session.
 */
#include "unitsimtelnetserver.h"

#include "unitsim.h"
#include "unitsimtelnetsession.h"

#include <QTcpServer>
#include <QTcpSocket>

UnitSimTelnetServer::UnitSimTelnetServer(UnitSim *unit) : QObject(unit), m_unit(unit)
{
}

UnitSimTelnetServer::~UnitSimTelnetServer()
{
    // Sessions are children of this object and are destroyed after this body; disconnecting first
    // keeps any closed signal they emit then from calling onSessionClosed on a server that is
    // going away.
    for (UnitSimTelnetSession *s : qAsConst(m_sessions))
        s->disconnect(this);
}

bool UnitSimTelnetServer::listen(const QHostAddress &address, quint16 port, QString *error)
{
    // A second call reports success without listening again, whatever address or port it is given.
    if (m_server)
        return true;
    m_server = new QTcpServer(this);
    connect(m_server, &QTcpServer::newConnection, this, &UnitSimTelnetServer::onNewConnection);
    if (m_server->listen(address, port))
        return true;
    *error = m_server->errorString();
    return false;
}

void UnitSimTelnetServer::stopListening()
{
    // Accepted sockets are reparented to their sessions, so deleting the listener leaves open
    // connections running.
    delete m_server;
    m_server = nullptr;
}

void UnitSimTelnetServer::onNewConnection()
{
    // Drains every pending connection; each is counted in the unit's state before its session
    // starts negotiating.
    while (QTcpSocket *socket = m_server->nextPendingConnection()) {
        m_unit->state().countConnection();
        auto *session = new UnitSimTelnetSession(socket, m_unit, this);
        m_sessions << session;
        connect(session, &UnitSimTelnetSession::closed, this, &UnitSimTelnetServer::onSessionClosed);
    }
}

void UnitSimTelnetServer::onSessionClosed(UnitSimTelnetSession *session)
{
    m_sessions.removeAll(session);
    // Deferred, since this runs inside the session's own closed emission.
    session->deleteLater();
    emit sessionClosed();
}

int UnitSimTelnetServer::loggedInCount() const
{
    int n = 0;
    for (UnitSimTelnetSession *s : m_sessions)
        n += s->isReady() ? 1 : 0;
    return n;
}

void UnitSimTelnetServer::sendLine(const QByteArray &line, int delayMs)
{
    for (UnitSimTelnetSession *s : qAsConst(m_sessions))
        if (s->isReady())
            s->sendLine(line, delayMs);
}

void UnitSimTelnetServer::sendRaw(const QByteArray &bytes)
{
    for (UnitSimTelnetSession *s : qAsConst(m_sessions))
        if (s->isReady())
            s->send(bytes);
}

void UnitSimTelnetServer::abortAll()
{
    // Iterates a copy: abort emits closed synchronously, and onSessionClosed removes the session
    // from m_sessions.
    const auto sessions = m_sessions;
    for (UnitSimTelnetSession *s : sessions)
        s->abort();
}

void UnitSimTelnetServer::closeAllAfterPending()
{
    // Copied for the same reason: a close that is already due can end a session during the call.
    const auto sessions = m_sessions;
    for (UnitSimTelnetSession *s : sessions)
        s->closeAfterPending();
}
