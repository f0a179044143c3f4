#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

// Reads the parts of a zip archive (an OOXML workbook) held in memory: stored and
// deflated entries, no encryption, no multi-volume archives. Every size and offset is
// checked against the archive, and an entry is never unpacked past the size it declares.
class CZipReader
{
public:
    // Takes the whole archive; false when it has no readable central directory.
    bool Open(const QByteArray &archive);
    // Whether an entry of that name exists (names compare without regard to case).
    bool Contains(const QString &name) const;
    // The unpacked content of an entry; false when it is missing, damaged, encrypted, in
    // an unknown compression, larger than maxBytes, or not matching its checksum.
    bool Read(const QString &name, qint64 maxBytes, QByteArray &out) const;

    // Entries beyond this count make the archive unreadable.
    static constexpr int kMaxEntries = 10000;

private:
    struct T_tagEntry
    {
        quint16 m_u16Flags = 0;
        quint16 m_u16Method = 0;
        quint32 m_u32Crc = 0;
        quint32 m_u32CompressedSize = 0;
        quint32 m_u32Size = 0;
        quint32 m_u32LocalOffset = 0;
    };

    QByteArray m_archive;
    QHash<QString, T_tagEntry> m_entries; // lower-case name -> entry
};
