#pragma once

#include "ui/pages/dlgbase.h"

class QListWidget;
class QListWidgetItem;

// What the building, floor and room lists share: their two signals, the refill on every
// load or search, and the look of an entry (one centred line, 40 high, bordered).
class DlgListBase : public DlgBase
{
    Q_OBJECT
public:
    DlgListBase(CHOIDevMgr *pDevMgr, QWidget *parent = nullptr);

    // The page's list widget.
    virtual QListWidget *GetListWidget() const = 0;

signals:
    void sig_onListCtrlClickEvent(QTreeWidgetItem *item);
    void sig_onListCtrlClickGetText(QString strText);

public slots:
    void slt_onLoadData(QString strSearchText) override;
    void slt_onSearchData(QString strSearchText) override;
    virtual void slt_itemClicked(QListWidgetItem *item);

protected:
    // Refills the list with the entries matching strFilter (empty: all).
    virtual void FillList(const QString &strFilter) = 0;
    // Removes every entry (and any widget placed on one) and restyles the list.
    void ClearList();
    QListWidgetItem *AddEntry(const QString &strText);
};
