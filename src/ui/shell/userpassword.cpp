/*
 * Reads and writes the one password's MD5 digest and the user name in the application's ini file,
 * under the USER section. EffectiveDigest falls back to the default password's digest whenever
 * StoredDigest comes back empty.
 */
#include "ui/shell/userpassword.h"

#include "core/common/bchelper.h"

#include <QCryptographicHash>

namespace {
const QString kSection = QStringLiteral("USER");
const QString kPasswordKey = QStringLiteral("password");
const QString kNameKey = QStringLiteral("name");

// True when every character fits in one byte, so toLatin1 loses nothing. An empty text counts as
// Latin-1.
bool IsLatin1(const QString &text)
{
    for (const QChar c : text) {
        if (c.unicode() > 0xFF)
            return false;
    }
    return true;
}
} // namespace

const QString UserPassword::kDefaultPassword = QStringLiteral("tavik");
const QString UserPassword::kDefaultUserName = QStringLiteral("admin");

QString UserPassword::Digest(const QString &password)
{
    const QByteArray bytes = IsLatin1(password) ? password.toLatin1() : password.toUtf8();
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex());
}

QString UserPassword::StoredDigest()
{
    return bcHelper::ReadAppIniConfig(bcHelper::GetAppIniPath(), kSection, kPasswordKey);
}

QString UserPassword::EffectiveDigest()
{
    const QString stored = StoredDigest();
    // Any empty stored value lets the default password in, whether the key is missing or holds
    // empty text.
    return stored.isEmpty() ? DefaultDigest() : stored;
}

bool UserPassword::StoreDigest(const QString &digest)
{
    return bcHelper::WriteAppIniConfig(bcHelper::GetAppIniPath(), kSection, kPasswordKey, digest);
}

bool UserPassword::StoreUserName(const QString &name)
{
    return bcHelper::WriteAppIniConfig(bcHelper::GetAppIniPath(), kSection, kNameKey, name);
}
