/*
 * Compiles the version block into the executable and reads it back from a file's bytes. Load()
 * reads the whole file, tries each occurrence of the start marker in turn and hands the position
 * just after it to ParseBlock(). ParseBlock() takes the bytes up to the next end marker, splits
 * them at zero bytes into "key=value" entries and keeps them only when the whole block is well
 * formed. QueryValue() builds its lookup key from the stored translation. Load() clears earlier
 * results first, so a failed load leaves nothing loaded.
 */
#include "core/common/fileversioninfo.h"

#include "core/common/logging.h"

#include <QFile>
#include <algorithm>

// The executable's version block. Entries are "path=value" strings ended by a zero
// byte, between a start and an end marker; Load() finds it in the file's bytes.
extern "C" __attribute__((used)) const char g_szOrvixVersionBlock[] =
    "\x01OrvixVersionBlock\x02"
    "\\VarFileInfo\\Translation=040904b0\0"
    "\\StringFileInfo\\040904b0\\CompanyName=Orvix\0"
    "\\StringFileInfo\\040904b0\\FileDescription=Orvix Manager\0"
    "\\StringFileInfo\\040904b0\\FileVersion=" ORVIX_VERSION_STRING "\0"
    "\\StringFileInfo\\040904b0\\InternalName=orvix-manager\0"
    "\\StringFileInfo\\040904b0\\LegalCopyright=Copyright (C) Orvix\0"
    "\\StringFileInfo\\040904b0\\OriginalFilename=orvix-manager\0"
    "\\StringFileInfo\\040904b0\\ProductName=Orvix Manager\0"
    "\\StringFileInfo\\040904b0\\ProductVersion=" ORVIX_VERSION_STRING "\0"
    "\\StringFileInfo\\040904b0\\AppTitle=Orvix Manager\0"
    "\\StringFileInfo\\040904b0\\AppId=Orvix.Manager\0"
    "\x03OrvixVersionEnd\x04";

namespace {
// Built at run time so that the search pattern itself is not a second copy of the
// marker in the binary.
QByteArray reversed(QByteArray text)
{
    std::reverse(text.begin(), text.end());
    return text;
}
// Bounds the bytes between the markers, so a start marker met by chance with no end marker near it
// is rejected.
const int kMaxBlockSize = 16 * 1024;
const QLatin1String kTranslationKey("\\VarFileInfo\\Translation");
} // namespace

bool FileVersionInfo::Load(const QString &filePath)
{
    m_mapValues.clear();
    m_strTranslation.clear();

    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly)) {
        qCWarning(lcCommon) << "@@@ cannot open" << filePath << file.errorString();
        return false;
    }
    const QByteArray data = file.readAll();
    // Reversed at run time, this matches the start marker of g_szOrvixVersionBlock.
    const QByteArray startMarker = reversed(QByteArrayLiteral("\x02kcolBnoisreVxivrO\x01"));
    // Each occurrence is tried in turn, and the first one that parses wins; a match that does not
    // parse is passed over by searching again from one byte further on.
    for (int at = data.indexOf(startMarker); at >= 0; at = data.indexOf(startMarker, at + 1)) {
        if (ParseBlock(data, at + startMarker.size()))
            return true;
    }
    return false;
}

bool FileVersionInfo::ParseBlock(const QByteArray &data, int start)
{
    const QByteArray endMarker = reversed(QByteArrayLiteral("\x04"
                                                            "dnEnoisreVxivrO\x03"));
    // The search starts after the start marker, so the nearest end marker after it closes the
    // block.
    const int end = data.indexOf(endMarker, start);
    if (end < 0 || end - start > kMaxBlockSize)
        return false;

    QHash<QString, QString> values;
    // The zero byte ending the last entry leaves an empty piece; that piece and any others are
    // skipped.
    const QList<QByteArray> entries = data.mid(start, end - start).split('\0');
    for (const QByteArray &entry : entries) {
        if (entry.isEmpty())
            continue;
        const int eq = entry.indexOf('=');
        // An entry with no "=", one with "=" first or one not starting with a backslash rejects
        // the whole block.
        if (eq <= 0 || !entry.startsWith('\\'))
            return false;
        values.insert(QString::fromUtf8(entry.left(eq)), QString::fromUtf8(entry.mid(eq + 1)));
    }
    const QString translation = values.value(kTranslationKey);
    // The translation must have 8 characters ("040904b0"); both fields are assigned only after
    // every check passes, so they are never half set.
    if (translation.size() != 8)
        return false;
    m_mapValues = values;
    m_strTranslation = translation;
    return true;
}

QString FileVersionInfo::QueryValue(const QString &key) const
{
    if (m_strTranslation.isEmpty())
        return QString();
    // After a successful parse the translation already has 8 characters, so rightJustified changes
    // nothing; "ProductName" looks up "\StringFileInfo\040904b0\ProductName".
    return m_mapValues.value(QStringLiteral("\\StringFileInfo\\%1\\%2")
                                 .arg(m_strTranslation.rightJustified(8, QLatin1Char('0')), key));
}
