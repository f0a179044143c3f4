#pragma once

#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>

class CHOIDevMgr;

// Runs the direct detection of an address list: one VOVDevDetect per address, at most
// GetMaxInFlight() of them at once, the rest waiting their turn in list order. An address
// given twice is detected once. doWork() returns at once; the detections run on the event
// loop of the worker's thread (the GUI thread, where the registry lives). At most
// kStartsPerTurn detections start in one turn of that loop, so that freeing many places at
// once (a run of empty addresses) never holds the window up; the first wave, which waits the
// start delay, connects in groups of as many, kFirstWaveStepMs apart, so that its units do
// not all answer in the same moment. Progress is reported at most every kProgressIntervalMs,
// and always for the last address. Clearing the running flag drops every address not yet
// started; the detections already started end on their own.
class DDPWorker : public QObject
{
    Q_OBJECT
public:
    static constexpr int kDefaultMaxInFlight = 256;
    static constexpr unsigned short kDetectPort = 5559;
    static constexpr int kStartsPerTurn = 16;
    static constexpr int kFirstWaveStepMs = 10;
    static constexpr int kProgressIntervalMs = 100;

    explicit DDPWorker(CHOIDevMgr *pDevMgr, QObject *parent = nullptr);
    ~DDPWorker() override;

    // Starts a scan of the addresses; a scan still running is replaced (its waiting
    // addresses are dropped). Sets the running flag.
    void doWork(QList<QString> &addresses);
    // Cleared: the scan stops, sigRunResult(2) is emitted when addresses were still waiting.
    void SetRunning(bool bRunning);
    bool IsRunning() const { return m_bRunning; }

    void SetMaxInFlight(int nMax);
    int GetMaxInFlight() const { return m_nMaxInFlight; }
    // The limit stored in the ini file ("DISCOVERY"/"max_detect"), or the default.
    static int ConfiguredMaxInFlight();

    int GetTotal() const { return m_listAddresses.size(); }
    int GetDone() const { return m_nDone; }
    int GetInFlight() const { return m_nInFlight; }
    int GetFound() const { return m_nFound; }

signals:
    // 3: every address of the scan detected; 2: stopped by the user.
    void sigRunResult(qint8 nResult);
    // Addresses whose detection is over, out of the scan's total.
    void sigProgress(int nDone, int nTotal);

private slots:
    void slotOnDetectFinished(QString strIpAddr, bool bAdded);

private:
    // Starts detections while places are free, kStartsPerTurn at most; the rest follow on the
    // next turns of the event loop.
    void StartMore();
    void ReportProgress();

    QPointer<CHOIDevMgr> m_pDevMgr;
    QStringList m_listAddresses; // the scan's addresses, each once, in the given order
    int m_nNext = 0;             // the next address to start
    int m_nDone = 0;
    int m_nInFlight = 0; // detectors alive, of this scan or an earlier one
    int m_nFound = 0;
    int m_nScan = 0; // which scan the finishing detectors belong to
    int m_nMaxInFlight = kDefaultMaxInFlight;
    bool m_bRunning = false;
    QTimer m_timerPace;            // the next turn's starts
    QElapsedTimer m_sinceProgress; // since the last progress report
};
