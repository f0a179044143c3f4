#pragma once

#include "core/ipscan/ddpworker.h"
#include "core/registry/hoidevmgr.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

class AddressFileImport;
class QLabel;
class QLineEdit;
class QPushButton;

// The address-range scan, embedded in the discovery assistant: a range text (syntax of
// bcHelper::ParserIPRange), a Scan/Stop button and the scan's progress. It also runs the
// scan of an address list read from a spreadsheet.
// The scan runs on the worker it is given, the main window's, so that there is one address
// scan in the program: the button shows "Stop" while that worker runs, whoever started it,
// and a file's scan is refused while it runs. Closing the widget only disconnects it; the
// scan goes on in the worker's owner.
class DlgIPSegmentSearch : public QWidget
{
    Q_OBJECT
public:
    // pWorker: the program's address scan (it lives on this thread, where the detectors and
    // the registry are, and outlives the widget).
    explicit DlgIPSegmentSearch(DDPWorker *pWorker, QWidget *parent = nullptr);
    ~DlgIPSegmentSearch() override;

    void ImportExternalFileSearch(const QString &path);
    void saveSearchCondition(qint8 type);

    bool IsRunning() const { return m_bRunning; }
    DDPWorker *GetWorker() const { return m_pWorker; }

    // Reading the address file given to ImportExternalFileSearch.
    AddressFileImport *GetFileImport() const { return m_pFileImport; }

    // The styles of the range field: normal, and red after a bad range.
    static QString NormalStyle();
    static QString ErrorStyle();

signals:
    void OnFoundDevice(QByteArray strMac, QByteArray strDisplay, QByteArray strBuilding, QByteArray strFloor,
                       QByteArray strHostName, QByteArray strIpAddr, qint8 nType);
    void showSearchResult(qint8 nResultType);
    void OnProgressNotify(E_ProgressNotify eNotify, int nProgress);

public slots:
    void on_btnSearch_clicked();
    void slotRunResult(qint8 nResult);

private slots:
    void slotOnProgress(int nDone, int nTotal);

private:
    void SetRunning(bool bRunning);
    // Starts the scan of m_listAddresses, unless a scan is running.
    void StartWorker();
    bool IsWorkerBusy() const { return m_pWorker && m_pWorker->IsRunning(); }
    // True, with the status 4 shown, when the worker is running a scan.
    bool RefusedWhileScanning();

    QLineEdit *m_pEdit;
    QPushButton *m_pBtnSearch;
    QLabel *m_pProgress;
    QPointer<DDPWorker> m_pWorker;
    AddressFileImport *m_pFileImport;
    QList<QString> m_listAddresses;
    bool m_bRunning = false;
};
