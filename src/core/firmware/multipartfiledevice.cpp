/*
 * Presents the head bytes, a file's contents and the tail bytes as one seekable read-only stream
 * without loading the file. OpenForReading must come first: it records the file size that size()
 * adds to the two arrays, and it rewinds. readData moves m_nPos across the three regions. It
 * copies head and tail from memory and reads the file at the position minus the head's length.
 */
#include "core/firmware/multipartfiledevice.h"

#include <cstring>

CMultipartFileDevice::CMultipartFileDevice(const QByteArray &head, const QString &strFilePath,
                                           const QByteArray &tail, QObject *parent)
    : QIODevice(parent), m_head(head), m_file(strFilePath), m_tail(tail)
{
}

bool CMultipartFileDevice::OpenForReading()
{
    // Unbuffered: each read goes from the file straight into the network layer's buffer.
    if (!m_file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return false;
    // Taken once, so bytes the file gains afterwards are never sent and size() stays fixed while
    // the device is open.
    m_nFileSize = m_file.size();
    m_nPos = 0;
    return QIODevice::open(QIODevice::ReadOnly | QIODevice::Unbuffered);
}

void CMultipartFileDevice::close()
{
    m_file.close();
    QIODevice::close();
}

qint64 CMultipartFileDevice::size() const
{
    return m_head.size() + m_nFileSize + m_tail.size();
}

bool CMultipartFileDevice::seek(qint64 pos)
{
    if (pos < 0 || pos > size())
        return false;
    m_nPos = pos;
    return QIODevice::seek(pos);
}

qint64 CMultipartFileDevice::readData(char *data, qint64 maxSize)
{
    qint64 nDone = 0;
    const qint64 nFileEnd = m_head.size() + m_nFileSize;
    while (nDone < maxSize && m_nPos < size()) {
        qint64 nGot = 0;
        if (m_nPos < m_head.size()) {
            nGot = qMin<qint64>(maxSize - nDone, m_head.size() - m_nPos);
            std::memcpy(data + nDone, m_head.constData() + m_nPos, size_t(nGot));
        } else if (m_nPos < nFileEnd) {
            const qint64 nAt = m_nPos - m_head.size();
            // With a 100-byte head, position 150 maps to file offset 50; the file is seeked only
            // when its own position differs from that.
            if (m_file.pos() != nAt && !m_file.seek(nAt))
                return nDone > 0 ? nDone : -1;
            nGot = m_file.read(data + nDone, qMin(maxSize - nDone, nFileEnd - m_nPos));
            if (nGot <= 0) // the file shrank or failed under us: the body cannot be completed
                return nDone > 0 ? nDone : -1;
        } else {
            nGot = qMin<qint64>(maxSize - nDone, size() - m_nPos);
            std::memcpy(data + nDone, m_tail.constData() + (m_nPos - nFileEnd), size_t(nGot));
        }
        nDone += nGot;
        m_nPos += nGot;
    }
    return nDone;
}
