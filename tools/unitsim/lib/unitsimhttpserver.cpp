/*
 * Accepts TCP connections for one unit and hands each socket to a UnitSimHttpConnection that lives
 * as the socket's child. Sockets returned by nextPendingConnection are children of the QTcpServer,
 * so counting and waking them is done by searching its children.
 */
#include "unitsimhttpserver.h"

#include "unitsim.h"
#include "unitsimhttpconnection.h"

#include <QTcpServer>
#include <QTcpSocket>

UnitSimHttpServer::UnitSimHttpServer(UnitSim *unit)
    : QObject(unit), m_unit(unit), m_server(new QTcpServer(this))
{
    connect(m_server, &QTcpServer::newConnection, this, &UnitSimHttpServer::onNewConnection);
}

bool UnitSimHttpServer::listen(const QHostAddress &address, quint16 port)
{
    return m_server->listen(address, port);
}

int UnitSimHttpServer::openConnections() const
{
    int open = 0;
    const QList<QTcpSocket *> sockets = m_server->findChildren<QTcpSocket *>();
    for (const QTcpSocket *socket : sockets)
        open += socket->state() == QAbstractSocket::ConnectedState ? 1 : 0;
    return open;
}

void UnitSimHttpServer::resumeReading()
{
    const QList<QTcpSocket *> sockets = m_server->findChildren<QTcpSocket *>();
    for (QTcpSocket *socket : sockets)
        QMetaObject::invokeMethod(socket, "readyRead", Qt::QueuedConnection);
}

void UnitSimHttpServer::onNewConnection()
{
    while (QTcpSocket *socket = m_server->nextPendingConnection())
        new UnitSimHttpConnection(socket, m_unit); // owned by the socket, which the server owns
}
