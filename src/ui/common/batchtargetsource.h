#pragma once

#include <QList>

class CHOIDev;

// What a batch panel asks of the batch operation window that holds it: the devices checked in
// its tree (the targets, in tree order) and the device of the item last clicked (the source
// of a settings copy). Panels see only this, so they need not know the window.
class BatchTargetSource
{
public:
    virtual ~BatchTargetSource() = default;

    // Fills devices with the checked devices in tree order and returns their number.
    virtual int GetCheckedDevices(QList<CHOIDev *> &devices) const = 0;
    // The device of the item last clicked. With none, "Please select a room device." is shown
    // and nullptr returned; an offline device shows "The device is not online." and is
    // returned with *pbUsable false (the callers stop).
    virtual CHOIDev *GetSourceDevice(bool *pbUsable) const = 0;
};
