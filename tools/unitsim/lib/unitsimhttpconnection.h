#pragma once
// One request on one connection of a unit's web server. A firmware upload is checked as it
// streams in (delimiter line, part headers, file bytes with their MD5, closing delimiter at the
// very end), so an image never sits in memory. Owned by its socket.

#include <QByteArray>
#include <QCryptographicHash>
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
    void consumeUpload(const QByteArray &data);
    bool isUpload() const;
    bool stalled() const;
    void handle();
    void handleUpload();
    void handleAction();
    void handlePage(const QUrlQuery &query);
    void respond(int status, const QByteArray &body, const QByteArray &type = "text/plain");

    QTcpSocket *m_socket;
    UnitSim *m_unit;
    QByteArray m_header, m_method, m_target, m_head, m_body;
    // upload: the part's head until its headers are complete, then the file bytes held back
    // until it is sure they are not the closing delimiter
    QByteArray m_pending;
    QByteArray m_delimiter, m_closing;
    QCryptographicHash m_md5{QCryptographicHash::Md5};
    qint64 m_fileBytes = 0;
    bool m_partHeadersDone = false;
    QString m_uploadError;
    QHash<QByteArray, QByteArray> m_headers;
    bool m_headerDone = false;
    bool m_answered = false;
    qint64 m_length = 0;
    qint64 m_received = 0;
};
