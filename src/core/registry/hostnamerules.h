#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class CHOIDev;
class CHOIDevMgr;

// What a host name must be before it is written into a unit. The registry finds a unit's
// model by the host-name prefix before the first "-" (FindProduct); a unit whose new name no
// product recognises is skipped by every search and can no longer be renamed from here. The
// pages tell units apart by host name, so two units never share one.
class HostNameRules
{
public:
    enum E_Verdict {
        E_HN_OK = 0,
        E_HN_EMPTY,           // nothing typed
        E_HN_UNKNOWN_PRODUCT, // no product of the configuration has its prefix
        E_HN_IN_USE,          // another unit already carries it
    };

    // Judges strHostName as the new host name of pDev (which may be none). ppOwner, when
    // given, receives the other unit that carries the name (E_HN_IN_USE), else none.
    static E_Verdict Check(const CHOIDevMgr &mgr, const QString &strHostName, const CHOIDev *pDev,
                           CHOIDev **ppOwner = nullptr);
    // The unit other than pExcept that carries the host name (compared without regard to case,
    // as the network compares names), or none.
    static CHOIDev *FindOwner(const CHOIDevMgr &mgr, const QString &strHostName, const CHOIDev *pExcept);
    // The same in two steps, for asking about many units at once: every device that carries
    // the host name, in device-list order (one walk of the list), then the first of them that
    // is not the unit pExcept.
    static QList<CHOIDev *> FindCarriers(const CHOIDevMgr &mgr, const QString &strHostName);
    static CHOIDev *OwnerAmong(const QList<CHOIDev *> &carriers, const CHOIDev *pExcept);
    // The prefixes the product configuration recognises, in file order, each once.
    static QStringList KnownPrefixes(const CHOIDevMgr &mgr);
    // The prefix before the first "-" (the whole name when it has none): what FindProduct
    // looks the model up by.
    static QString PrefixOf(const QString &strHostName);
    // The room part after that prefix ("N101" of "OVT400-N101"); the whole name when it has
    // no "-" or nothing after it.
    static QString RoomPartOf(const QString &strHostName);
};
