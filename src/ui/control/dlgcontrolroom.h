#pragma once

#include "core/comm/basecomm.h"
#include "ui/pages/dlgbase.h"

#include <QByteArray>
#include <QHash>
#include <QModelIndex>
#include <QPointer>
#include <QSet>
#include <QVector>

class ControlSettingDelegate;
class DisplayPowerDelegate;
class QStandardItemModel;
class QTableView;

// The room list of the Control/monitor function: one table row per device of the floor,
// with what each unit reports (system power, input, display model, lamp hours), a button
// to its room page and ON / OFF buttons for its display.
class DlgControlRoom : public DlgBase
{
    Q_OBJECT
public:
    enum E_Column {
        E_COL_SETTING = 0,
        E_COL_ROOM = 1,
        E_COL_SYSPWR = 2,
        E_COL_INPUT = 3,
        E_COL_DISPLAY = 4,
        E_COL_DISPLAY_POWER = 5,
        E_COL_LAMP_HOURS = 6,
        E_COL_COUNT = 7,
    };

    DlgControlRoom(CHOIDevMgr *pDevMgr, QWidget *parent = nullptr);
    ~DlgControlRoom() override;

    QTableView *GetTableView() const { return m_pTableView; }

signals:
    // A room's settings button asks for the room page of the control function.
    void sig_onBtnSettingClickEvent(QTreeWidgetItem *item);

public slots:
    void slt_onLoadData(QString strSearchText) override;
    void slt_onSearchData(QString strSearchText) override;
    void slt_onSettingEvent(QModelIndex index);
    void slt_onDisplayPowerSwitchEvent(int type, QModelIndex index);
    void slotOnNotifyUIEvent(CHOIDev *pDev, QByteArray strParamName, QByteArray strParamValue);
    // The one outcome of a line the device was given; only the page's own ON / OFF lines and
    // the reads it asked again after one of them failed count.
    void slotOnCommandResult(CHOIDev *pDev, quint64 nTicket, QByteArray strLine, E_CommResult eResult);

private:
    void LoadTable();
    void SetCell(int nRow, int nColumn, const QString &strText);
    void FillRow(int nRow, const CHOIDev *pDev);
    // Empties what a row shows of its unit (all but the room): nothing known is shown.
    void ClearRowValues(const CHOIDev *pDev);
    void QueueReads(CHOIDev *pDev);
    // After a failed ON / OFF line: the row empties and asks the unit again.
    void RecheckRow(CHOIDev *pDev);
    void RefreshRows(const CHOIDev *pDev);
    void ConnectOnce(CHOIDev *pDev);
    // The device node of a row: the floor's child at that row, as long as it still holds
    // the device the row was made for; null otherwise.
    QTreeWidgetItem *RowNode(int nRow) const;

    QTableView *m_pTableView;
    QStandardItemModel *m_pModel = nullptr;
    ControlSettingDelegate *m_pSettingDelegate;
    DisplayPowerDelegate *m_pPowerDelegate;
    QVector<QPointer<CHOIDev>> m_listRowDevices; // the device of each row, as loaded
    QSet<const CHOIDev *> m_setConnected;        // devices whose notifications reach this page

    // A line of this page waiting for its outcome (tickets count per device): an ON / OFF
    // line, or a read asked again after one failed.
    struct T_tagPending
    {
        QPointer<CHOIDev> pDev;
        quint64 nTicket = 0;
        int nColumn = -1; // the column a read confirms; -1: an ON / OFF line
        bool bOn = false;
    };
    QVector<T_tagPending> m_listPending;
    // Columns of a unit whose values were not reported again since one of its ON / OFF lines
    // failed: the row leaves them empty rather than show what may no longer be so.
    QHash<const CHOIDev *, QSet<int>> m_mapUnconfirmed;
};
