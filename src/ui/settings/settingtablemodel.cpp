/*
 * Gives each settings row the room name found by its IP address in the registry.
 */
#include "ui/settings/settingtablemodel.h"

#include "core/device/hoidev.h"
#include "core/registry/hoidevmgr.h"

#include <QPointer>

SettingTableModel::SettingTableModel(const CHOIDevMgr *pDevMgr, QObject *parent)
    : ProgressDetailsModel(parent)
{
    // QPointer: once the registry is destroyed, lookups give an empty name.
    const QPointer<const CHOIDevMgr> registry(pDevMgr);
    SetNameLookup([registry](const QString &strIP) {
        const CHOIDev *pDev = registry ? registry->FindDeviceByIp(strIP) : nullptr;
        return pDev ? pDev->GetHostName() : QString();
    });
}
