#pragma once

#include "ui/pages/dlglistbase.h"

namespace Ui {
class DlgFloorList;
}

// The floor list of a function: the floors under the current building node.
class DlgFloorList : public DlgListBase
{
    Q_OBJECT
public:
    DlgFloorList(CHOIDevMgr *pDevMgr, QWidget *parent = nullptr);
    ~DlgFloorList() override;

    QListWidget *GetListWidget() const override;

public slots:
    void slt_itemClicked(QListWidgetItem *item) override;

protected:
    void FillList(const QString &strFilter) override;
    // A click on an entry while the page has no current node.
    virtual void ClickWithoutNode(const QString &strText);

private:
    Ui::DlgFloorList *m_ui;
};
