#pragma once

#include <QByteArray>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QWidget>

class BatchSettingsThread;
class BatchTargetSource;
class CHOIDev;
class CHOIDevMgr;
class LabelAsButton;
class QLabel;
class QPushButton;
class QTimer;
class SettingDetailsView;
class SettingProfileForm;

// The SETTINGS panel of the batch operation window: a profile copied from the unit of the
// item last clicked in the window's tree, or loaded from a file, is applied to every unit
// checked in the tree. A worker (BatchSettingsThread) hands the lines over; each unit's
// progress is shown in the details table. One run at a time; closing the panel stops its
// run and waits for the worker.
class DlgBatchSettings : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kFlushMs = 100;

    DlgBatchSettings(BatchTargetSource *pWindow, CHOIDevMgr *pDevMgr, QWidget *parent = nullptr);
    ~DlgBatchSettings() override; // stops a run and waits for its worker

    // Set by the first run, never cleared: the window asks it before it closes.
    bool RunStarted() const { return m_bRunStarted; }
    // From APPLY until the worker's end (after all it reported) has arrived.
    bool IsRunning() const;
    int GetTargetCount() const { return m_nTargetCount; }

    SettingProfileForm *GetForm() const { return m_pForm; }
    SettingDetailsView *GetDetailsView() const { return m_pDetails; }
    BatchSettingsThread *GetWorker() const { return m_pThread; }

signals:
    void sig_clear();
    void sig_changeValue(QString ip, float progress, QString state);

public slots:
    void on_btnCopy_clicked();
    void on_btnBrowse_clicked();
    void on_btnApply_clicked();
    void slotOnNotifyUIEvent(CHOIDev *pDev, QByteArray strParamName, QByteArray strParamValue);
    void slt_timeoutTips();
    void on_btnCancel_clicked();
    void slt_onMessage(QString strMsg);
    void slt_onComplete(int nComplete);
    void slt_onSettingsLabelClicked();
    void slt_onSettingResult(QString strIP, float fProgress, int nState);

private slots:
    void slt_onRunFinished();
    // Shows what the worker reported since the last time.
    void slt_flushResults();

private:
    void ConnectOnce(CHOIDev *pDev);
    void StopRun();

    BatchTargetSource *m_pWindow;
    SettingProfileForm *m_pForm;
    QPushButton *m_pBtnCancel;
    LabelAsButton *m_pLabelDetails;
    QLabel *m_pLabelMessage;
    SettingDetailsView *m_pDetails;

    QPointer<CHOIDev> m_pCopySource; // the unit a copy was asked of
    QSet<const CHOIDev *> m_setConnected;
    int m_nTargetCount = 0;
    BatchSettingsThread *m_pThread = nullptr; // owned; the current or last run
    bool m_bDetailsShown = false;
    bool m_bRunStarted = false;
    bool m_bRunning = false; // from APPLY until the worker's end has arrived here

    // The worker's reports are shown together, a few times a second: a run over hundreds of
    // units must not repaint the table and the message for every report.
    struct T_tagRowChange
    {
        QString strIP;
        float fProgress = 0.f;
        QString strState;
    };
    QList<T_tagRowChange> m_listPendingRows;
    QString m_strPendingMessage;
    QTimer *m_pFlushTimer;
};
