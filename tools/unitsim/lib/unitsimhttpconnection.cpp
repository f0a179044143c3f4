/*
 * Serves one HTTP request per socket for a simulated unit. onReadyRead collects the request header
 * up to the blank line, and parseHeader splits out the method, the target and the lower-cased
 * headers and checks the declared length. After that, consumeBody routes each chunk either to the
 * streaming multipart parser, for an upload, or into a capped form buffer. Once Content-Length
 * bytes have arrived, handle dispatches by method and path to the upload, action or page handler.
 * Every outcome ends in respond, which marks the request answered, writes a single response and
 * closes the connection; bytes that arrive later are drained and dropped.
 */
#include "unitsimhttpconnection.h"

#include "unitsim.h"

#include <QRegularExpression>
#include <QTcpSocket>
#include <QUrl>
#include <QUrlQuery>

namespace {
// The check runs after each chunk is appended, so the buffer can pass this size by up to one chunk
// before the 400 is sent.
constexpr int kMaxHeaderBytes = 16 * 1024;
// Checked against Content-Length in parseHeader, before any body byte is read.
constexpr qint64 kMaxBodyBytes = qint64(512) * 1024 * 1024; // larger uploads: 413
constexpr int kMaxPartHead = 8 * 1024;                      // delimiter line and part headers of an upload
// Body bytes past this limit are dropped without error. m_received still counts them, so handle
// runs once the full declared length has arrived.
constexpr int kMaxFormBody = 64 * 1024;                     // any other body is kept whole up to this
// Limits Qt's own buffer. While a connection is stalled, the kernel buffer fills and TCP flow
// control stops the client from sending more.
constexpr int kReadBuffer = 256 * 1024;                     // unread bytes beyond this stay in the kernel

// Any status not listed, such as a fault-configured code, gets the generic phrase "Status".
QByteArray reason(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 411:
        return "Length Required";
    case 413:
        return "Payload Too Large";
    case 500:
        return "Internal Server Error";
    case 503:
        return "Service Unavailable";
    default:
        return "Status";
    }
}
} // namespace

// The socket is the parent, so deleting the socket after it disconnects also deletes this object.
UnitSimHttpConnection::UnitSimHttpConnection(QTcpSocket *socket, UnitSim *unit)
    : QObject(socket), m_socket(socket), m_unit(unit)
{
    socket->setReadBufferSize(kReadBuffer);
    connect(socket, &QTcpSocket::readyRead, this, &UnitSimHttpConnection::onReadyRead);
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
}

void UnitSimHttpConnection::onReadyRead()
{
    // After the response, later data is read and thrown away so it does not build up unread.
    if (m_answered) {
        m_socket->readAll();
        return;
    }
    // Returns before readAll, so the bytes stay in the socket until resumeReading raises readyRead
    // again.
    if (stalled())
        return; // the fault: what arrives stays unread, the sender's window closes
    const QByteArray data = m_socket->readAll();
    if (!m_headerDone) {
        m_header += data;
        // Searches the whole accumulated buffer, so a CR LF CR LF split across two chunks is still
        // found.
        const int end = m_header.indexOf("\r\n\r\n");
        if (end < 0) {
            if (m_header.size() > kMaxHeaderBytes)
                respond(400, "header too large");
            return;
        }
        // Bytes past the blank line already belong to the body. The terminator is cut off the
        // header text.
        const QByteArray rest = m_header.mid(end + 4);
        m_header.truncate(end);
        m_headerDone = true;
        // On failure parseHeader has already sent its error response.
        if (!parseHeader())
            return;
        consumeBody(rest);
    } else {
        consumeBody(data);
    }
    // With no body, such as a plain GET whose length defaults to 0, the request is handled in the
    // same call that completed the header.
    if (m_headerDone && !m_answered && m_received >= m_length)
        handle();
}

bool UnitSimHttpConnection::parseHeader()
{
    // Splitting on LF and trimming each line drops the CR. When a header name repeats, insert
    // keeps only the last value.
    const QList<QByteArray> lines = m_header.split('\n');
    const QList<QByteArray> request = lines.value(0).trimmed().split(' ');
    m_method = request.value(0);
    m_target = request.value(1);
    for (int i = 1; i < lines.size(); ++i) {
        const QByteArray l = lines[i].trimmed();
        const int colon = l.indexOf(':');
        if (colon > 0)
            m_headers.insert(l.left(colon).trimmed().toLower(), l.mid(colon + 1).trimmed());
    }
    // Recorded before validation, so requests that are then rejected with 400, 411 or 413 still
    // show up.
    m_unit->recordHttpRequest(QString::fromLatin1(m_method + ' ' + m_target));
    bool ok = true;
    // A missing header counts as 0. Non-numeric text fails toLongLong and gets a 400.
    m_length = m_headers.value("content-length", "0").toLongLong(&ok);
    if (!ok || m_length < 0) {
        respond(400, "bad length");
        return false;
    }
    // Only POST must declare a length; other methods fall back to the default of 0.
    if (m_method == "POST" && !m_headers.contains("content-length")) {
        respond(411, "length required");
        return false;
    }
    if (m_length > kMaxBodyBytes) {
        respond(413, "too large");
        return false;
    }
    // Example: boundary="abc" gives the delimiter "--abc" and the closing "\r\n--abc--\r\n".
    // Without a match the delimiter stays empty, the body goes to the form buffer, and
    // handleUpload answers 400.
    if (isUpload()) {
        static const QRegularExpression boundaryRe(QStringLiteral("boundary=\"?([^\";]+)\"?"));
        const QRegularExpressionMatch bm =
            boundaryRe.match(QString::fromLatin1(m_headers.value("content-type")));
        if (bm.hasMatch()) {
            m_delimiter = "--" + bm.captured(1).toLatin1();
            m_closing = "\r\n" + m_delimiter + "--\r\n";
        }
    }
    return true;
}

bool UnitSimHttpConnection::isUpload() const
{
    // QUrl::path ignores any query string, so "/upload/upgradesoftware?x=1" still counts as an
    // upload.
    return m_method == "POST" &&
           QUrl(QString::fromLatin1(m_target)).path() == QLatin1String("/upload/upgradesoftware");
}

bool UnitSimHttpConnection::stalled() const
{
    // A negative threshold turns the fault off. Because chunks are read whole, m_received can pass
    // the threshold by up to one chunk before reading stops.
    const qint64 after = m_unit->faults().stallUploadAfterBytes;
    return after >= 0 && m_headerDone && isUpload() && m_received >= after;
}

void UnitSimHttpConnection::consumeBody(const QByteArray &data)
{
    // Counts every byte, including those later dropped by the form cap or after an upload error,
    // so the end of the request is still detected.
    m_received += data.size();
    if (isUpload() && !m_delimiter.isEmpty()) {
        consumeUpload(data);
        return;
    }
    if (m_body.size() < kMaxFormBody)
        m_body += data.left(kMaxFormBody - m_body.size());
}

// The body, as it arrives: "--" boundary CR LF, part headers, CR LF CR LF, the file's bytes,
// then CR LF "--" boundary "--" CR LF and nothing after it.
void UnitSimHttpConnection::consumeUpload(const QByteArray &data)
{
    // After the first error the rest of the upload is ignored, but the error is only reported once
    // the whole body has arrived.
    if (!m_uploadError.isEmpty())
        return;
    m_pending += data;
    if (!m_partHeadersDone) {
        const int end = m_pending.indexOf("\r\n\r\n");
        if (end < 0) {
            if (m_pending.size() > kMaxPartHead)
                m_uploadError = QStringLiteral("part headers too long");
            return;
        }
        // m_head keeps the delimiter line, the part headers and their blank line. Any remainder in
        // m_pending is already file data.
        m_head = m_pending.left(end + 4);
        m_pending.remove(0, end + 4);
        m_partHeadersDone = true;
        if (!m_head.startsWith(m_delimiter + "\r\n")) {
            m_uploadError = QStringLiteral("body does not start with the delimiter line");
            return;
        }
    }
    // Everything but the last bytes that could still be the closing delimiter is file data.
    const int sure = m_pending.size() - m_closing.size();
    // Example: with an 11-byte closing "\r\n--abc--\r\n" and 100 pending bytes, 89 bytes count as
    // file data and 11 are held back. If fewer than 11 bytes are pending, none move.
    if (sure > 0) {
        // Without the digest option only the byte count is kept.
        if (m_unit->uploadDigest())
            m_md5.addData(m_pending.constData(), sure);
        m_fileBytes += sure;
        m_pending.remove(0, sure);
    }
}

void UnitSimHttpConnection::handle()
{
    // The target is parsed as a URL so the handlers match on the path alone; only the page handler
    // uses the query.
    const QUrl url(QString::fromLatin1(m_target));
    const QString path = url.path();
    if (m_method == "POST" && path == QLatin1String("/upload/upgradesoftware"))
        handleUpload();
    else if (m_method == "POST" && path == QLatin1String("/action"))
        handleAction();
    else if (m_method == "GET" && path == QLatin1String("/"))
        handlePage(QUrlQuery(url));
    else
        respond(404, "not found");
}

void UnitSimHttpConnection::handleUpload()
{
    // The fault status wins over every other check, so a refused upload gets that status even when
    // its body is malformed.
    const UnitFaults f = m_unit->faults();
    if (f.httpUploadStatus != 200) {
        respond(f.httpUploadStatus, "upload refused");
        return;
    }
    const QByteArray contentType = m_headers.value("content-type");
    if (!contentType.startsWith("multipart/form-data") || m_delimiter.isEmpty()) {
        respond(400, "not a multipart form");
        return;
    }
    // m_partHeadersDone stays false when the body ended before the part's blank line.
    if (!m_uploadError.isEmpty() || !m_partHeadersDone) {
        m_unit->recordError(
            QStringLiteral("upload: %1")
                .arg(m_uploadError.isEmpty() ? QStringLiteral("no part headers") : m_uploadError));
        respond(400, "malformed multipart body");
        return;
    }
    UnitSimUpload upload;
    upload.contentType = contentType;
    upload.boundary = m_delimiter.mid(2);
    // Skips the delimiter line and cuts the last 4 bytes of m_head less 2, so one CR LF stays.
    // Example: with "--abc" and 40 header bytes, m_head is 51 bytes and the slice is 42 bytes from
    // offset 7.
    upload.partHeaders = m_head.mid(m_delimiter.size() + 2, m_head.size() - m_delimiter.size() - 4);
    upload.size = m_fileBytes;
    // True only when the held-back tail is exactly the closing delimiter, meaning nothing followed
    // it.
    upload.complete = m_pending == m_closing;
    if (m_unit->uploadDigest())
        upload.md5 = m_md5.result().toHex();
    // Requires name before filename, both quoted. Without a match both captures are empty strings.
    static const QRegularExpression dispRe(
        QStringLiteral("content-disposition:\\s*form-data;\\s*name=\"([^\"]*)\";\\s*filename=\"([^\"]*)\""),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch dm = dispRe.match(QString::fromUtf8(upload.partHeaders));
    upload.field = dm.captured(1);
    upload.fileName = dm.captured(2);
    // Recorded before the remaining checks, so incomplete or unnamed uploads are still visible.
    m_unit->recordUpload(upload);
    if (!upload.complete) {
        m_unit->recordError(QStringLiteral("upload: body does not end with the closing delimiter"));
        respond(400, "multipart body without closing delimiter");
        return;
    }
    if (!dm.hasMatch()) {
        respond(400, "part without name and file name");
        return;
    }
    if (!m_unit->acceptFirmware(upload.field, upload.fileName, upload.size)) {
        respond(400, "unknown firmware field");
        return;
    }
    respond(200, "upload ok");
}

// As with uploads, the configured install fault is answered before anything is recorded or parsed.
void UnitSimHttpConnection::handleAction()
{
    const UnitFaults f = m_unit->faults();
    if (f.httpInstallStatus != 200) {
        respond(f.httpInstallStatus, "install refused");
        return;
    }
    // The recorded body is the form buffer, so it holds at most 64 KiB.
    m_unit->recordAction({m_target, m_headers.value("content-type"), m_body});
    // The body is read as URL-encoded form data. Only cmdtype=systemconfig with cmdstr=update
    // starts an install, using cmdparameter.
    const QUrlQuery form(QString::fromLatin1(m_body));
    if (form.queryItemValue(QStringLiteral("cmdtype")) != QLatin1String("systemconfig") ||
        form.queryItemValue(QStringLiteral("cmdstr")) != QLatin1String("update")) {
        respond(400, "unknown action");
        return;
    }
    if (!m_unit->startInstall(form.queryItemValue(QStringLiteral("cmdparameter")))) {
        respond(400, "nothing to install");
        return;
    }
    respond(200, "update started");
}

void UnitSimHttpConnection::handlePage(const QUrlQuery &query)
{
    const QString user = query.queryItemValue(QStringLiteral("username"));
    const QString pwd = query.queryItemValue(QStringLiteral("pwd"));
    // Credentials come from the query string. The user must match the unit's configured web user,
    // and the password must match the shared default.
    if (user == m_unit->spec().webUser && pwd == UnitSimDefaults::webPassword()) {
        respond(200, m_unit->webPage().toUtf8(), "text/html; charset=utf-8");
        return;
    }
    const QByteArray form = "<!DOCTYPE html>\n<html><body><form method=\"get\" action=\"/\">"
                            "<input name=\"username\"><input name=\"pwd\" type=\"password\">"
                            "<button>Login</button></form></body></html>\n";
    // A bare "/" gets the login form with 200. Wrong or partial credentials get the same form with
    // 401.
    respond(query.isEmpty() ? 200 : 401, form, "text/html; charset=utf-8");
}

void UnitSimHttpConnection::respond(int status, const QByteArray &body, const QByteArray &type)
{
    // Set first so that any later readyRead only drains the socket.
    m_answered = true;
    QByteArray out = "HTTP/1.1 " + QByteArray::number(status) + ' ' + reason(status) + "\r\n";
    out += "Content-Type: " + type + "\r\n";
    out += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    out += "Connection: close\r\n\r\n";
    out += body;
    m_socket->write(out);
    // Qt writes out the pending data before closing. The resulting disconnect deletes the socket
    // and this object.
    m_socket->disconnectFromHost();
}
