#pragma once

#include "ui/pages/dlglistbase.h"

namespace Ui {
class DlgRoomList;
}

// The room list of a function: the devices under the current floor node, shown by host
// name; each entry carries its device.
class DlgRoomList : public DlgListBase
{
    Q_OBJECT
public:
    DlgRoomList(CHOIDevMgr *pDevMgr, QWidget *parent = nullptr);
    ~DlgRoomList() override;

    QListWidget *GetListWidget() const override;
    // The device an entry stands for, or null (also when it left the registry meanwhile).
    CHOIDev *EntryDevice(const QListWidgetItem *pEntry) const;

public slots:
    void slt_itemClicked(QListWidgetItem *item) override;

protected:
    void FillList(const QString &strFilter) override;
    // Whether the tree node pNode is the one a click on pEntry (device pDev) opens.
    virtual bool IsEntryNode(const QTreeWidgetItem *pNode, const QListWidgetItem *pEntry,
                             const CHOIDev *pDev) const;

private:
    Ui::DlgRoomList *m_ui;
};
