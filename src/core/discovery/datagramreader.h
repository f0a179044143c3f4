#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QThread>

class QUdpSocket;

// Reads a UDP port in a thread of its own. A whole fleet answers a search request within
// milliseconds, more datagrams than any receive buffer holds; a thread that is busy with
// anything else for a moment would lose most of them. Here they are read as they come and
// kept, in order, until the owner takes them.
//
// Used from the owner's thread; the socket lives in the reader's thread.
class CDatagramReader : public QObject
{
    Q_OBJECT
public:
    struct Datagram
    {
        QByteArray data;
        QHostAddress sender;
    };

    explicit CDatagramReader(int nMaxDatagramSize, QObject *parent = nullptr);
    ~CDatagramReader() override;

    // Binds the port (shared with other listeners) with a receive buffer of about that many
    // bytes, and drops what an earlier binding kept. False, with the socket's reason, when
    // the port cannot be bound. Waits for the reader's thread.
    bool Bind(quint16 nPort, int nReceiveBufferBytes, QString *pError);
    // The receive buffer the system granted at the last Bind (it may cap it); -1 unknown.
    int ReceiveBufferBytes() const { return m_nBufferGranted; }
    // Reads what the socket still holds, then closes it. What was read stays to be taken.
    void Close();
    // Drops the socket and everything kept, unread.
    void Abort();
    bool IsBound() const { return m_bBound; }

    // The datagrams that arrived, oldest first, at most nMax of them.
    QList<Datagram> Take(int nMax);
    bool HasPending() const;

signals:
    // Datagrams arrived while none were waiting to be taken.
    void OnReadyRead();

private:
    // In the reader's thread: everything the socket holds goes to the queue.
    void Drain();
    // Runs fn in the reader's thread and waits for it.
    template <typename Fn> void RunInReader(Fn fn);

    const int m_nMaxDatagramSize;
    QThread m_thread;
    QUdpSocket *m_pSocket; // lives in m_thread
    bool m_bBound = false; // owner's side
    int m_nBufferGranted = -1;

    mutable QMutex m_mutex; // guards what follows
    QList<Datagram> m_queue;
    bool m_bOwnerNotified = false; // an OnReadyRead is on its way or not yet answered by a Take
};
