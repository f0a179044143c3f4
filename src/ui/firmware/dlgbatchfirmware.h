#pragma once

#include <QHash>
#include <QPointer>
#include <QSet>
#include <QVariant>
#include <QWidget>

namespace Ui {
class DlgBatchFirmware;
}
class BatchTargetSource;
class CHOIDev;
class HttpConnect;
class QThread;
class ProgressDetailsView;
class QLabel;

// The FIRMWARE panel of the batch operation window: uploads one package to every unit
// checked in the window's tree at once, sends each the install request, and follows every
// unit in a details table (ARM or MCU). A run ends when every target has ended, handed over
// or failed; only then are the buttons usable again.
class DlgBatchFirmware : public QWidget
{
    Q_OBJECT
public:
    DlgBatchFirmware(BatchTargetSource *pWindow, QWidget *parent = nullptr);
    // Uploads still running are aborted; nothing of them reports back.
    ~DlgBatchFirmware() override;

    // Set by the first UPDATE that starts a run, never cleared: the window asks before closing.
    bool RunStarted() const { return m_bRunStarted; }
    // Targets of the current run that have not ended yet.
    int RunningCount() const { return m_mapHttp.size(); }

signals:
    void sig_onARMClear();
    void sig_onMCUClear();
    void sig_onARMChangeValue(QString ip, float progress, QString state);
    void sig_onMCUChangeValue(QString ip, float progress, QString state);
    void sig_onMCUChangeValue(QString ip, QString state);

public slots:
    void on_btnARMBrowse_clicked();
    void on_btnARMUpdate_clicked();
    void on_btnMCUBrowse_clicked();
    void on_btnMCUUpdate_clicked();
    void slotHttpSendBytes(QString strIP, float fPerComplete, uchar u8Type);
    void slotHttpFinish(QString strDevName, uchar u8Type, QVariant code);
    void slt_onARMLabelClicked();
    void slt_onMCULabelClicked();
    void slot_onInstallProgress(QString strIP, float progress);
    void slotOnNotifyUIEvent(CHOIDev *pDev, QByteArray strParamName, QByteArray strParamValue);

private:
    struct UpgradeRecord
    {
        QPointer<CHOIDev> pDev;
        int nStage = 0;              // 0 uploading, 1 install request sent
        bool bStarted = false;       // the first progress report has been shown
        bool bCompleteShown = false; // "Uploading complete." has been shown (MCU)
        float fProgress = 0;         // last shown
    };

    void Browse(uchar u8Type);
    void Update(uchar u8Type);
    void ChangeRow(uchar u8Type, const QString &strIP, float fProgress, const QString &strState);
    void EndTarget(const QString &strIP);
    void SetButtonsEnabled(bool bEnabled);
    QLabel *StatusLabel(uchar u8Type) const;
    QString Counted(const QString &strText) const; // "%1/%2(...)"
    QString DeviceName(const QString &strIP) const;
    void AbortAll();
    QThread *Worker(int nIndex); // started on first use
    void OnUploadRefused(HttpConnect *pHttp, const QString &strIP, uchar u8Type);

    Ui::DlgBatchFirmware *m_ui;
    BatchTargetSource *m_pWindow;
    // The uploads live in these threads: an upload reads its package and writes it to the
    // socket in its own thread, which for a hundred units at once would keep the GUI thread
    // busy. Two threads carry a hundred uploads as fast as the units take them.
    QVector<QThread *> m_vecWorkers;
    QString m_strARMPath, m_strARMDir, m_strMCUPath, m_strMCUDir;
    int m_nFinished = 0; // targets handed over (install accepted)
    int m_nTargets = 0;
    int m_nEnded = 0; // targets handed over or failed
    bool m_bRunStarted = false;
    bool m_bFailureShown = false; // a failure box is open; later failures show in their rows
    QHash<QString, UpgradeRecord> m_mapRecords;
    QHash<HttpConnect *, QString> m_mapHttp; // uploads of the current run still going, by IP
    QSet<const CHOIDev *> m_setConnected;
    bool m_bARMDetailsShown = false;
    bool m_bMCUDetailsShown = false;
};
