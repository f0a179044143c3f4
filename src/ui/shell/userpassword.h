#pragma once

#include <QString>

// The application's one password. The ini file keeps only its digest under
// "USER"/"password"; while no digest is stored, the default password applies.
class UserPassword
{
public:
    static const QString kDefaultPassword;
    static const QString kDefaultUserName;

    // MD5 of the password's Latin-1 bytes as 32 lower-case hexadecimal characters.
    // A password with characters outside Latin-1 is hashed from its UTF-8 bytes
    // instead, so that such passwords do not all collapse onto the same "?" text.
    static QString Digest(const QString &password);
    static QString DefaultDigest() { return Digest(kDefaultPassword); }

    // The digest in the ini file; empty when none is stored.
    static QString StoredDigest();
    // The digest that a login is checked against: the stored one, or the default
    // password's while none is stored.
    static QString EffectiveDigest();

    static bool StoreDigest(const QString &digest);
    static bool StoreUserName(const QString &name);
};
