#pragma once

#include "core/registry/hoidevmgr.h"

#include <QDialog>
#include <QTimer>

class DDPWorker;
class DlgIPSegmentSearch;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QWidget;

// The discovery assistant: "Which Scanning Method do you want to use?" with three methods,
// an address-range scan (the embedded DlgIPSegmentSearch), the multicast search, and the
// addresses of a spreadsheet file. The method, the range text and the file are remembered in
// the ini file ("DISCOVERY"/"type", "ip_segment", "file_path") for the main window's SCAN.
// The range and file scans run on the given worker (the main window's, so that its status bar
// shows them and its Stop stops them after the assistant has closed).
class DlgDiscoveryHelper : public QDialog
{
    Q_OBJECT
public:
    enum E_Method { E_METHOD_IP_SCAN = 0, E_METHOD_MULTICAST = 1, E_METHOD_FILE = 2 };
    static constexpr int kTipsMs = 6000;

    DlgDiscoveryHelper(CHOIDevMgr *pDevMgr, DDPWorker *pWorker, QWidget *parent = nullptr);
    ~DlgDiscoveryHelper() override;

    void adjustDisplay(int type);
    int GetMethod() const;
    DlgIPSegmentSearch *GetIPSegmentSearch() const { return m_pIPSegment; }
    // The text of a status code: 0 "Input format error!", 1 "Scanning...", 2 "Scan is
    // aborted!", 3 "Scan Completed!", 4 "A scan is already running!" (nothing started).
    static QString StatusText(qint8 nResultType);

signals:
    void saveSearchCondition(qint8 nType);
    void sig_launchExternalFileSearch(QString strFilePath);

public slots:
    void slot_selectType();
    void on_btnMulticast_clicked();
    void on_btnImport_clicked();
    void on_btnExit_clicked();
    void slot_timeoutTips();
    void showSearchResult(qint8 nResultType);
    // The import with the file already chosen.
    void ImportFile(const QString &path);

private:
    CHOIDevMgr *m_pDevMgr;
    QRadioButton *m_pRadioIPScan;
    QRadioButton *m_pRadioMulticast;
    QRadioButton *m_pRadioManual;
    QWidget *m_pGridIPSegmentScanView;
    DlgIPSegmentSearch *m_pIPSegment;
    QPushButton *m_pBtnMulticast;
    QLabel *m_pLabelFilePath;
    QLineEdit *m_pLineEditFilePath;
    QPushButton *m_pBtnImport;
    QPushButton *m_pBtnExit;
    QLabel *m_pLabelTips;
    QTimer m_timerTips;
};
