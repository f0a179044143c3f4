#pragma once

#include "ui/pages/dlgfloorlist.h"

// The floor list of the Control/monitor function.
class DlgControlFloor : public DlgFloorList
{
    Q_OBJECT
public:
    DlgControlFloor(CHOIDevMgr *pDevMgr, QWidget *parent = nullptr);

protected:
    // Without a current node the entry is announced by its text, as on a building list.
    void ClickWithoutNode(const QString &strText) override;
};
