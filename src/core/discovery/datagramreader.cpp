/*
 * Reads UDP datagrams on a dedicated thread and hands them to the owner's thread. The socket is
 * moved to that thread and used only there, through RunInReader. Drain copies everything pending
 * into a mutex-guarded queue. It posts OnReadyRead only when no earlier notice is still
 * unanswered, and Take clears that notice once the queue is empty.
 */
#include "core/discovery/datagramreader.h"

#include "core/common/logging.h"

#include <QMutexLocker>
#include <QUdpSocket>

CDatagramReader::CDatagramReader(int nMaxDatagramSize, QObject *parent)
    : QObject(parent), m_nMaxDatagramSize(nMaxDatagramSize), m_pSocket(new QUdpSocket)
{
    m_thread.setObjectName(QStringLiteral("datagram reader"));
    m_pSocket->moveToThread(&m_thread);
    // The lambda's context is the socket: it runs in the reader's thread.
    connect(m_pSocket, &QUdpSocket::readyRead, m_pSocket, [this] { Drain(); });
    m_thread.start();
}

CDatagramReader::~CDatagramReader()
{
    QUdpSocket *pSocket = m_pSocket;
    // The socket is deleted in its own thread, and that finishes before the thread is told to
    // quit.
    RunInReader([pSocket] { delete pSocket; });
    m_thread.quit();
    m_thread.wait();
}

template <typename Fn> void CDatagramReader::RunInReader(Fn fn)
{
    // A blocking queued call waits for the lambda to finish, so captured locals stay valid;
    // calling it from the reader's own thread would deadlock.
    QMetaObject::invokeMethod(m_pSocket, fn, Qt::BlockingQueuedConnection);
}

bool CDatagramReader::Bind(quint16 nPort, int nReceiveBufferBytes, QString *pError)
{
    {
        // Cleared before binding, so nothing from an earlier binding can be taken after it.
        QMutexLocker lock(&m_mutex);
        m_queue.clear();
        m_bOwnerNotified = false;
    }
    bool bBound = false;
    QString strError;
    int nGranted = -1;
    RunInReader([&] {
        // Any previous binding is dropped first, since bind fails on a socket that is already
        // bound.
        m_pSocket->abort();
        bBound = m_pSocket->bind(QHostAddress::Any, nPort,
                                 QAbstractSocket::ShareAddress | QAbstractSocket::ReuseAddressHint);
        if (!bBound) {
            strError = m_pSocket->errorString();
            m_pSocket->abort();
            return;
        }
        m_pSocket->setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, nReceiveBufferBytes);
        // The size is read back because the system may grant less than asked; an invalid answer
        // becomes -1.
        const QVariant size = m_pSocket->socketOption(QAbstractSocket::ReceiveBufferSizeSocketOption);
        nGranted = size.isValid() ? size.toInt() : -1;
    });
    m_bBound = bBound;
    m_nBufferGranted = nGranted;
    if (pError)
        *pError = strError;
    return bBound;
}

void CDatagramReader::Close()
{
    RunInReader([this] {
        // Close drains first, so datagrams already received stay in the queue for Take.
        Drain();
        m_pSocket->abort();
    });
    m_bBound = false;
}

void CDatagramReader::Abort()
{
    RunInReader([this] { m_pSocket->abort(); });
    m_bBound = false;
    QMutexLocker lock(&m_mutex);
    m_queue.clear();
    m_bOwnerNotified = false;
}

void CDatagramReader::Drain()
{
    if (m_pSocket->state() != QAbstractSocket::BoundState)
        return;
    QList<Datagram> read;
    // One buffer of the maximum size is reused; the excess of a longer datagram is lost by
    // readDatagram, and only the bytes read are copied.
    QByteArray buffer(m_nMaxDatagramSize, Qt::Uninitialized);
    while (m_pSocket->hasPendingDatagrams()) {
        QHostAddress sender;
        const qint64 size = m_pSocket->readDatagram(buffer.data(), buffer.size(), &sender);
        if (size < 0)
            break;
        read.append({QByteArray(buffer.constData(), int(size)), sender});
    }
    if (read.isEmpty())
        return;
    bool bNotify = false;
    {
        QMutexLocker lock(&m_mutex);
        m_queue.append(read);
        // Only the first batch after an empty or answered queue posts a notice; later batches just
        // append.
        bNotify = !m_bOwnerNotified;
        m_bOwnerNotified = true;
    }
    if (bNotify)
        QMetaObject::invokeMethod(this, &CDatagramReader::OnReadyRead, Qt::QueuedConnection);
}

QList<CDatagramReader::Datagram> CDatagramReader::Take(int nMax)
{
    QMutexLocker lock(&m_mutex);
    QList<Datagram> taken;
    // With 5 queued and nMax 3, three are taken and two stay. The notice flag stays set, so no new
    // signal comes and the owner must call Take again.
    if (nMax >= m_queue.size()) {
        taken.swap(m_queue);
    } else {
        taken = m_queue.mid(0, nMax);
        m_queue.erase(m_queue.begin(), m_queue.begin() + nMax);
    }
    if (m_queue.isEmpty())
        m_bOwnerNotified = false;
    return taken;
}

bool CDatagramReader::HasPending() const
{
    QMutexLocker lock(&m_mutex);
    return !m_queue.isEmpty();
}
