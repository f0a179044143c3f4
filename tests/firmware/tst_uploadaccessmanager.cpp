// The upload transport's own paths against a scripted web server in this process: how the
// response comes (by length, chunked, until the server closes), HTTP errors, a server that
// closes without answering or answers garbage, an answer before the whole body went out, a
// refused connection, abort() and a server that goes silent. The server records what it
// received, so every row also checks the request as it arrived.
#include "core/common/gfunction.h"
#include "core/common/timing.h"
#include "core/firmware/httpconnect.h"
#include "core/firmware/streamedhttpreply.h"
#include "core/firmware/uploadaccessmanager.h"

#include <QBuffer>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>

namespace {
const QByteArray kContentType = "multipart/form-data; boundary=---dskfhgWisvRpozgyzu0XKb6ZeB9ujSlWzk";
const QString kHost = QStringLiteral("127.0.0.1");

// Bytes that show any shift, drop or repeat.
QByteArray Pattern(int size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    // A xorshift generator with shifts 13, 17 and 5. Each value depends on every earlier step, so
    // a byte lost, doubled or moved makes the received body differ from that point on.
    quint32 x = 2463534242u;
    for (int i = 0; i < size; ++i) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        // Only the low 8 bits of each state are kept.
        bytes[i] = char(x);
    }
    return bytes;
}

// One connection at a time on port 80: it answers when told, in pieces of a few bytes, and
// keeps the request head and body as received.
class ScriptedWebServer : public QObject
{
public:
    // AfterHead answers as soon as the blank line ending the head has arrived, AfterBody once
    // Content-Length bytes of body are in, and Never not at all.
    enum When { AfterHead, AfterBody, Never };
    When when = AfterBody;
    QByteArray answer;
    // Closes the socket after the last piece of the answer; from the answer on, further body bytes
    // are dropped instead of kept.
    bool closeAfterAnswer = false;
    bool stopReadingAfterAnswer = false; // what arrives later stays unread: the window closes

    // head runs up to and including the CRLF of its last header line, without the blank line; body
    // is everything after the blank line.
    QByteArray head;
    QByteArray body;

    // Port 80 because UploadRequest's URL names no port; listen() returns false if the port cannot
    // be bound.
    bool listen() { return m_server.listen(QHostAddress(kHost), 80); }
    ScriptedWebServer()
    {
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            // Only the newest connection is kept; each test opens one.
            m_socket = m_server.nextPendingConnection();
            // With the read buffer capped at 64 KiB, a server that stops calling readAll leaves
            // the socket unable to take more, so the client's sends back up.
            m_socket->setReadBufferSize(64 * 1024);
            // Every piece leaves at once: a piece held back for an acknowledgement would be
            // dropped with the connection when the server closes with the body unread.
            m_socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
            connect(m_socket, &QTcpSocket::readyRead, this, [this] { OnReadyRead(); });
        });
    }

private:
    void OnReadyRead()
    {
        // Leaving the data in the socket is what throttles the sender: readyRead may fire again,
        // but nothing is consumed.
        if (m_bAnswered && stopReadingAfterAnswer)
            return;
        const QByteArray data = m_socket->readAll();
        // m_nLength stays -1 until the head is complete, so until then bytes collect in m_in for
        // the split below.
        if (m_nLength < 0) {
            m_in += data;
            const int end = m_in.indexOf("\r\n\r\n");
            if (end < 0)
                return;
            // Example: for "POST / HTTP/1.1\r\nContent-Length: 3\r\n\r\nabc", end points at the
            // blank line, head keeps its final \r\n, and body starts as "abc".
            head = m_in.left(end + 2);
            body = m_in.mid(end + 4);
            const int at = head.indexOf("Content-Length: ");
            // 16 is the length of "Content-Length: ", and the number ends at that line's CRLF: for
            // "Content-Length: 12\r\n" the mid takes "12".
            m_nLength = head.mid(at + 16, head.indexOf("\r\n", at) - at - 16).toLongLong();
            if (when == AfterHead)
                Answer();
        } else if (!m_bAnswered || !closeAfterAnswer) {
            body += data;
        }
        // Also runs right after the head is parsed, so with Content-Length 0 (the empty body row)
        // the answer starts in the same call.
        if (when == AfterBody && body.size() >= m_nLength)
            Answer();
    }
    void Answer()
    {
        // Later readyReads with a full body call here again; the flag keeps the answer from
        // starting twice.
        if (m_bAnswered)
            return;
        m_bAnswered = true;
        // Captured by value in the mutable lambda, which consumes it seven bytes per tick.
        QByteArray rest = answer;
        // In pieces, each flushed on its own turn of the event loop: the reply sees its
        // response split at arbitrary places.
        auto *timer = new QTimer(m_socket);
        connect(timer, &QTimer::timeout, m_socket, [this, timer, rest]() mutable {
            if (!rest.isEmpty()) {
                m_socket->write(rest.left(7));
                m_socket->flush();
                rest.remove(0, 7);
            }
            // An empty answer reaches this branch on the first tick, so in the row that closes
            // without a response the socket closes at once.
            if (rest.isEmpty()) {
                timer->stop();
                if (closeAfterAnswer)
                    m_socket->close();
            }
        });
        // An interval of 0 fires once per pass of the event loop, so each piece is written and
        // flushed separately.
        timer->start(0);
    }

    QTcpServer m_server;
    QTcpSocket *m_socket = nullptr;
    QByteArray m_in;
    qint64 m_nLength = -1;
    bool m_bAnswered = false;
};

// The query string must reach the server unchanged, as the head check in responses() expects.
QNetworkRequest UploadRequest()
{
    QNetworkRequest request(QUrl(QStringLiteral("http://%1/upload/upgradesoftware?lang=en").arg(kHost)));
    request.setHeader(QNetworkRequest::ContentTypeHeader, kContentType);
    return request;
}
} // namespace

class TestUploadAccessManager : public QObject
{
    Q_OBJECT
private slots:
    // Lets QSignalSpy store the QNetworkReply pointer carried by the manager's finished signal.
    void initTestCase() { qRegisterMetaType<QNetworkReply *>(); }
    // Undoes Timing changes such as the short stall time set in
    // silentServerEndsTheUploadAsStalled.
    void init() { Timing::restoreDefaults(); }

    void postsWithABodyAreCarriedByTheCallingThread()
    {
        UploadAccessManager manager;
        // A post with an in-memory body must come back as the streamed reply, with this manager as
        // its manager(); a get is expected not to.
        QScopedPointer<QNetworkReply> post(manager.post(UploadRequest(), QByteArray("a=1")));
        QVERIFY(qobject_cast<StreamedHttpReply *>(post.data()));
        QCOMPARE(post->manager(), &manager);
        QScopedPointer<QNetworkReply> get(manager.get(UploadRequest()));
        QVERIFY(!qobject_cast<StreamedHttpReply *>(get.data()));
        post->abort();
        get->abort();
    }

    void requestHeadAsSent()
    {
        QNetworkRequest request(QUrl(QStringLiteral("http://unit.local:8080/a%20b?x=1&y=%C3%A9#frag")));
        request.setRawHeader("X-Extra", "yes");
        // The fragment is dropped, the path and query keep their percent-encoding, and the host
        // keeps its port. A form content type fills in when none is set, the length comes from the
        // second argument, and raw headers follow Connection: close.
        QCOMPARE(StreamedHttpReply::RequestHead(request, 12),
                 QByteArray("POST /a%20b?x=1&y=%C3%A9 HTTP/1.1\r\nHost: unit.local:8080\r\n"
                            "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: 12\r\n"
                            "Connection: close\r\nX-Extra: yes\r\n\r\n"));
    }

    void responses_data()
    {
        QTest::addColumn<int>("when"); // -1: nothing listens
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<bool>("closeAfter");
        QTest::addColumn<bool>("stopReading");
        QTest::addColumn<int>("size");
        QTest::addColumn<QVariant>("status");
        QTest::addColumn<int>("error");
        QTest::addColumn<QByteArray>("body");
        // Three MiB plus seven, so the body does not end on a MiB boundary.
        const int mb3 = 3 * 1024 * 1024 + 7;
        // 32 MiB is far more than the 64 KiB socket buffer, so after an early answer part of it is
        // still unsent when the reply ends.
        const int mb32 = 32 * 1024 * 1024;
        using S = ScriptedWebServer;
        QTest::newRow("Content-Length, connection kept")
            << int(S::AfterBody) << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 9\r\n\r\nupload ok")
            << false << false << mb3 << QVariant(200) << int(QNetworkReply::NoError)
            << QByteArray("upload ok");
        QTest::newRow("chunked, connection kept")
            << int(S::AfterBody)
            << QByteArray(
                   "HTTP/1.1 200 OK\r\ntransfer-encoding: chunked\r\n\r\n6;x=y\r\nupload\r\n3\r\n ok\r\n"
                   "0\r\nX-Trailer: 1\r\n\r\n")
            << false << false << mb3 << QVariant(200) << int(QNetworkReply::NoError)
            << QByteArray("upload ok");
        // The 100 Continue is interim and must be skipped. The final answer is HTTP/1.0 with bare
        // LF line ends and no length, so its body ends only when the server closes.
        QTest::newRow("until the server closes, after an interim answer")
            << int(S::AfterBody) << QByteArray("HTTP/1.1 100 Continue\r\n\r\nHTTP/1.0 200 OK\n\nupload ok")
            << true << false << mb3 << QVariant(200) << int(QNetworkReply::NoError)
            << QByteArray("upload ok");
        QTest::newRow("empty body") << int(S::AfterBody)
                                    << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok") << false
                                    << false << 0 << QVariant(200) << int(QNetworkReply::NoError)
                                    << QByteArray("ok");
        QTest::newRow("HTTP 500")
            << int(S::AfterBody)
            << QByteArray("HTTP/1.1 500 Internal Server Error\r\nContent-Length: 4\r\n\r\nfail") << true
            << false << mb3 << QVariant(500) << int(QNetworkReply::InternalServerError) << QByteArray("fail");
        QTest::newRow("closes without a response")
            << int(S::AfterBody) << QByteArray() << true << false << mb3 << QVariant()
            << int(QNetworkReply::RemoteHostClosedError) << QByteArray();
        // Ten bytes are promised and three sent before the close; the partial body stays readable
        // alongside the error.
        QTest::newRow("body cut short")
            << int(S::AfterBody) << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nupl") << true
            << false << mb3 << QVariant(200) << int(QNetworkReply::RemoteHostClosedError)
            << QByteArray("upl");
        QTest::newRow("malformed status line")
            << int(S::AfterBody) << QByteArray("HTTP/1.1 2OO OK\r\n\r\n") << false << false << mb3
            << QVariant() << int(QNetworkReply::ProtocolFailure) << QByteArray();
        QTest::newRow("malformed Content-Length")
            << int(S::AfterBody) << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 1x\r\n\r\n") << false
            << false << mb3 << QVariant() << int(QNetworkReply::ProtocolFailure) << QByteArray();
        // 100 KiB of a header line that never ends, on a connection the server keeps open: the
        // reply must give up with ProtocolFailure instead of waiting.
        QTest::newRow("endless header line")
            << int(S::AfterBody) << "HTTP/1.1 200 OK\r\nX-Junk: " + QByteArray(100 * 1024, 'j') << false
            << false << mb3 << QVariant() << int(QNetworkReply::ProtocolFailure) << QByteArray();
        // The 413 goes out right after the head, and the server then leaves the rest unread. The
        // upload cannot finish, so the reply must end on the answer alone.
        QTest::newRow("refused early, stops reading")
            << int(S::AfterHead)
            << QByteArray("HTTP/1.1 413 Payload Too Large\r\nContent-Length: 3\r\n\r\nbig") << false << true
            << mb32 << QVariant(413) << int(QNetworkReply::UnknownContentError) << QByteArray("big");
        QTest::newRow("refused early, then closes")
            << int(S::AfterHead)
            << QByteArray("HTTP/1.1 413 Payload Too Large\r\nContent-Length: 3\r\n\r\nbig") << true << false
            << mb32 << QVariant(413) << int(QNetworkReply::UnknownContentError) << QByteArray("big");
        // -1 keeps the server from listening, so nothing accepts on port 80.
        QTest::newRow("connection refused") << -1 << QByteArray() << false << false << mb3 << QVariant()
                                            << int(QNetworkReply::ConnectionRefusedError) << QByteArray();
    }
    void responses()
    {
        QFETCH(int, when);
        QFETCH(QByteArray, answer);
        QFETCH(bool, closeAfter);
        QFETCH(bool, stopReading);
        QFETCH(int, size);
        QFETCH(QVariant, status);
        QFETCH(int, error);
        QFETCH(QByteArray, body);
        ScriptedWebServer server;
        // qMax turns -1 into a valid enum value only; that server never listens.
        server.when = ScriptedWebServer::When(qMax(0, when));
        server.answer = answer;
        server.closeAfterAnswer = closeAfter;
        server.stopReadingAfterAnswer = stopReading;
        if (when >= 0)
            QVERIFY(server.listen());
        const QByteArray sent = Pattern(size);
        QBuffer device;
        device.setData(sent);
        QVERIFY(device.open(QIODevice::ReadOnly));

        UploadAccessManager manager;
        QSignalSpy managerFinished(&manager, &QNetworkAccessManager::finished);
        QScopedPointer<QNetworkReply> reply(manager.post(UploadRequest(), &device));
        QSignalSpy finished(reply.data(), &QNetworkReply::finished);
        QSignalSpy progress(reply.data(), &QNetworkReply::uploadProgress);
        // What the manager has passed on by the time the reply's own finished() returns: a
        // second emission would come within the same call.
        int nManagerFinishedThen = -1;
        // Connected after the spy, so it runs after the spy has counted this emission, and it
        // reads the manager's count within that same emission.
        connect(reply.data(), &QNetworkReply::finished, this,
                [&] { nManagerFinishedThen = managerFinished.count(); });
        QVERIFY(finished.wait(20000));
        // Exactly one manager finished by then, and it carries this reply.
        QCOMPARE(nManagerFinishedThen, 1);
        QCOMPARE(managerFinished.at(0).at(0).value<QNetworkReply *>(), reply.data());
        QCOMPARE(finished.count(), 1);
        QVERIFY(reply->isFinished());
        QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute), status);
        QCOMPARE(int(reply->error()), error);
        QCOMPARE(reply->readAll(), body);
        // Only the 500 row checks the reason phrase taken from the status line.
        if (status == QVariant(500))
            QCOMPARE(reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString(),
                     QStringLiteral("Internal Server Error"));
        if (when < 0)
            return;
        // The head as received must hold the method, the path with its query, the host without a
        // port, the content type as set, the buffer's length and Connection: close.
        QVERIFY(server.head.startsWith("POST /upload/upgradesoftware?lang=en HTTP/1.1\r\n"));
        QVERIFY(server.head.contains("\r\nHost: 127.0.0.1\r\n"));
        QVERIFY(server.head.contains("\r\nContent-Type: " + kContentType + "\r\n"));
        QVERIFY(server.head.contains("\r\nContent-Length: " + QByteArray::number(size) + "\r\n"));
        QVERIFY(server.head.contains("\r\nConnection: close\r\n"));
        // The body is compared byte for byte only when the server waited for all of it.
        if (when == ScriptedWebServer::AfterBody) {
            QCOMPARE(server.body.size(), sent.size());
            QVERIFY(server.body == sent);
            QVERIFY(!progress.isEmpty());
            // The last progress must report all bytes sent out of all bytes; for the empty body
            // row that is 0 of 0.
            QCOMPARE(progress.last(), (QList<QVariant>{qint64(size), qint64(size)}));
        } else {
            // An early answer ends the upload before the device was drained.
            QVERIFY(server.body.size() < sent.size()); // the rest was never sent
        }
    }

    void abortMidTransfer()
    {
        ScriptedWebServer server;
        server.when = ScriptedWebServer::Never;
        QVERIFY(server.listen());
        QBuffer device;
        // 32 MiB with no answer keeps the upload busy long enough to abort it midway.
        device.setData(Pattern(32 * 1024 * 1024));
        QVERIFY(device.open(QIODevice::ReadOnly));
        UploadAccessManager manager;
        QSignalSpy managerFinished(&manager, &QNetworkAccessManager::finished);
        QScopedPointer<QNetworkReply> reply(manager.post(UploadRequest(), &device));
        QSignalSpy errors(reply.data(), &QNetworkReply::errorOccurred);
        QSignalSpy progress(reply.data(), &QNetworkReply::uploadProgress);
        QVERIFY(progress.wait(20000));
        QVERIFY(!reply->isFinished());
        reply->abort(); // ends at once, within the call
        QVERIFY(reply->isFinished());
        QCOMPARE(managerFinished.count(), 1);
        QCOMPARE(errors.count(), 1);
        QCOMPARE(reply->error(), QNetworkReply::OperationCanceledError);
        QVERIFY(!reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid());
        QVERIFY(!reply->isOpen());
        reply->abort(); // a second time: nothing more
        QCOMPARE(managerFinished.count(), 1);
        // The last progress is below the device size, so the abort came before everything was
        // sent.
        QVERIFY(progress.last().at(0).toLongLong() < device.size());
    }

    // The server takes the whole package and never answers: no progress, so the upload ends
    // after the stall time with no code.
    void silentServerEndsTheUploadAsStalled()
    {
        // A short stall time lets the test end quickly; init() restores the default afterwards.
        Timing::instance().uploadStallMs = 300;
        ScriptedWebServer server;
        server.when = ScriptedWebServer::Never;
        QVERIFY(server.listen());
        QTemporaryDir dir;
        QFile package(dir.filePath(QStringLiteral("p.bin")));
        QVERIFY(package.open(QIODevice::WriteOnly));
        const QByteArray bytes = Pattern(1024 * 1024);
        QCOMPARE(package.write(bytes), qint64(bytes.size()));
        package.close();
        HttpConnect http;
        // The third argument is the HTTP code; an invalid value means none arrived.
        QSignalSpy status(&http, QOverload<QString, uchar, QVariant>::of(&HttpConnect::OnGetMapUploadStatus));
        QSignalSpy progress(&http, &HttpConnect::signalSendBytes);
        QVERIFY(http.UploadFile(package.fileName(), kHost, HttpConnect::E_PT_ARM));
        QVERIFY(status.wait(20000));
        QCOMPARE(status.count(), 1);
        QVERIFY(!status.at(0).at(2).value<QVariant>().isValid());
        QVERIFY(http.HasStalled());
        QCOMPARE(progress.last().at(1).toFloat(), 100.0f); // the whole package went out first
        // The package must appear whole and in order inside the received body, which may hold more
        // than the package.
        QVERIFY(server.body.contains(bytes));
    }
};

int main(int argc, char *argv[])
{
    // The program runs on Qt's own event loop (app/main.cpp), which takes one socket notifier
    // per descriptor and kind: so do these tests.
    PreferQtEventLoop();
    // PreferQtEventLoop runs first because Qt sets up the main thread's event dispatcher together
    // with the application object.
    QCoreApplication app(argc, argv);
    TestUploadAccessManager test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_uploadaccessmanager.moc"
