#include "core/comm/telnetcomm.h"

#include "core/common/logging.h"
#include "core/common/timing.h"

#include <QElapsedTimer>
#include <QHostAddress>
#include <QTcpSocket>

CTelnetComm::CTelnetComm(const QString &strPrefix, const QString &strDevIndex, const QString &strHost,
                         quint16 nPort, QObject *parent)
    : CBaseComm(strPrefix, strDevIndex, parent), m_pSocket(new QTcpSocket(this)), m_strHost(strHost),
      m_nPort(nPort)
{
    m_pSocket->setReadBufferSize(kReadBufferSize);
    connect(m_pSocket, &QTcpSocket::connected, this, &CTelnetComm::slotOnConnected);
    connect(m_pSocket, &QTcpSocket::readyRead, this, &CTelnetComm::slotOnReadData);
    connect(m_pSocket, &QTcpSocket::disconnected, this, &CTelnetComm::slotOnDisconnected);
    connect(m_pSocket, &QTcpSocket::errorOccurred, this, &CTelnetComm::slotOnError);
}

CTelnetComm::~CTelnetComm()
{
    // Nothing may reach the owner from a channel that is going away.
    blockSignals(true);
    m_pSocket->disconnect(this);
    AbortConnect();
    CBaseComm::ResetState();
    m_checker.stop();
}

void CTelnetComm::SetHost(const QString &strHost)
{
    if (m_strHost != strHost)
        m_strHost = strHost;
}

void CTelnetComm::SetPort(quint16 nPort)
{
    if (m_nPort != nPort)
        m_nPort = nPort;
}

bool CTelnetComm::Connect()
{
    if (IsConnected() || IsConnecting())
        return false;
    const QHostAddress address(m_strHost);
    if (address.isNull())
        return false;
    CBaseComm::ResetState();
    if (m_pSocket->state() != QAbstractSocket::UnconnectedState)
        m_pSocket->abort(); // a close still under way
    ArmLossReport();
    m_pSocket->connectToHost(address, m_nPort, QIODevice::ReadWrite);
    return IsConnecting();
}

bool CTelnetComm::ResetState()
{
    AbortConnect();
    return CBaseComm::ResetState();
}

bool CTelnetComm::IsConnecting() const
{
    const QAbstractSocket::SocketState state = m_pSocket->state();
    return state == QAbstractSocket::HostLookupState || state == QAbstractSocket::ConnectingState;
}

void CTelnetComm::AbortConnect()
{
    if (!m_pSocket)
        return;
    qCDebug(lcComm) << "CTelnetComm::AbortConnect";
    const bool bWasAborting = m_bAborting;
    m_bAborting = true;
    m_pSocket->abort();
    m_bAborting = bWasAborting;
}

bool CTelnetComm::IsConnected() const
{
    return m_pSocket->state() == QAbstractSocket::ConnectedState;
}

bool CTelnetComm::WaitForConnected(int ms)
{
    m_pSocket->waitForConnected(ms);
    return true;
}

bool CTelnetComm::WriteData(const QByteArray &data, bool bAppendCRLF)
{
    // Only a connected socket takes bytes: a write to one still connecting would hold the
    // caller until the connection stands or the wait runs out.
    if (!m_pSocket->isValid() || m_pSocket->state() != QAbstractSocket::ConnectedState)
        return false;
    QByteArray bytes = data;
    if (bAppendCRLF)
        bytes += "\r\n";
    if (bytes.isEmpty())
        return true;

    m_bWriting = true;
    m_bWriteErrored = false;
    bool ok = m_pSocket->write(bytes) == bytes.size();
    // A command line fits the system's send buffer: handed over at once, nothing to wait for
    // (a wait would cost a poll per line, thousands per online check).
    if (ok)
        m_pSocket->flush();
    QElapsedTimer waited;
    waited.start();
    const int nWaitMs = Timing::instance().writeWaitMs;
    while (ok && m_pSocket->bytesToWrite() > 0) {
        const qint64 nLeft = nWaitMs - waited.elapsed();
        ok = nLeft > 0 && m_pSocket->waitForBytesWritten(int(nLeft));
    }
    ok = ok && !m_bWriteErrored && m_pSocket->state() == QAbstractSocket::ConnectedState;
    m_bWriting = false;

    if (m_bReadPending || m_pSocket->bytesAvailable() > 0) {
        m_bReadPending = false;
        QMetaObject::invokeMethod(this, &CTelnetComm::slotOnReadData, Qt::QueuedConnection);
    }
    return ok;
}

void CTelnetComm::slotOnReadData()
{
    if (m_bWriting) {
        m_bReadPending = true;
        return;
    }
    if (m_pSocket->bytesAvailable() > 0)
        OnReceiveData(m_pSocket->readAll());
}

void CTelnetComm::slotOnConnected()
{
    qCDebug(lcComm).noquote() << "Connect succeed: " + m_pSocket->peerAddress().toString() + ':' +
                                     QString::number(m_pSocket->peerPort());
    // The unit opens the dialogue; one that stays silent is timed out like an unanswered
    // command instead of holding the queue for ever.
    BeginSession();
    StartTimeOutChecker(Timing::instance().responseTimeoutMs);
    emit OnConnected();
}

void CTelnetComm::slotOnDisconnected()
{
    qCDebug(lcComm).noquote() << "Disconnected: " + m_pSocket->peerAddress().toString() + ':' +
                                     QString::number(m_pSocket->peerPort());
    const bool bOwnAbort = m_bAborting;
    // A line in flight is lost with the connection: its sender hears of it like of the
    // lines still queued, not by silence.
    const bool bPending = !m_sendQueue.isEmpty() || IsAwaitingAnswer();
    ResetState();
    emit OnDisconnected();
    if (!bOwnAbort && bPending && !m_bLossReported) {
        m_bLossReported = true;
        emit OnSendQueueReturn(E_CR_FAILED);
    }
}

void CTelnetComm::slotOnError(QAbstractSocket::SocketError err)
{
    if (m_bWriting) {
        // The write in progress fails and reports it.
        m_bWriteErrored = true;
        return;
    }
    const bool bOwnAbort = m_bAborting;
    const bool bPending = !m_sendQueue.isEmpty() || IsAwaitingAnswer();
    ResetState();
    qCDebug(lcComm) << "CTelnetComm::slotOnError" << err << "SendQueueCount = " << m_sendQueue.size();
    if (!bOwnAbort && bPending && !m_bLossReported) {
        m_bLossReported = true;
        emit OnSendQueueReturn(E_CR_FAILED);
    }
}
