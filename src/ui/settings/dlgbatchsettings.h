#pragma once

#include "core/comm/basecomm.h"
#include "ui/settings/batchsettingsthread.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QWidget>

class BatchTargetSource;
class LineFailureNotice;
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
//
// A unit's row follows its lines beyond the hand-over: a line that ends failed (unanswered,
// refused, the unit dropped or went offline) turns the row into a failure naming how many of
// its lines failed, also after the run. A unit that would get the host name another unit
// already carries gets every line but that one, and its row says so.
class DlgBatchSettings : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kFlushMs = 100;
    static const char *const kCompletedText;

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
    // The worker handed target nTarget's lines over with these tickets.
    void slt_onLinesQueued(int nTarget, QList<quint64> tickets);
    // The one outcome of a line a target's queue took.
    void slotOnCommandResult(CHOIDev *pDev, quint64 nTicket, QByteArray strLine, E_CommResult eResult);

private slots:
    void slt_onRunFinished();
    // Shows what the worker reported since the last time.
    void slt_flushResults();

private:
    // What the row of a unit of the current run says once its lines went over.
    struct T_tagFollow
    {
        QString strIP;
        QString strNote;          // why a line was left out, or empty
        QSet<quint64> setAwaited; // tickets of its lines without an outcome yet
        QSet<quint64> setEarly;   // failures heard before its tickets were known
        int nLines = 0;
        int nFailed = 0; // refused at the hand-over, or ended failed later
        bool bTicketsKnown = false;
        bool bCompleted = false; // the worker's state 2 arrived
    };

    void ConnectOnce(CHOIDev *pDev);
    void FollowResults(CHOIDev *pDev);
    void StopRun();
    QList<BatchSettingsThread::T_tagTarget> TakeTargets(const QList<CHOIDev *> &devices,
                                                        const QStringList &commands);
    static QString EndStateOf(const T_tagFollow &follow);

    BatchTargetSource *m_pWindow;
    SettingProfileForm *m_pForm;
    QPushButton *m_pBtnCancel;
    LabelAsButton *m_pLabelDetails;
    QLabel *m_pLabelMessage;
    SettingDetailsView *m_pDetails;

    QPointer<CHOIDev> m_pCopySource; // the unit a copy was asked of
    QSet<const CHOIDev *> m_setConnected;
    QSet<const CHOIDev *> m_setResultConnected; // whose OnCommandResult reaches this panel
    CHOIDevMgr *m_pDevMgr;
    QList<T_tagFollow> m_listFollow;           // the current run's targets, in order
    QHash<const CHOIDev *, int> m_followOfDev; // into m_listFollow
    QHash<QString, int> m_followOfIp;          // into m_listFollow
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
    LineFailureNotice *m_pCopyNotice; // the copy request, followed to its outcome
};
