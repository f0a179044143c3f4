/*
 * Base of the function pages: it routes the load and search signals to virtual slots, which do
 * nothing here. It also turns the current tree node into a room device, warning the user when
 * there is none or it is offline.
 */
#include "ui/pages/dlgbase.h"

#include "core/device/hoidev.h"
#include "core/registry/hoidevmgr.h"
#include "ui/common/messagebox.h"
#include "ui/pages/locationnode.h"

DlgBase::DlgBase(CHOIDevMgr *pDevMgr, QWidget *parent) : QDialog(parent), m_pDevMgr(pDevMgr)
{
    // The slots are virtual, so each emit reaches the subclass's override rather than these empty
    // bodies.
    connect(this, &DlgBase::sig_onLoadData, this, &DlgBase::slt_onLoadData);
    connect(this, &DlgBase::sig_onSearchData, this, &DlgBase::slt_onSearchData);
}

CHOIDev *DlgBase::GetCurrentRoomDevice(bool &bOnline)
{
    bOnline = false;
    CHOIDev *pDev = LocationNode::Device(GetCurrentItem());
    if (!pDev) {
        ShowCriticalBox(this, tr("Critical"), tr("Please select a room device."));
        return nullptr;
    }
    bOnline = pDev->IsOnline();
    if (!bOnline)
        ShowCriticalBox(this, tr("Critical"), tr("The device is not online."));
    return pDev;
}

void DlgBase::slt_onLoadData(QString)
{
}

void DlgBase::slt_onSearchData(QString)
{
}
