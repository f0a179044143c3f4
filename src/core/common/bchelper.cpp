#include "core/common/bchelper.h"

#include "core/common/gfunction.h"
#include "core/common/logging.h"

#include <QFileInfo>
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

} // namespace bcHelper
