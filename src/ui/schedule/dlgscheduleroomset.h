#pragma once

#include "ui/pages/dlgbase.h"

#include <QByteArray>
#include <QPointer>
#include <QSet>

class QButtonGroup;
struct T_tagSchedule;

namespace Ui {
class DlgScheduleRoomSet;
}

// The schedule page of one room: one of eight functions (display power, system power,
// input select), a time of day, a recurrence pattern and a range make a schedule of the
// room's device; the device's schedules are listed and can be removed. One schedule per
// function: choosing a function that is already scheduled replaces that schedule. The
// device list is saved after every change.
class DlgScheduleRoomSet : public DlgBase
{
    Q_OBJECT
public:
    // Button ids of the function group.
    enum E_Function {
        E_FN_DISPLAY_OFF = 0,
        E_FN_DISPLAY_ON = 1,
        E_FN_SYSTEM_OFF = 2,
        E_FN_SYSTEM_ON = 3,
        E_FN_INPUT_1 = 4, // to E_FN_INPUT_1 + 3 for input 4
    };
    static constexpr int kDefaultOccurrences = 10;
    static constexpr int kMaxOccurrences = 9999;
    static constexpr int kInputTextWidth = 90; // pixels of an input's name on its button

    DlgScheduleRoomSet(CHOIDevMgr *pDevMgr, QWidget *parent = nullptr);
    ~DlgScheduleRoomSet() override;

    QButtonGroup *GetFunctionGroup() const { return m_pFunctionGroup; }

public slots:
    void slt_onLoadData(QString strSearchText) override;
    void slt_onSearchData(QString strSearchText) override;
    void slt_onBtnGroupEvent(int index);
    void on_pBOK_clicked();
    void on_rBDaily_toggled(bool checked);
    void on_rBWeekly_toggled(bool checked);
    void on_rBMoothly_toggled(bool checked);
    void on_rBYearly_toggled(bool checked);
    void on_rBNoEndDate_toggled(bool checked);
    void on_rBEndAfter_toggled(bool checked);
    void on_rBEndby_toggled(bool checked);
    void on_treeWidgetShc_itemSelectionChanged();
    void on_pBRemove_clicked();
    void slotOnNotifyUIEvent(CHOIDev *pDev, QByteArray strParamName, QByteArray strParamValue);
    void on_pBCancel_clicked();

private:
    void ConnectOnce(CHOIDev *pDev);
    void FillList();
    // Shows an input's name on its button (input 1..4).
    void SetInputText(int nInput, const QString &strText);
    void ResetForm();
    void SaveDevList();
    // The pattern values the form asks for; false (after telling the user) when a weekly
    // or monthly pattern has nothing ticked.
    bool ReadPatternValues(QList<qint32> &listValues);
    // The end rule of the form into the record; false (after telling the user) when it
    // cannot be kept.
    bool ReadRange(T_tagSchedule &schedule);

    Ui::DlgScheduleRoomSet *m_ui;
    QButtonGroup *m_pFunctionGroup;
    bool m_bFunctionChosen = false;
    QString m_strCommand;
    QString m_strCommandShow;
    int m_nPattern = 3; // E_SchedulePattern
    int m_nEndType = 1; // E_ScheduleEnd
    QPointer<CHOIDev> m_pDev;
    QString m_strSinkSwMode;              // kept, not shown
    QSet<const CHOIDev *> m_setConnected; // devices whose notifications reach this page
};
