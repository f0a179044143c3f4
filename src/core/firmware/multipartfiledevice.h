#pragma once

#include <QByteArray>
#include <QFile>
#include <QIODevice>

// The body of a one-part multipart form read straight from disk: the part's opening bytes
// (delimiter line and part headers), the file's bytes, then the closing bytes. Nothing of
// the file is held in memory beyond what one read asks for, and the device can seek, so
// the network layer sends it with a Content-Length instead of buffering it first.
class CMultipartFileDevice : public QIODevice
{
    Q_OBJECT
public:
    CMultipartFileDevice(const QByteArray &head, const QString &strFilePath, const QByteArray &tail,
                         QObject *parent = nullptr);

    // Opens the file read-only and the device with it; false when the file cannot be read.
    bool OpenForReading();
    void close() override;

    bool isSequential() const override { return false; }
    qint64 size() const override;
    bool seek(qint64 pos) override;
    bool atEnd() const override { return m_nPos >= size(); }

protected:
    qint64 readData(char *data, qint64 maxSize) override;
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    QByteArray m_head;
    QFile m_file;
    QByteArray m_tail;
    qint64 m_nFileSize = 0;
    qint64 m_nPos = 0;
};
