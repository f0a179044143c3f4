#pragma once

#include "ui/pages/dlglistbase.h"

namespace Ui {
class DlgBuildingList;
}

// The building list of a function: every building of the registry in case-insensitive
// order, filtered by the search text. It does not depend on the current node.
class DlgBuildingList : public DlgListBase
{
    Q_OBJECT
public:
    DlgBuildingList(CHOIDevMgr *pDevMgr, QWidget *parent = nullptr);
    ~DlgBuildingList() override;

    QListWidget *GetListWidget() const override;

public slots:
    void slt_itemClicked(QListWidgetItem *item) override;

protected:
    void FillList(const QString &strFilter) override;

private:
    Ui::DlgBuildingList *m_ui;
};
