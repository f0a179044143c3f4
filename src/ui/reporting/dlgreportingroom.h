#pragma once

#include "ui/pages/dlgroomlist.h"

class UsageSummaryPanel;

// The room list of the Reporting function, beside the usage summary of the floor's rooms.
class DlgReportingRoom : public DlgRoomList
{
    Q_OBJECT
public:
    DlgReportingRoom(CHOIDevMgr *pDevMgr, QWidget *parent = nullptr);

    UsageSummaryPanel *GetSummaryPanel() const { return m_pSummary; }

public slots:
    void slt_onLoadData(QString strSearchText) override;

protected:
    // A usage room entry opens the node with the entry's text.
    bool IsEntryNode(const QTreeWidgetItem *pNode, const QListWidgetItem *pEntry,
                     const CHOIDev *pDev) const override;

private:
    UsageSummaryPanel *m_pSummary;
};
