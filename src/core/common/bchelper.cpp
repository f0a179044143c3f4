/*
 * Guards the application's ini file and parses address lists typed as text. Reading, writing and
 * checking the ini all run IsAppIniSound first. It checks the line structure and looks for a typed
 * "@Variant(" value in the decoded text, then lets QSettings parse the whole file. CheckAppIni
 * renames a file that fails these checks to a timestamped name. A separate group expands comma
 * lists of IPv4 addresses and ranges, and another function pulls the runs of digits out of a text.
 */
#include "core/common/bchelper.h"

#include "core/common/gfunction.h"
#include "core/common/logging.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSettings>

namespace bcHelper {

namespace {
// Builds the settings key; section "Net" and key "Port" give "/Net/Port".
QString keyPath(const QString &section, const QString &key)
{
    return QStringLiteral("/%1/%2").arg(section, key);
}

// The text as the settings class decodes it, without its quotes: every escape ("\x40",
// "\100", a backslash before a line end) replaced by what it stands for. A stored typed
// value can only come out of a "@Variant(" in this text (not preceded by another "@"),
// whichever quotes, escapes or line continuations spell it.
QString decodedIniText(const QByteArray &raw)
{
    const QString text = QString::fromLatin1(raw);
    QString decoded;
    decoded.reserve(text.size());
    // Gives the value of c in the base, or -1. The ASCII check is there because QChar::isDigit
    // also accepts other scripts' digits. For example, 'f' in base 8 gives 15, which is not below
    // 8, so the result is -1.
    const auto digit = [](QChar c, int base) -> int {
        const int d = c.isDigit() && c.unicode() < 128                   ? c.unicode() - '0'
                      : (c >= QLatin1Char('a') && c <= QLatin1Char('f')) ? c.unicode() - 'a' + 10
                      : (c >= QLatin1Char('A') && c <= QLatin1Char('F')) ? c.unicode() - 'A' + 10
                                                                         : -1;
        return d < base ? d : -1;
    };
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // Quotes are dropped wherever they stand, so a "@Variant(" broken up by quotes still joins
        // up in the decoded text.
        if (c == QLatin1Char('"'))
            continue;
        // A backslash that is the last character is kept as it is.
        if (c != QLatin1Char('\\') || i + 1 >= text.size()) {
            decoded += c;
            continue;
        }
        const QChar e = text.at(++i);
        if (e == QLatin1Char('\n') || e == QLatin1Char('\r')) {
            // a continued line
            if (e == QLatin1Char('\r') && i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n'))
                ++i;
            continue;
        }
        int base = 0;
        quint32 value = 0;
        // "\x" is a hex escape only when a hex digit follows. Otherwise base stays 0 and the 'x'
        // itself is appended.
        if (e == QLatin1Char('x') && i + 1 < text.size() && digit(text.at(i + 1), 16) >= 0)
            base = 16;
        else if (digit(e, 8) >= 0) {
            base = 8;
            value = quint32(digit(e, 8));
        }
        if (base == 0) {
            decoded += e;
            continue;
        }
        // Digits are taken greedily with no length limit. "\101" gives 1*64 + 0*8 + 1 = 65, which
        // is 'A'.
        while (i + 1 < text.size() && digit(text.at(i + 1), base) >= 0)
            value = value * quint32(base) + quint32(digit(text.at(++i), base));
        // Only the low 16 bits of a long run of digits are kept.
        decoded += QChar(ushort(value & 0xFFFF));
    }
    return decoded;
}

bool isSoundIniText(const QByteArray &raw)
{
    const QList<QByteArray> lines = raw.split('\n');
    for (QByteArray line : lines) {
        if (line.endsWith('\r'))
            line.chop(1);
        for (const char c : line) {
            // A tab is the only control character allowed. A CR is accepted only at the end of a
            // line, where it was chopped above.
            if (uchar(c) < 0x20 && c != '\t')
                return false; // a NUL or another control character: no text we wrote
        }
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(';') || line.startsWith('#'))
            continue;
        // A section header must close on its own line.
        if (line.startsWith('[')) {
            if (!line.endsWith(']'))
                return false;
            continue;
        }
    }
    // "@@" at the start of a value is the escape of a text that begins with "@".
    const QString decoded = decodedIniText(raw);
    const QLatin1String typed("@Variant(");
    // Every "@Variant(" must follow an "@". The search resumes one character further so that
    // overlapping occurrences are checked too.
    for (int pos = decoded.indexOf(typed); pos >= 0; pos = decoded.indexOf(typed, pos + 1)) {
        if (pos == 0 || decoded.at(pos - 1) != QLatin1Char('@'))
            return false;
    }
    return true;
}

} // namespace

bool IsAppIniSound(const QString &file)
{
    const QFileInfo info(file);
    // A missing file counts as sound: writing creates it, and reading yields empty values.
    if (!info.exists())
        return true;
    if (!info.isFile() || info.size() > kMaxAppIniBytes)
        return false;
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly))
        return true; // not readable: the settings class reads nothing and writes nothing
    // Reads at most one byte past the limit, so a file that grew after the size check still fails.
    if (!isSoundIniText(in.read(kMaxAppIniBytes + 1)))
        return false;
    QSettings settings(file, QSettings::IniFormat);
    // The keys are listed only to force the parse, so that status() reflects a format error.
    settings.allKeys(); // parses every section
    return settings.status() != QSettings::FormatError;
}

E_IniCheck CheckAppIni(const QString &file, QString *pKeptAs)
{
    if (pKeptAs)
        pKeptAs->clear();
    if (IsAppIniSound(file))
        return E_IC_SOUND;
    const QString base = file + QStringLiteral(".damaged-") +
                         QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-hhmmss"));
    QString keptAs = base;
    // Tries the suffixes "-2" to "-99". If they are all taken, the rename targets an existing
    // name; QFile::rename refuses that, and E_IC_NOT_KEPT is returned.
    for (int n = 2; QFileInfo::exists(keptAs) && n < 100; ++n)
        keptAs = base + QLatin1Char('-') + QString::number(n);
    if (!QFile::rename(file, keptAs)) {
        qCWarning(lcCommon) << "@@@ the ini file" << file << "is damaged and cannot be moved aside";
        return E_IC_NOT_KEPT;
    }
    qCWarning(lcCommon) << "@@@ the ini file" << file << "is damaged; kept as" << keptAs;
    if (pKeptAs)
        *pKeptAs = keptAs;
    return E_IC_KEPT_ASIDE;
}

QString ReadAppIniConfig(const QString &file, const QString &section, const QString &key)
{
    QString value;
    // A damaged file reads as an empty value, the same as a missing key.
    if (!IsAppIniSound(file)) {
        qCWarning(lcCommon) << "@@@ the ini file" << file << "is damaged; not read";
    } else if (QFileInfo::exists(file)) {
        QSettings settings(file, QSettings::IniFormat);
        const QVariant stored = settings.value(keyPath(section, key));
        // An unquoted value with commas (an ini edited by hand) reads as a list: its items
        // are the text between the commas.
        value = stored.userType() == QMetaType::QStringList ? stored.toStringList().join(QLatin1Char(','))
                                                            : stored.toString();
    }
    qCDebug(lcCommon) << "ini read" << keyPath(section, key) << "=" << value;
    return value;
}

bool WriteAppIniConfig(const QString &file, const QString &section, const QString &key, const QString &value)
{
    if (!IsAppIniSound(file)) {
        qCWarning(lcCommon) << "@@@ the ini file" << file << "is damaged; not written";
        return false;
    }
    QSettings settings(file, QSettings::IniFormat);
    settings.setValue(keyPath(section, key), value);
    settings.sync();
    // Status is checked only after sync(), since the write to disk happens there.
    if (settings.status() != QSettings::NoError) {
        qCWarning(lcCommon) << "@@@ cannot write" << keyPath(section, key) << "to" << file
                            << (settings.status() == QSettings::AccessError ? "(access denied)"
                                                                            : "(format error)");
        return false;
    }
    return true;
}

QString GetAppIniPath()
{
    return GetDocumentsSubPath(QStringLiteral("DurezIzedavi")) + QStringLiteral("Orvix.ini");
}

namespace {
// One dotted IPv4 address, nothing around it.
bool IsRangeAddress(const QString &text)
{
    // Each part is 0 to 255; one or two leading zeros are allowed, as in "010".
    static const QRegularExpression pattern(QRegularExpression::anchoredPattern(
        QStringLiteral("((2[0-4]\\d|25[0-5]|[01]?\\d\\d?)\\.){3}(2[0-4]\\d|25[0-5]|[01]?\\d\\d?)")));
    return pattern.match(text).hasMatch();
}

QString RangeAddress(int s1, int s2, int s3, int s4)
{
    return QStringLiteral("%1.%2.%3.%4").arg(s1).arg(s2).arg(s3).arg(s4);
}

// A part of a range end: decimal, text that is no number reads as 0.
int RangeOctet(const QString &text)
{
    bool ok = false;
    const qlonglong value = text.trimmed().toLongLong(&ok);
    if (!ok)
        return 0;
    return int(qBound<qlonglong>(-1, value, 256)); // anything outside 0..255 stays outside
}

qint8 ExpandRangeItem(const QString &item, QList<QString> &out)
{
    const QString part = item.trimmed();
    const int dash = part.indexOf(QLatin1Char('-'));
    const QString start = part.left(dash).trimmed();
    if (!IsRangeAddress(start))
        return -1;
    // The end of a range must be exactly two dotted parts. "2.3" passes, while "3" or "1.2.3" give
    // -2.
    const QStringList end = part.mid(dash + 1).trimmed().split(QLatin1Char('.'), Qt::KeepEmptyParts);
    if (end.size() != 2)
        return -2;
    const int e3 = RangeOctet(end.at(0));
    const int e4 = RangeOctet(end.at(1));
    if (e3 < 0 || e3 > 255)
        return -3;
    if (e4 < 0 || e4 > 255)
        return -4;
    const QStringList s = start.split(QLatin1Char('.'));
    const int s1 = s.at(0).toInt(), s2 = s.at(1).toInt(), s3 = s.at(2).toInt(), s4 = s.at(3).toInt();
    if (e3 < s3)
        return -5;
    if (e3 == s3 && e4 < s4)
        return -6;
    for (int y = s3; y <= e3; ++y) {
        const int from = y == s3 ? s4 : 0;
        const int to = y == e3 ? e4 : 255;
        for (int x = from; x <= to; ++x)
            out.append(RangeAddress(s1, s2, y, x));
    }
    return 0;
}
} // namespace

// Stops at the first bad item with its code. Addresses appended for earlier items stay in out. An
// empty text is one empty item and gives -7.
qint8 ParserIPRange(const QString &text, QList<QString> &out)
{
    const QStringList items = text.split(QLatin1Char(','), Qt::KeepEmptyParts);
    qCDebug(lcCommon) << "range items:" << items.size();
    for (const QString &item : items) {
        if (!item.contains(QLatin1Char('-'))) {
            if (!IsRangeAddress(item)) // not trimmed: a space makes the item invalid
                return -7;
            out.append(item);
            continue;
        }
        const qint8 result = ExpandRangeItem(item, out);
        if (result < 0)
            return result;
    }
    return 0;
}

// Appends each run of ASCII digits to out without clearing it, and returns the number of runs;
// "a12b3" adds "12" and "3" and returns 2.
int getDigitInStr(const QString &text, QStringList &out)
{
    int nFound = 0;
    int nStart = -1;
    // The loop runs one step past the end, so a run that ends the text is flushed too.
    for (int i = 0; i <= text.size(); ++i) {
        const bool bDigit =
            i < text.size() && text.at(i) >= QLatin1Char('0') && text.at(i) <= QLatin1Char('9');
        if (bDigit && nStart < 0) {
            nStart = i;
        } else if (!bDigit && nStart >= 0) {
            out.append(text.mid(nStart, i - nStart));
            ++nFound;
            nStart = -1;
        }
    }
    return nFound;
}

} // namespace bcHelper
