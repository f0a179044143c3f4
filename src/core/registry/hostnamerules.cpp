/*
 * Decides whether a host name may be given to a unit. Check rejects a blank name first, then a
 * name whose prefix no product recognises, then a name another unit already carries. FindOwner is
 * split into FindCarriers, one case-insensitive walk of the device list, and OwnerAmong, which
 * passes over devices of the unit being renamed. The last two helpers split a name at its first
 * "-".
 */
#include "core/registry/hostnamerules.h"

#include "core/device/hoidev.h"
#include "core/registry/hoidevmgr.h"
#include "core/registry/locationindex.h"
#include "core/registry/productinfo.h"

HostNameRules::E_Verdict HostNameRules::Check(const CHOIDevMgr &mgr, const QString &strHostName,
                                              const CHOIDev *pDev, CHOIDev **ppOwner)
{
    // Cleared first, so every early return leaves the caller with no owner.
    if (ppOwner)
        *ppOwner = nullptr;
    // Input of only blanks counts as empty: "  " trims to "".
    if (strHostName.trimmed().isEmpty())
        return E_HN_EMPTY;
    if (!mgr.FindProduct(strHostName))
        return E_HN_UNKNOWN_PRODUCT;
    CHOIDev *pOwner = FindOwner(mgr, strHostName, pDev);
    if (ppOwner)
        *ppOwner = pOwner;
    return pOwner ? E_HN_IN_USE : E_HN_OK;
}

CHOIDev *HostNameRules::FindOwner(const CHOIDevMgr &mgr, const QString &strHostName, const CHOIDev *pExcept)
{
    return OwnerAmong(FindCarriers(mgr, strHostName), pExcept);
}

QList<CHOIDev *> HostNameRules::FindCarriers(const CHOIDevMgr &mgr, const QString &strHostName)
{
    QList<CHOIDev *> carriers;
    for (CHOIDev *pDev : mgr.GetDevices()) {
        if (pDev->GetHostName().compare(strHostName, Qt::CaseInsensitive) == 0)
            carriers.append(pDev);
    }
    return carriers;
}

CHOIDev *HostNameRules::OwnerAmong(const QList<CHOIDev *> &carriers, const CHOIDev *pExcept)
{
    for (CHOIDev *pDev : carriers) {
        // A device that shares pExcept's non-empty MAC belongs to the same unit, so it is passed
        // over rather than reported as the owner. With no pExcept, the first carrier is the owner.
        if (!pExcept || !CLocationIndex::IsSameUnit(pDev, pExcept))
            return pDev;
    }
    return nullptr;
}

QStringList HostNameRules::KnownPrefixes(const CHOIDevMgr &mgr)
{
    QStringList listPrefixes;
    for (const ProductInfo *pProduct : mgr.GetProducts()) {
        // The same test FindProduct makes: only a product of a known type stands for a model.
        if (!pProduct->m_strId.isEmpty() && mgr.FindProduct(pProduct->m_strId + QLatin1String("-x")) &&
            !listPrefixes.contains(pProduct->m_strId))
            listPrefixes << pProduct->m_strId;
    }
    return listPrefixes;
}

QString HostNameRules::PrefixOf(const QString &strHostName)
{
    return strHostName.section(QLatin1Char('-'), 0, 0);
}

QString HostNameRules::RoomPartOf(const QString &strHostName)
{
    // section(..., 1) keeps everything after the first "-", so "A-B-C" gives "B-C". For "A-" and
    // "A" it gives "", so the whole name is returned.
    const QString room = strHostName.section(QLatin1Char('-'), 1);
    return room.isEmpty() ? strHostName : room;
}
