#pragma once

#include "ui/pages/locationnoderef.h"

#include <QDialog>
#include <QString>

class CHOIDev;
class CHOIDevMgr;
class QTreeWidgetItem;

// A page of the page area: it shows one location-tree node (set by the main window before
// the page is shown) and loads or filters itself when asked through its two signals.
// The node belongs to the tree: the page holds it by its place and asks the tree for it
// each time, so GetCurrentItem() is null once the tree no longer has that node.
class DlgBase : public QDialog
{
    Q_OBJECT
public:
    DlgBase(CHOIDevMgr *pDevMgr, QWidget *parent = nullptr);

    void SetCurrentItem(QTreeWidgetItem *pItem) { m_currentItem = LocationNodeRef(pItem); }
    QTreeWidgetItem *GetCurrentItem() const { return m_currentItem.Item(); }
    CHOIDevMgr *GetDevMgr() const { return m_pDevMgr; }

    // The device of the current node for a room page. Without a node or device it tells
    // the user "Please select a room device." and returns null; an offline device is
    // returned with bOnline false after "The device is not online.".
    CHOIDev *GetCurrentRoomDevice(bool &bOnline);

signals:
    void sig_onLoadData(QString strSearchText);
    void sig_onSearchData(QString strSearchText);

public slots:
    virtual void slt_onLoadData(QString strSearchText);
    virtual void slt_onSearchData(QString strSearchText);

private:
    CHOIDevMgr *m_pDevMgr;
    LocationNodeRef m_currentItem;
};
