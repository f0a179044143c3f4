#pragma once
// One request on one connection of a unit's web server. Keeps only the head and the tail of a
// large body, so a firmware image never sits in memory. Owned by its socket.

#include <QByteArray>
#include <QHash>
#include <QObject>

class QTcpSocket;
class QUrlQuery;
class UnitSim;

class UnitSimHttpConnection : public QObject
{
public:
    UnitSimHttpConnection(QTcpSocket *socket, UnitSim *unit);

private:
    void onReadyRead();
    bool parseHeader();
    void consumeBody(const QByteArray &data);
    void handle();
    void handleUpload();
    void handleAction();
    void handlePage(const QUrlQuery &query);
    void respond(int status, const QByteArray &body, const QByteArray &type = "text/plain");

    QTcpSocket *m_socket;
    UnitSim *m_unit;
    QByteArray m_header, m_method, m_target, m_head, m_tail;
    QHash<QByteArray, QByteArray> m_headers;
    bool m_headerDone = false;
    bool m_answered = false;
    qint64 m_length = 0;
    qint64 m_received = 0;
};
