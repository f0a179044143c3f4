#include "core/common/bchelper.h"

#include "core/common/gfunction.h"
#include "core/common/logging.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QSettings>

namespace bcHelper {

namespace {
QString keyPath(const QString &section, const QString &key)
{
    return QStringLiteral("/%1/%2").arg(section, key);
}
} // namespace

QString ReadAppIniConfig(const QString &file, const QString &section, const QString &key)
{
    QString value;
    if (QFileInfo::exists(file)) {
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
    QSettings settings(file, QSettings::IniFormat);
    settings.setValue(keyPath(section, key), value);
    settings.sync();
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

} // namespace bcHelper
