#pragma once

#include <QString>

// What a device asks of the registry that owns it. The registry implements it; a device
// without one (a null pointer) shows its host name.
class IDeviceDirectory
{
public:
    virtual ~IDeviceDirectory() = default;

    // The name a unit is shown with, derived from its host name and the product it
    // belongs to ("<product name>-<rest of the host name>"), or the host name itself.
    virtual QString GetDisplayName(const QString &strHostName) const = 0;
};
