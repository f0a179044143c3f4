#pragma once

#include "ui/common/progressdetailsmodel.h"

class CHOIDevMgr;

// The rows of a settings run: the room shown for an IP address is the host name of the
// registry's device with that address; an address the registry does not know gets no row.
class SettingTableModel : public ProgressDetailsModel
{
    Q_OBJECT
public:
    explicit SettingTableModel(const CHOIDevMgr *pDevMgr, QObject *parent = nullptr);
};
