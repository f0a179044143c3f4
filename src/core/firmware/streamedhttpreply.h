#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QNetworkReply>
#include <QPair>
#include <QPointer>

class QSocketNotifier;
class QTcpSocket;

// One HTTP/1.1 POST carried by the calling thread on a socket of its own: the request line
// and headers (Host, the request's Content-Type and other headers, Content-Length, Connection:
// close), then the body read from its device in large pieces as the socket takes them,
// then the response (status line, headers, a body by Content-Length, chunked or until the
// unit closes). It ends like Qt's own HTTP reply: the status code and reason phrase as
// attributes once a response arrived, the HTTP errors as Qt maps them, a network error and no
// status code when no complete response head arrived (refused, closed, malformed), and
// OperationCanceledError on abort(); finished() comes exactly once.
//
// A response that arrives while the body is still going out (a unit refusing early) ends the
// request with that response; the rest of the body is not sent. The body device is the
// caller's and must stay open until the reply has finished.
class StreamedHttpReply : public QNetworkReply
{
    Q_OBJECT
public:
    StreamedHttpReply(const QNetworkRequest &request, QIODevice *pBody, qint64 nBodySize,
                      QObject *parent = nullptr);
    ~StreamedHttpReply() override;

    void abort() override;
    qint64 bytesAvailable() const override;

    // The request line and headers as they go out.
    static QByteArray RequestHead(const QNetworkRequest &request, qint64 nBodySize);

protected:
    qint64 readData(char *data, qint64 maxSize) override;

private:
    enum class Stage { Waiting, Connecting, Sending, Sent, Finished };
    enum class Response {
        StatusLine,
        Headers,
        Body,
        UntilClose,
        ChunkSize,
        ChunkData,
        ChunkEnd,
        Trailer,
        Complete
    };

    void Start();
    void OnConnected();
    void OnWritable();
    bool NextChunk();
    void OnReadyRead();
    void OnSocketError();
    void OnClosed();
    void ReportProgress();
    void Parse();
    bool TakeLine(QByteArray *pLine);
    bool ParseStatusLine(const QByteArray &line);
    void HeadersDone();
    void AppendBody(const QByteArray &data);
    void Complete();
    void Fail(NetworkError code, const QString &strText);
    void Finish(NetworkError code, const QString &strText);
    void ReleaseSocket();

    QPointer<QIODevice> m_pBody;                 // the caller's
    QTcpSocket *m_pSocket = nullptr;             // connects and receives
    int m_nWriteDescriptor = -1;                 // the same connection, for writing
    QSocketNotifier *m_pWriteNotifier = nullptr; // the request goes out through this one
    Stage m_stage = Stage::Waiting;
    qint64 m_nBodySize;
    qint64 m_nHeadSize = 0;  // request line and headers
    QByteArray m_out;        // the head, then one piece of the body after another
    int m_nOutPos = 0;       // written of m_out
    qint64 m_nWritten = 0;   // request bytes written, head included
    qint64 m_nReported = -1; // body bytes last reported by uploadProgress
    QElapsedTimer m_progressClock;

    Response m_response = Response::StatusLine;
    QByteArray m_in;      // received, not yet parsed
    int m_nHeadBytes = 0; // of the response head (interim responses included)
    int m_nStatus = 0;
    QByteArray m_reason;
    QList<QPair<QByteArray, QByteArray>> m_headers;
    qint64 m_nLeft = 0;     // of the body by length, or of the chunk
    qint64 m_nReceived = 0; // body bytes received
    qint64 m_nTotal = -1;   // body length when told
    QByteArray m_buffer;    // body bytes not yet read by the caller
    qint64 m_nReadPos = 0;
};
