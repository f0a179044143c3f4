#include "core/firmware/streamedhttpreply.h"

#include "core/common/logging.h"

#include <QMetaObject>
#include <QNetworkProxy>
#include <QSocketNotifier>
#include <QTcpSocket>
#include <QUrl>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {
// The body is read from its device a piece at a time into one buffer and written from there;
// a wake-up writes at most kRoundsPerWake pieces, so the uploads of one thread take turns.
constexpr qint64 kChunk = 256 * 1024;
constexpr int kRoundsPerWake = 4;
constexpr int kMaxResponseHead = 64 * 1024;        // status line, headers, a chunk's size line
constexpr int kMaxResponseBody = 16 * 1024 * 1024; // a unit's answer is a few bytes
constexpr int kProgressIntervalMs = 100;
constexpr quint16 kHttpPort = 80;

// The error Qt's HTTP layer gives for an HTTP error status.
QNetworkReply::NetworkError ErrorOfStatus(int nStatus)
{
    switch (nStatus) {
    case 400:
    case 418:
        return QNetworkReply::ProtocolInvalidOperationError;
    case 401:
        return QNetworkReply::AuthenticationRequiredError;
    case 403:
        return QNetworkReply::ContentAccessDenied;
    case 404:
        return QNetworkReply::ContentNotFoundError;
    case 405:
        return QNetworkReply::ContentOperationNotPermittedError;
    case 407:
        return QNetworkReply::ProxyAuthenticationRequiredError;
    case 409:
        return QNetworkReply::ContentConflictError;
    case 410:
        return QNetworkReply::ContentGoneError;
    case 500:
        return QNetworkReply::InternalServerError;
    case 501:
        return QNetworkReply::OperationNotImplementedError;
    case 503:
        return QNetworkReply::ServiceUnavailableError;
    default:
        return nStatus > 500 ? QNetworkReply::UnknownServerError : QNetworkReply::UnknownContentError;
    }
}

bool IsRequestHeaderOfOurs(const QByteArray &name)
{
    const QByteArray lower = name.toLower();
    return lower == "host" || lower == "content-length" || lower == "connection" ||
           lower == "transfer-encoding" || lower == "content-type";
}
} // namespace

StreamedHttpReply::StreamedHttpReply(const QNetworkRequest &request, QIODevice *pBody, qint64 nBodySize,
                                     QObject *parent)
    : QNetworkReply(parent), m_pBody(pBody), m_nBodySize(qMax<qint64>(0, nBodySize))
{
    setRequest(request);
    setUrl(request.url());
    setOperation(QNetworkAccessManager::PostOperation);
    open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    // The caller connects its signals after the manager returns this reply: nothing may
    // happen before the event loop runs again.
    QMetaObject::invokeMethod(this, &StreamedHttpReply::Start, Qt::QueuedConnection);
}

StreamedHttpReply::~StreamedHttpReply()
{
    // Deleted while running (its manager went): the socket and notifier go with it, now.
    if (m_pSocket)
        disconnect(m_pSocket, nullptr, this, nullptr);
    delete m_pWriteNotifier;
    if (m_nWriteDescriptor >= 0)
        ::close(m_nWriteDescriptor);
    delete m_pSocket;
}

QByteArray StreamedHttpReply::RequestHead(const QNetworkRequest &request, qint64 nBodySize)
{
    const QUrl url = request.url();
    QByteArray target = url.toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority | QUrl::RemoveFragment);
    if (target.isEmpty())
        target = "/";
    QByteArray host = url.host(QUrl::FullyEncoded).toLatin1();
    if (host.contains(':'))
        host = '[' + host + ']';
    if (url.port() != -1 && url.port() != kHttpPort)
        host += ':' + QByteArray::number(url.port());
    QByteArray contentType = request.rawHeader("Content-Type");
    if (contentType.isEmpty())
        contentType = "application/x-www-form-urlencoded"; // what an unlabelled form is taken for
    QByteArray head = "POST " + target + " HTTP/1.1\r\nHost: " + host + "\r\nContent-Type: " + contentType +
                      "\r\nContent-Length: " + QByteArray::number(nBodySize) + "\r\nConnection: close\r\n";
    const QList<QByteArray> names = request.rawHeaderList();
    for (const QByteArray &name : names) {
        if (!IsRequestHeaderOfOurs(name))
            head += name + ": " + request.rawHeader(name) + "\r\n";
    }
    return head + "\r\n";
}

void StreamedHttpReply::Start()
{
    if (m_stage != Stage::Waiting)
        return; // aborted first
    m_stage = Stage::Connecting;
    m_pSocket = new QTcpSocket(this);
    m_pSocket->setProxy(QNetworkProxy::NoProxy);
    connect(m_pSocket, &QTcpSocket::connected, this, &StreamedHttpReply::OnConnected);
    connect(m_pSocket, &QTcpSocket::readyRead, this, &StreamedHttpReply::OnReadyRead);
    connect(m_pSocket, &QTcpSocket::errorOccurred, this, &StreamedHttpReply::OnSocketError);
    connect(m_pSocket, &QTcpSocket::disconnected, this, &StreamedHttpReply::OnClosed);
    const QUrl target = url();
    m_pSocket->connectToHost(target.host(), quint16(target.port(kHttpPort)));
}

void StreamedHttpReply::OnConnected()
{
    if (m_stage != Stage::Connecting)
        return;
    m_stage = Stage::Sending;
    m_out = RequestHead(request(), m_nBodySize);
    m_nHeadSize = m_out.size();
    m_progressClock.start();
    // A descriptor of its own for the same connection: the socket keeps a write notifier on
    // its descriptor, and an event loop takes one notifier per descriptor and kind.
    m_nWriteDescriptor = ::fcntl(int(m_pSocket->socketDescriptor()), F_DUPFD_CLOEXEC, 0);
    if (m_nWriteDescriptor < 0) {
        Fail(UnknownNetworkError, QString::fromLocal8Bit(strerror(errno)));
        return;
    }
    m_pWriteNotifier = new QSocketNotifier(m_nWriteDescriptor, QSocketNotifier::Write, this);
    connect(m_pWriteNotifier, &QSocketNotifier::activated, this, &StreamedHttpReply::OnWritable);
    OnWritable();
}

// The next piece of the body into the output buffer; false when the body is all out (or
// cannot be read, which ends the request).
bool StreamedHttpReply::NextChunk()
{
    const qint64 nLeft = m_nBodySize - (m_nWritten - m_nHeadSize);
    if (nLeft <= 0)
        return false;
    if (!m_pBody) {
        Fail(UnknownNetworkError, tr("The request body went away"));
        return false;
    }
    m_out.resize(int(qMin(kChunk, nLeft)));
    const qint64 nRead = m_pBody->read(m_out.data(), m_out.size());
    if (nRead <= 0) {
        Fail(UnknownNetworkError, tr("The request body could not be read"));
        return false;
    }
    m_out.resize(int(nRead));
    m_nOutPos = 0;
    return true;
}

// The request goes out with send() on a copy of the socket's descriptor, the socket itself only
// connects and receives. A unit that answers early and closes resets the connection under
// the body still going out; a failed write inside the socket would make it close at once and
// drop the answer waiting to be read. Here the write fails alone, and the answer is read and
// the close seen by the socket as usual.
void StreamedHttpReply::OnWritable()
{
    if (m_stage != Stage::Sending)
        return;
    bool bBlocked = false;
    for (int nRound = 0; nRound < kRoundsPerWake && !bBlocked; ++nRound) {
        if (m_nOutPos == m_out.size() && !NextChunk()) {
            if (m_stage == Stage::Sending) {
                m_stage = Stage::Sent; // the response decides the rest
                m_pWriteNotifier->setEnabled(false);
            }
            break;
        }
        const ssize_t nSent = ::send(m_nWriteDescriptor, m_out.constData() + m_nOutPos,
                                     size_t(m_out.size() - m_nOutPos), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (nSent < 0) {
            if (errno == EINTR)
                continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK)
                break;
            const int nError = errno;
            m_stage = Stage::Sent; // nothing more goes out; what the unit said is read on
            m_pWriteNotifier->setEnabled(false);
            if (nError != EPIPE && nError != ECONNRESET)
                Fail(UnknownNetworkError, QString::fromLocal8Bit(strerror(nError)));
            return;
        }
        bBlocked = nSent < m_out.size() - m_nOutPos;
        m_nOutPos += int(nSent);
        m_nWritten += nSent;
    }
    ReportProgress();
}

// At most every kProgressIntervalMs, and always the first report and the whole body.
void StreamedHttpReply::ReportProgress()
{
    if (m_stage == Stage::Finished)
        return;
    const qint64 nSent = qBound<qint64>(0, m_nWritten - m_nHeadSize, m_nBodySize);
    if (nSent == m_nReported)
        return;
    if (m_nReported >= 0 && nSent < m_nBodySize && m_progressClock.elapsed() < kProgressIntervalMs)
        return;
    m_nReported = nSent;
    m_progressClock.restart();
    emit uploadProgress(nSent, m_nBodySize);
}

void StreamedHttpReply::OnReadyRead()
{
    if (m_stage == Stage::Finished || !m_pSocket)
        return;
    m_in += m_pSocket->readAll();
    Parse();
}

void StreamedHttpReply::OnSocketError()
{
    if (m_stage == Stage::Finished || !m_pSocket)
        return;
    const QAbstractSocket::SocketError error = m_pSocket->error();
    if (error == QAbstractSocket::RemoteHostClosedError) {
        OnClosed();
        return;
    }
    const QString strText = m_pSocket->errorString();
    switch (error) {
    case QAbstractSocket::ConnectionRefusedError:
        Fail(ConnectionRefusedError, strText);
        break;
    case QAbstractSocket::HostNotFoundError:
        Fail(HostNotFoundError, strText);
        break;
    case QAbstractSocket::SocketTimeoutError:
        Fail(TimeoutError, strText);
        break;
    default:
        Fail(UnknownNetworkError, strText);
        break;
    }
}

void StreamedHttpReply::OnClosed()
{
    if (m_stage == Stage::Finished || !m_pSocket)
        return;
    m_in += m_pSocket->readAll();
    Parse();
    if (m_stage == Stage::Finished)
        return;
    if (m_response == Response::UntilClose) {
        Complete();
        return;
    }
    Fail(RemoteHostClosedError, m_response == Response::StatusLine
                                    ? tr("Connection closed without a response")
                                    : tr("Connection closed before the response was complete"));
}

// Takes one line (LF, with or without CR) from the input; false while it is incomplete.
bool StreamedHttpReply::TakeLine(QByteArray *pLine)
{
    const int nEnd = m_in.indexOf('\n');
    if (nEnd < 0) {
        if (m_nHeadBytes + m_in.size() > kMaxResponseHead)
            Fail(ProtocolFailure, tr("Response head too large"));
        return false;
    }
    m_nHeadBytes += nEnd + 1;
    if (m_nHeadBytes > kMaxResponseHead) {
        Fail(ProtocolFailure, tr("Response head too large"));
        return false;
    }
    *pLine = m_in.left(nEnd);
    m_in.remove(0, nEnd + 1);
    if (pLine->endsWith('\r'))
        pLine->chop(1);
    return true;
}

bool StreamedHttpReply::ParseStatusLine(const QByteArray &line)
{
    // "HTTP/1.x" SP three digits [SP reason phrase]
    if (!line.startsWith("HTTP/1.") || line.size() < 12 || line.at(8) != ' ')
        return false;
    const QByteArray code = line.mid(9, 3);
    for (const char c : code) {
        if (c < '0' || c > '9')
            return false;
    }
    if (line.size() > 12 && line.at(12) != ' ')
        return false;
    m_nStatus = code.toInt();
    m_reason = line.mid(13).trimmed();
    return m_nStatus >= 100;
}

void StreamedHttpReply::Parse()
{
    QByteArray line;
    while (m_stage != Stage::Finished) {
        switch (m_response) {
        case Response::StatusLine:
            if (!TakeLine(&line))
                return;
            if (!ParseStatusLine(line)) {
                Fail(ProtocolFailure, tr("Invalid HTTP response"));
                return;
            }
            m_headers.clear();
            m_response = Response::Headers;
            break;
        case Response::Headers:
            if (!TakeLine(&line))
                return;
            if (line.isEmpty()) {
                HeadersDone();
            } else if ((line.at(0) == ' ' || line.at(0) == '\t') && !m_headers.isEmpty()) {
                m_headers.last().second += ' ' + line.trimmed(); // a folded line
            } else {
                const int nColon = line.indexOf(':');
                if (nColon <= 0) {
                    Fail(ProtocolFailure, tr("Invalid HTTP response header"));
                    return;
                }
                m_headers.append({line.left(nColon).trimmed(), line.mid(nColon + 1).trimmed()});
            }
            break;
        case Response::Body: {
            if (m_in.isEmpty())
                return;
            const qint64 nTake = qMin<qint64>(m_nLeft, m_in.size());
            AppendBody(nTake == m_in.size() ? m_in : m_in.left(int(nTake)));
            m_in.remove(0, int(nTake));
            m_nLeft -= nTake;
            if (m_nLeft == 0 && m_stage != Stage::Finished)
                Complete();
            break;
        }
        case Response::UntilClose:
            if (m_in.isEmpty())
                return;
            AppendBody(m_in);
            m_in.clear();
            break;
        case Response::ChunkSize: {
            m_nHeadBytes = 0; // each size line is bounded on its own
            if (!TakeLine(&line))
                return;
            const int nExt = line.indexOf(';');
            bool bOk = false;
            const QByteArray digits = (nExt < 0 ? line : line.left(nExt)).trimmed();
            m_nLeft = digits.size() <= 15 ? digits.toLongLong(&bOk, 16) : 0;
            if (!bOk || m_nLeft < 0) {
                Fail(ProtocolFailure, tr("Invalid chunk size"));
                return;
            }
            m_response = m_nLeft == 0 ? Response::Trailer : Response::ChunkData;
            break;
        }
        case Response::ChunkData: {
            if (m_in.isEmpty())
                return;
            const qint64 nTake = qMin<qint64>(m_nLeft, m_in.size());
            AppendBody(nTake == m_in.size() ? m_in : m_in.left(int(nTake)));
            m_in.remove(0, int(nTake));
            m_nLeft -= nTake;
            if (m_nLeft == 0)
                m_response = Response::ChunkEnd;
            break;
        }
        case Response::ChunkEnd:
            m_nHeadBytes = 0;
            if (!TakeLine(&line))
                return;
            if (!line.isEmpty()) {
                Fail(ProtocolFailure, tr("Invalid chunk end"));
                return;
            }
            m_response = Response::ChunkSize;
            break;
        case Response::Trailer:
            if (!TakeLine(&line))
                return;
            if (line.isEmpty())
                Complete();
            break;
        case Response::Complete:
            return;
        }
    }
}

void StreamedHttpReply::HeadersDone()
{
    if (m_nStatus < 200 && m_nStatus != 101) {
        m_response = Response::StatusLine; // an interim answer ("100 Continue"): the real one follows
        return;
    }
    bool bChunked = false;
    bool bHasLength = false;
    QList<QPair<QByteArray, QByteArray>> merged;
    for (const auto &header : qAsConst(m_headers)) {
        const QByteArray lower = header.first.toLower();
        if (lower == "transfer-encoding" && header.second.toLower().contains("chunked"))
            bChunked = true;
        if (lower == "content-length") {
            bool bOk = false;
            m_nTotal = header.second.toLongLong(&bOk);
            if (!bOk || m_nTotal < 0) {
                Fail(ProtocolFailure, tr("Invalid Content-Length"));
                return;
            }
            bHasLength = true;
        }
        auto it = std::find_if(merged.begin(), merged.end(),
                               [&](const auto &m) { return m.first.toLower() == lower; });
        if (it == merged.end())
            merged.append(header);
        else
            it->second += (lower == "set-cookie" ? "\n" : ", ") + header.second;
    }
    // A whole, well-formed head: from here on the reply carries its status.
    setAttribute(QNetworkRequest::HttpStatusCodeAttribute, m_nStatus);
    setAttribute(QNetworkRequest::HttpReasonPhraseAttribute, QString::fromLatin1(m_reason));
    for (const auto &header : qAsConst(merged))
        setRawHeader(header.first, header.second);
    emit metaDataChanged();
    if (m_nStatus == 204 || m_nStatus == 304 || m_nStatus == 101 ||
        (bHasLength && m_nTotal == 0 && !bChunked)) {
        Complete();
    } else if (bChunked) {
        m_nTotal = -1;
        m_response = Response::ChunkSize;
    } else if (bHasLength) {
        m_nLeft = m_nTotal;
        m_response = Response::Body;
    } else {
        m_response = Response::UntilClose;
    }
}

void StreamedHttpReply::AppendBody(const QByteArray &data)
{
    if (m_buffer.size() - m_nReadPos + data.size() > kMaxResponseBody) {
        Fail(ProtocolFailure, tr("Response body too large"));
        return;
    }
    if (m_nReadPos > 0 && m_nReadPos == m_buffer.size()) {
        m_buffer.clear();
        m_nReadPos = 0;
    }
    m_buffer += data;
    m_nReceived += data.size();
    emit downloadProgress(m_nReceived, m_nTotal);
    emit readyRead();
}

void StreamedHttpReply::Complete()
{
    m_response = Response::Complete;
    if (m_nStatus >= 400) {
        Finish(ErrorOfStatus(m_nStatus), tr("Error transferring %1 - server replied: %2")
                                             .arg(url().toString(), QString::fromLatin1(m_reason)));
    } else {
        Finish(NoError, QString());
    }
}

void StreamedHttpReply::Fail(NetworkError code, const QString &strText)
{
    qCDebug(lcFirmware) << "HTTP" << url().host() << code << strText;
    Finish(code, strText);
}

void StreamedHttpReply::Finish(NetworkError code, const QString &strText)
{
    if (m_stage == Stage::Finished)
        return;
    m_stage = Stage::Finished;
    ReleaseSocket();
    if (code != NoError)
        setError(code, strText);
    setFinished(true);
    if (code != NoError)
        emit errorOccurred(code);
    emit readChannelFinished();
    emit finished(); // the manager passes it on as its finished(QNetworkReply *)
}

void StreamedHttpReply::ReleaseSocket()
{
    if (!m_pSocket)
        return;
    // Possibly inside one of the socket's own signals: it goes later, closed now.
    if (m_pWriteNotifier) {
        m_pWriteNotifier->setEnabled(false); // before the descriptor closes
        m_pWriteNotifier->deleteLater();
        m_pWriteNotifier = nullptr;
    }
    if (m_nWriteDescriptor >= 0) {
        ::close(m_nWriteDescriptor);
        m_nWriteDescriptor = -1;
    }
    QTcpSocket *pSocket = m_pSocket;
    m_pSocket = nullptr;
    disconnect(pSocket, nullptr, this, nullptr);
    pSocket->abort();
    pSocket->setParent(nullptr);
    pSocket->deleteLater();
}

void StreamedHttpReply::abort()
{
    if (m_stage == Stage::Finished)
        return;
    QNetworkReply::close(); // as Qt's own: closed first, then the error and finished()
    Finish(OperationCanceledError, tr("Operation canceled"));
}

qint64 StreamedHttpReply::bytesAvailable() const
{
    return m_buffer.size() - m_nReadPos + QNetworkReply::bytesAvailable();
}

qint64 StreamedHttpReply::readData(char *data, qint64 maxSize)
{
    const qint64 nAvailable = m_buffer.size() - m_nReadPos;
    if (nAvailable <= 0)
        return m_stage == Stage::Finished ? -1 : 0;
    const qint64 nTake = qMin(maxSize, nAvailable);
    std::memcpy(data, m_buffer.constData() + m_nReadPos, size_t(nTake));
    m_nReadPos += nTake;
    if (m_nReadPos == m_buffer.size()) {
        m_buffer.clear();
        m_nReadPos = 0;
    }
    return nTake;
}
