/*
 * Free helpers for file locations, text checks and safe file writing. The path getters build on
 * GetDocumentsPath(). GetDevListFilePath() migrates a file found only at the legacy place through
 * CopyFileTo(), which checks its arguments and leaves the writing to WriteFileAtomically() on
 * QSaveFile. The address checks use anchored expressions that are compiled once.
 * CommandLineValue() and XmlSafeText() return the text without the characters they refuse.
 */
#include "core/common/gfunction.h"

#include "core/common/logging.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStandardPaths>

QString GetDocumentsPath()
{
    const QStringList locations = QStandardPaths::standardLocations(QStandardPaths::DocumentsLocation);
    // When Qt reports no documents location the home folder is used; the trailing "/" lets callers
    // append names directly.
    const QString documents = locations.isEmpty() ? QDir::homePath() : locations.first();
    return documents + QLatin1Char('/');
}

QString GetDocumentsSubPath(const QString &name)
{
    const QString path = GetDocumentsPath() + name + QLatin1Char('/');
    // A failure is only logged; the path is still returned, and the caller's later file access
    // fails on its own.
    if (!QDir().mkpath(path))
        qCWarning(lcCommon) << "@@@ cannot create folder" << path;
    return path;
}

QString GetLegacyDevListFilePath()
{
    return QDir::homePath() + QStringLiteral("/VUVUviveRU/durezizedavi.vov");
}

QString GetDevListFilePath()
{
    const QString path = GetDocumentsPath() + QStringLiteral("durezizedavi.vov");
    // Once the documents copy exists it wins; the legacy file is read only while that copy is
    // absent, is copied without overwriting, and stays where it is.
    if (QFileInfo::exists(path))
        return path;
    const QString legacy = GetLegacyDevListFilePath();
    if (QFileInfo::exists(legacy)) {
        QDir().mkpath(GetDocumentsPath());
        if (CopyFileTo(legacy, path, false))
            qCInfo(lcCommon) << "+++ device list migrated from" << legacy;
        else
            qCWarning(lcCommon) << "@@@ cannot migrate device list from" << legacy;
    }
    // Returned even when neither file exists or the copy failed.
    return path;
}

void PreferQtEventLoop()
{
    // A variable that is set but empty also counts as set and is left alone.
    if (!qEnvironmentVariableIsSet("QT_NO_GLIB"))
        qputenv("QT_NO_GLIB", "1");
}

QString GetProductConfigPath()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/config.xml");
}

bool IsValidIPAddress(const QString &text)
{
    static const QRegularExpression pattern(QRegularExpression::anchoredPattern(
        QStringLiteral("((2[0-4]\\d|25[0-5]|[01]?\\d\\d?)\\.){3}(2[0-4]\\d|25[0-5]|[01]?\\d\\d?)")));
    return pattern.match(text).hasMatch();
}

namespace {
template <typename Char> bool IsControlChar(Char ch)
{
    // Bytes arrive here as unsigned char, so bytes at or above 0x80 (parts of UTF-8 characters)
    // are not negative and are kept.
    const auto code = static_cast<uint>(ch);
    return code < 0x20 || code == 0x7F;
}
} // namespace

QString CommandLineValue(const QString &value)
{
    QString clean;
    clean.reserve(value.size());
    for (const QChar ch : value) {
        if (!IsControlChar(ch.unicode()))
            clean.append(ch);
    }
    return clean;
}

QByteArray CommandLineValue(const QByteArray &value)
{
    QByteArray clean;
    clean.reserve(value.size());
    for (const char ch : value) {
        if (!IsControlChar(static_cast<unsigned char>(ch)))
            clean.append(ch);
    }
    return clean;
}

bool IsValidMacAddress(const QString &text)
{
    // Exactly six colon-separated hex pairs, in either case; dashes or a missing pair fail.
    static const QRegularExpression pattern(QRegularExpression::anchoredPattern(QStringLiteral(
        "([0-9A-Fa-f]{2}:[0-9A-Fa-f]{2}:[0-9A-Fa-f]{2}:[0-9A-Fa-f]{2}:[0-9A-Fa-f]{2}:[0-9A-Fa-f]{2})")));
    return pattern.match(text).hasMatch();
}

bool StringToBool(const QString &text, bool defaultValue)
{
    const auto is = [&text](const char *word) {
        return text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
    };
    // "1" and "0" are compared exactly, so " 1" or "01" give defaultValue.
    if (is("true") || is("yes") || is("y") || text == QLatin1String("1"))
        return true;
    if (is("false") || is("no") || is("n") || text == QLatin1String("0"))
        return false;
    return defaultValue;
}

bool CopyFileTo(const QString &source, const QString &destination, bool overwrite)
{
    QString target = destination;
    // Only the destination has its backslashes turned into slashes; the source is compared as
    // given.
    target.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (source == target)
        return true;
    const QFileInfo sourceInfo(source);
    if (!sourceInfo.exists() || !sourceInfo.isFile())
        return false;
    const QFileInfo targetInfo(target);
    if (targetInfo.exists()) {
        // Canonical paths resolve links and "." or ".." parts, so both spellings of one file count
        // as already copied.
        if (sourceInfo.canonicalFilePath() == targetInfo.canonicalFilePath())
            return true; // the same file under another spelling
        if (!overwrite)
            return false;
    }

    QFile in(source);
    if (!in.open(QIODevice::ReadOnly)) {
        qCWarning(lcCommon) << "@@@ cannot read" << source << in.errorString();
        return false;
    }
    return WriteFileAtomically(in, target);
}

bool WriteFileAtomically(QIODevice &source, const QString &target)
{
    QSaveFile out(target);
    if (!out.open(QIODevice::WriteOnly)) {
        qCWarning(lcCommon) << "@@@ cannot write" << target << out.errorString();
        return false;
    }
    // The source is copied in 64 KiB chunks, so a large file is never held in memory at once.
    char buffer[64 * 1024];
    for (;;) {
        const qint64 n = source.read(buffer, sizeof buffer);
        // On a read error the temporary file is discarded and the target keeps its old content.
        if (n < 0) {
            out.cancelWriting();
            qCWarning(lcCommon) << "@@@ read error while writing" << target << source.errorString();
            return false;
        }
        if (n == 0)
            break;
        // A short write counts as a failure just like an error.
        if (out.write(buffer, n) != n) {
            out.cancelWriting();
            qCWarning(lcCommon) << "@@@ write error on" << target << out.errorString();
            return false;
        }
    }
    // commit() would rename a file cut short by a full disk over the old one: the buffer is
    // flushed and checked first.
    if (!out.flush() || out.error() != QFileDevice::NoError) {
        qCWarning(lcCommon) << "@@@ write error on" << target << out.errorString();
        out.cancelWriting();
        return false;
    }
    return out.commit();
}

// Characters XML 1.0 cannot carry (control characters from a unit's answer, a lone half
// of a surrogate pair) are left out: the XML writer fails on them, and one such text would
// otherwise keep the whole device list from ever being saved again.
QString XmlSafeText(const QString &text)
{
    // Returns how many code units at p to keep: 2 for a whole surrogate pair, 1 for an allowed
    // character, 0 to drop one; a high surrogate in the last position gives 0.
    const auto allowed = [](const QChar *p, const QChar *end) -> int {
        const ushort c = p->unicode();
        if (p->isHighSurrogate())
            return (p + 1 < end && (p + 1)->isLowSurrogate()) ? 2 : 0;
        if (p->isLowSurrogate())
            return 0;
        if (c < 0x20)
            return (c == 0x09 || c == 0x0A || c == 0x0D) ? 1 : 0;
        return (c == 0xFFFE || c == 0xFFFF) ? 0 : 1;
    };
    const QChar *p = text.constData();
    const QChar *end = p + text.size();
    // The first pass only scans: when nothing is dropped the text is returned as it is, and the
    // first drop switches to building a copy from the prefix already checked.
    for (const QChar *q = p; q < end;) {
        const int n = allowed(q, end);
        if (n == 0) {
            QString clean;
            clean.reserve(text.size());
            clean.append(p, int(q - p));
            for (const QChar *r = q; r < end;) {
                const int m = allowed(r, end);
                if (m > 0)
                    clean.append(r, m);
                // A dropped unit still moves the loop on by one; a high surrogate followed by no
                // low one loses only itself, and the next unit is checked on its own.
                r += qMax(m, 1);
            }
            return clean;
        }
        q += n;
    }
    return text;
}
