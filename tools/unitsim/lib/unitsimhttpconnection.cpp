#include "unitsimhttpconnection.h"

#include "unitsim.h"

#include <QRegularExpression>
#include <QTcpSocket>
#include <QUrl>
#include <QUrlQuery>

namespace {
constexpr int kMaxHeaderBytes = 16 * 1024;
constexpr qint64 kMaxBodyBytes = qint64(512) * 1024 * 1024; // larger uploads: 413
constexpr int kKeepHead = 8 * 1024; // the start of a multipart body: the part's headers
constexpr int kKeepTail = 512;      // its end: the closing delimiter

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

UnitSimHttpConnection::UnitSimHttpConnection(QTcpSocket *socket, UnitSim *unit)
    : QObject(socket), m_socket(socket), m_unit(unit)
{
    connect(socket, &QTcpSocket::readyRead, this, &UnitSimHttpConnection::onReadyRead);
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
}

void UnitSimHttpConnection::onReadyRead()
{
    if (m_answered) {
        m_socket->readAll();
        return;
    }
    const QByteArray data = m_socket->readAll();
    if (!m_headerDone) {
        m_header += data;
        const int end = m_header.indexOf("\r\n\r\n");
        if (end < 0) {
            if (m_header.size() > kMaxHeaderBytes)
                respond(400, "header too large");
            return;
        }
        const QByteArray rest = m_header.mid(end + 4);
        m_header.truncate(end);
        m_headerDone = true;
        if (!parseHeader())
            return;
        consumeBody(rest);
    } else {
        consumeBody(data);
    }
    if (m_headerDone && !m_answered && m_received >= m_length)
        handle();
}

bool UnitSimHttpConnection::parseHeader()
{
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
    m_unit->recordHttpRequest(QString::fromLatin1(m_method + ' ' + m_target));
    bool ok = true;
    m_length = m_headers.value("content-length", "0").toLongLong(&ok);
    if (!ok || m_length < 0) {
        respond(400, "bad length");
        return false;
    }
    if (m_method == "POST" && !m_headers.contains("content-length")) {
        respond(411, "length required");
        return false;
    }
    if (m_length > kMaxBodyBytes) {
        respond(413, "too large");
        return false;
    }
    return true;
}

void UnitSimHttpConnection::consumeBody(const QByteArray &data)
{
    m_received += data.size();
    if (m_head.size() < kKeepHead)
        m_head += data.left(kKeepHead - m_head.size());
    m_tail += data;
    if (m_tail.size() > kKeepTail)
        m_tail = m_tail.right(kKeepTail);
}

void UnitSimHttpConnection::handle()
{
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
    const UnitFaults f = m_unit->faults();
    if (f.httpUploadStatus != 200) {
        respond(f.httpUploadStatus, "upload refused");
        return;
    }
    static const QRegularExpression boundaryRe(QStringLiteral("boundary=\"?([^\";]+)\"?"));
    const QString contentType = QString::fromLatin1(m_headers.value("content-type"));
    const QRegularExpressionMatch bm = boundaryRe.match(contentType);
    if (!contentType.startsWith(QLatin1String("multipart/form-data")) || !bm.hasMatch()) {
        respond(400, "not a multipart form");
        return;
    }
    const QByteArray delimiter = "--" + bm.captured(1).toLatin1();
    // Body: delimiter CRLF, part headers, CRLF CRLF, data, CRLF delimiter "--" CRLF
    const int headersEnd = m_head.indexOf("\r\n\r\n");
    if (!m_head.startsWith(delimiter + "\r\n") || headersEnd < 0) {
        respond(400, "malformed multipart body");
        return;
    }
    const QByteArray closing = "\r\n" + delimiter + "--";
    const int closeAt = m_tail.lastIndexOf(closing);
    if (closeAt < 0) {
        respond(400, "multipart body without closing delimiter");
        return;
    }
    const qint64 closeOffset = m_received - m_tail.size() + closeAt;
    const qint64 dataSize = closeOffset - (headersEnd + 4);
    const QByteArray partHeaders = m_head.mid(delimiter.size() + 2, headersEnd - delimiter.size() - 2);
    static const QRegularExpression dispRe(
        QStringLiteral("content-disposition:\\s*form-data;\\s*name=\"([^\"]*)\";\\s*filename=\"([^\"]*)\""),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch dm = dispRe.match(QString::fromUtf8(partHeaders));
    if (!dm.hasMatch() || dataSize < 0) {
        respond(400, "part without name and file name");
        return;
    }
    if (!m_unit->acceptFirmware(dm.captured(1), dm.captured(2), dataSize)) {
        respond(400, "unknown firmware field");
        return;
    }
    respond(200, "upload ok");
}

void UnitSimHttpConnection::handleAction()
{
    const UnitFaults f = m_unit->faults();
    if (f.httpInstallStatus != 200) {
        respond(f.httpInstallStatus, "install refused");
        return;
    }
    const QUrlQuery form(QString::fromLatin1(m_head.left(int(m_received))));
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
    if (user == m_unit->spec().webUser && pwd == UnitSimDefaults::webPassword()) {
        respond(200, m_unit->webPage().toUtf8(), "text/html; charset=utf-8");
        return;
    }
    const QByteArray form = "<!DOCTYPE html>\n<html><body><form method=\"get\" action=\"/\">"
                            "<input name=\"username\"><input name=\"pwd\" type=\"password\">"
                            "<button>Login</button></form></body></html>\n";
    respond(query.isEmpty() ? 200 : 401, form, "text/html; charset=utf-8");
}

void UnitSimHttpConnection::respond(int status, const QByteArray &body, const QByteArray &type)
{
    m_answered = true;
    QByteArray out = "HTTP/1.1 " + QByteArray::number(status) + ' ' + reason(status) + "\r\n";
    out += "Content-Type: " + type + "\r\n";
    out += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    out += "Connection: close\r\n\r\n";
    out += body;
    m_socket->write(out);
    m_socket->disconnectFromHost();
}
