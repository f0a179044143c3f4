#pragma once

#include <QString>

class CHOIDev;

// What a device asks of the registry that owns it. The registry implements it; a device
// without one (a null pointer) shows its host name.
class IDeviceDirectory
{
public:
    virtual ~IDeviceDirectory() = default;

    // The name a unit is shown with, derived from its host name and the product it
    // belongs to ("<product name>-<rest of the host name>"), or the host name itself.
    virtual QString GetDisplayName(const QString &strHostName) const = 0;

    // A schedule of the device is firing (bCounted: its remaining count changed). True when
    // the directory records the firing (the window it fired in, the count) on disk first:
    // the device then holds the command lines until ReleaseHeldScheduleLines. False: the
    // lines go out at once.
    virtual bool RecordScheduleFiring(CHOIDev *pDev, bool bCounted)
    {
        Q_UNUSED(pDev)
        Q_UNUSED(bCounted)
        return false;
    }
};
