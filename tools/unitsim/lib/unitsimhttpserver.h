#pragma once
// A unit's built-in web server (port 80): the firmware upload, the install request and the
// web interface page. One request per connection; the answer closes it.

#include <QHostAddress>
#include <QObject>

class QTcpServer;
class QTcpSocket;
class UnitSim;

class UnitSimHttpServer : public QObject
{
    Q_OBJECT
public:
    explicit UnitSimHttpServer(UnitSim *unit);
    bool listen(const QHostAddress &address, quint16 port);
    int openConnections() const; // connections not yet closed
    void resumeReading();        // connections that stopped reading look at their data again

private:
    void onNewConnection();

    UnitSim *m_unit;
    QTcpServer *m_server;
};
