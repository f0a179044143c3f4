/*
 * Reads entries from a ZIP archive held in memory. Open keeps a copy of the bytes, finds the
 * end-of-central-directory record near the end and walks the central directory, mapping each
 * lower-cased entry name to its flags, method, CRC, sizes and local-header offset. Read, after a
 * successful Open, finds the entry's local header, skips its name and extra field, then copies
 * stored data or inflates it with zlib. Every offset taken from the file is checked with inside
 * before it is read. The result must match the declared size and CRC-32.
 */
#include "core/spreadsheet/zipreader.h"

#include "core/common/logging.h"

#include <zlib.h>

#include <cstring>

namespace {

constexpr quint32 kEndOfDirectory = 0x06054b50;
constexpr quint32 kDirectoryEntry = 0x02014b50;
constexpr quint32 kLocalHeader = 0x04034b50;
// Sizes of the fixed parts of each record, without the name, extra field and comment that follow.
constexpr qint64 kEndRecordSize = 22;
constexpr qint64 kDirectoryEntrySize = 46;
constexpr qint64 kLocalHeaderSize = 30;
constexpr quint16 kStored = 0;
constexpr quint16 kDeflated = 8;
constexpr quint16 kEncrypted = 0x0001;

// Little-endian fields at an offset already checked to lie inside the data.
quint16 u16(const QByteArray &data, qint64 at)
{
    const auto *p = reinterpret_cast<const uchar *>(data.constData() + at);
    return quint16(p[0] | (p[1] << 8));
}

quint32 u32(const QByteArray &data, qint64 at)
{
    const auto *p = reinterpret_cast<const uchar *>(data.constData() + at);
    return quint32(p[0]) | (quint32(p[1]) << 8) | (quint32(p[2]) << 16) | (quint32(p[3]) << 24);
}

bool inside(const QByteArray &data, qint64 at, qint64 size)
{
    // Written as size <= data.size() - at so that at + size, both taken from the file, is never
    // computed and cannot overflow.
    return at >= 0 && size >= 0 && at <= data.size() && size <= data.size() - at;
}

// Negative window bits select raw deflate with no zlib header, as ZIP stores it. The buffer is
// sized from the declared size, and Read has already capped that at maxBytes.
bool inflateRaw(const char *input, quint32 inputSize, quint32 outputSize, QByteArray &out)
{
    out.resize(int(outputSize));
    z_stream stream;
    std::memset(&stream, 0, sizeof stream);
    if (inflateInit2(&stream, -MAX_WBITS) != Z_OK)
        return false;
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(input));
    stream.avail_in = inputSize;
    stream.next_out = reinterpret_cast<Bytef *>(out.data());
    stream.avail_out = outputSize;
    // A single Z_FINISH call into a buffer of exactly the declared size: data longer than declared
    // cannot end the stream, so it fails.
    int result = inflate(&stream, Z_FINISH);
    // A declared size of 0 leaves no room even for the end of an empty stream.
    if (result == Z_BUF_ERROR && outputSize == 0 && stream.avail_in > 0) {
        char scratch[16];
        stream.next_out = reinterpret_cast<Bytef *>(scratch);
        stream.avail_out = sizeof scratch;
        result = inflate(&stream, Z_FINISH);
        // Any byte written to scratch means the data holds more than the declared 0 bytes.
        if (stream.avail_out != sizeof scratch)
            result = Z_DATA_ERROR;
    }
    // Success needs both the end of the stream and exactly the declared output size; a shorter
    // stream also fails.
    const bool ok = result == Z_STREAM_END && stream.total_out == outputSize;
    inflateEnd(&stream);
    if (!ok)
        out.clear();
    return ok;
}

} // namespace

bool CZipReader::Open(const QByteArray &archive)
{
    m_archive = archive;
    m_entries.clear();
    if (archive.size() < kEndRecordSize)
        return false;

    // The end record sits in the last 64 KiB + 22 bytes (its comment may precede the end).
    qint64 end = -1;
    // The comment length is a 16-bit field, so the record starts at most 0xFFFF + 22 bytes before
    // the end. Scanning backwards, the match nearest the end wins.
    const qint64 lowest = qMax<qint64>(0, archive.size() - kEndRecordSize - 0xFFFF);
    for (qint64 at = archive.size() - kEndRecordSize; at >= lowest; --at) {
        if (u32(archive, at) == kEndOfDirectory) {
            end = at;
            break;
        }
    }
    if (end < 0)
        return false;
    // Entry count, directory size and directory offset, read at their fixed positions in the end
    // record.
    const quint16 count = u16(archive, end + 10);
    const quint32 directorySize = u32(archive, end + 12);
    const quint32 directoryOffset = u32(archive, end + 16);
    // Each entry is bounds-checked again below on its own; this only rejects a directory that lies
    // outside the archive.
    if (count > kMaxEntries || !inside(archive, directoryOffset, directorySize))
        return false;

    qint64 at = directoryOffset;
    for (int i = 0; i < count; ++i) {
        if (!inside(archive, at, kDirectoryEntrySize) || u32(archive, at) != kDirectoryEntry)
            return false;
        T_tagEntry entry;
        entry.m_u16Flags = u16(archive, at + 8);
        entry.m_u16Method = u16(archive, at + 10);
        entry.m_u32Crc = u32(archive, at + 16);
        entry.m_u32CompressedSize = u32(archive, at + 20);
        entry.m_u32Size = u32(archive, at + 24);
        const quint16 nameLength = u16(archive, at + 28);
        const quint16 extraLength = u16(archive, at + 30);
        const quint16 commentLength = u16(archive, at + 32);
        entry.m_u32LocalOffset = u32(archive, at + 42);
        // Only the name is read. The extra field and comment are just skipped, and the next
        // entry's inside check catches an overrun.
        if (!inside(archive, at + kDirectoryEntrySize, nameLength))
            return false;
        const QString name =
            QString::fromUtf8(archive.constData() + at + kDirectoryEntrySize, nameLength).toLower();
        // For a name that appears twice, compared without case, the first entry is kept.
        if (!m_entries.contains(name))
            m_entries.insert(name, entry);
        at += kDirectoryEntrySize + nameLength + extraLength + commentLength;
    }
    return true;
}

bool CZipReader::Contains(const QString &name) const
{
    return m_entries.contains(name.toLower());
}

bool CZipReader::Read(const QString &name, qint64 maxBytes, QByteArray &out) const
{
    out.clear();
    const auto it = m_entries.constFind(name.toLower());
    if (it == m_entries.cend())
        return false;
    const T_tagEntry &entry = *it;
    // Encrypted entries and entries declaring more than maxBytes are refused before any
    // allocation.
    if ((entry.m_u16Flags & kEncrypted) || qint64(entry.m_u32Size) > maxBytes) {
        qCWarning(lcSpreadsheet) << "@@@ archive entry refused:" << name << entry.m_u32Size << "bytes";
        return false;
    }
    const qint64 local = entry.m_u32LocalOffset;
    if (!inside(m_archive, local, kLocalHeaderSize) || u32(m_archive, local) != kLocalHeader)
        return false;
    // The local header's own name and extra lengths, at 26 and 28, are used because they may
    // differ from the directory's.
    const qint64 data = local + kLocalHeaderSize + u16(m_archive, local + 26) + u16(m_archive, local + 28);
    if (!inside(m_archive, data, entry.m_u32CompressedSize))
        return false;
    const char *input = m_archive.constData() + data;
    bool unpacked = false;
    // Stored data is taken only when its compressed and declared sizes agree.
    if (entry.m_u16Method == kStored) {
        if (entry.m_u32CompressedSize == entry.m_u32Size) {
            out = QByteArray(input, int(entry.m_u32Size));
            unpacked = true;
        }
    } else if (entry.m_u16Method == kDeflated) {
        unpacked = inflateRaw(input, entry.m_u32CompressedSize, entry.m_u32Size, out);
    } else {
        qCWarning(lcSpreadsheet) << "@@@ archive entry in compression method" << entry.m_u16Method << name;
    }
    // The CRC is also computed on a failed unpack, but the result is ignored because unpacked is
    // false.
    const uLong crc =
        crc32(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef *>(out.constData()), uInt(out.size()));
    if (!unpacked || crc != entry.m_u32Crc) {
        qCWarning(lcSpreadsheet) << "@@@ archive entry damaged:" << name;
        out.clear();
        return false;
    }
    return true;
}
