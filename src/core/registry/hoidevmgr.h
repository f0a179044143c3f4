#pragma once

#include "core/common/slicedrun.h"
#include "core/device/hoidev.h"
#include "core/device/idevicedirectory.h"
#include "core/discovery/qdevicesearcher.h"
#include "core/registry/locationindex.h"
#include "core/registry/productconfig.h"
#include "core/registry/productinfo.h"
#include "core/reporting/sqliteoperate.h"
#include "core/reporting/usagewriter.h"
#include "core/spreadsheet/spreadsheetwriter.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <QTimer>

#include <memory>
#include <set>
#include <vector>

// What the registry tells the location tree about a device.
enum E_DeviceNotify : qint32 {
    E_DN_ADDED = 1,         // the device entered the device list
    E_DN_DELETED = 2,       // it left the device list (told while it is still alive)
    E_DN_STATE_CHANGED = 3, // its online flag changed
    E_DN_POS_CHANGED = 4,
};
Q_DECLARE_METATYPE(E_DeviceNotify)

// Progress of a search cycle.
enum E_ProgressNotify : qint32 {
    E_PN_FINISHED = 0, // with 100
    E_PN_RUNNING = 1,  // with 0..100
};
Q_DECLARE_METATYPE(E_ProgressNotify)

class CHOIScene;

// The one registry of every managed unit. It owns the devices, the product definitions,
// the multicast searcher and the usage database; it runs user searches as a small state
// machine (searching, then updating the devices that answered) and, every few seconds, a
// background online check that keeps each device's online flag current and feeds the usage
// database from the units' run-time counters. GUI thread only.
class CHOIDevMgr : public QObject, public IDeviceDirectory
{
    Q_OBJECT
public:
    enum E_State { E_ST_IDLE = 0, E_ST_SEARCHING = 1, E_ST_UPDATING = 2 };
    // Whether this run may write the device list, and if not, why. The first reason stays
    // for the rest of the run: nothing makes such a list trustworthy again.
    enum E_DevInfoSave {
        E_DS_ALLOWED = 0,
        E_DS_LIST_UNREADABLE = 1,   // the list is there but could not be opened, nothing of it
                                    // could be read, or it could not be kept aside
        E_DS_NO_PRODUCT_CONFIG = 2, // no whole product configuration, so no device was read
        E_DS_PROFILE_IMPORTED = 3,  // the imported list takes effect at the next start
    };
    Q_ENUM(E_DevInfoSave)
    // What the start-up read of the device list came to; the user is told of every outcome
    // but the first.
    enum E_DevInfoLoad {
        E_DL_READ_WHOLE = 0,  // read whole (or there was none)
        E_DL_PARTLY_READ = 1, // damaged, a layout not recognised, or items left out: some
                              // devices were read
        E_DL_NOT_READ = 2,    // nothing could be taken from it
        E_DL_UNREADABLE = 3,  // there, but it could not be opened
    };
    Q_ENUM(E_DevInfoLoad)
    struct T_tagDevInfoLoad
    {
        E_DevInfoLoad eResult = E_DL_READ_WHOLE;
        QString strPath;       // the device list read
        QString strBackupPath; // where the file as it was is kept; empty when not copied
        int nDevices = 0;      // devices read from it
    };

    static constexpr int kDefaultMulticastTTL = 16;
    static constexpr int kSearchBursts = 3;
    static constexpr int kMaxLoggedLineBytes = 1024;
    // Search rounds in a row a connected unit may miss before it is set offline.
    static constexpr int kMissedRoundsOffline = 2;

    // An empty database path opens {Documents}/DurezIzedavi/reporting.db.
    explicit CHOIDevMgr(QObject *parent = nullptr, const QString &strDatabasePath = QString());
    ~CHOIDevMgr() override;

    // ---- searches ----
    bool StartSearch(bool bRestoreSceneAfterSearch);
    int GetState() const { return m_nState; }
    bool IsBackgroundCycle() const { return m_bBackground; }
    // A search round (user search or online check) is sending or taking replies.
    bool IsSearchRoundRunning() const { return m_searcher.IsRunning(); }

    // ---- devices ----
    const QList<CHOIDev *> &GetDevices() const { return m_listDevices; }
    void AddDevice(CHOIDev *pDev);
    // Each device that goes is told as OnDeviceNotify(dev, E_DN_DELETED) while it is still
    // alive, and deleted later.
    bool RemoveDevice(CHOIDev *pDev);
    // Every device of a building, a floor, "Ungrouped" or one unit, shadows included (none
    // for E_LK_NONE); how many went.
    int RemoveDevicesUnder(const T_tagLocation &place);
    // Every device whose online flag is clear; how many went.
    int RemoveOfflineDevices();
    CHOIDev *FindDeviceByMac(const QString &strMac) const;
    CHOIDev *FindDeviceByIp(const QString &strIpAddr) const;
    // A new device for the product, owned by the registry but not yet in the device list.
    CHOIDev *CreateDevice(const ProductInfo &product);

    // ---- products ----
    QList<ProductInfo *> GetProducts() const;
    const ProductInfo *FindProduct(const QString &strHostName) const;
    QString GetDisplayName(const QString &strHostName) const override;
    bool IsLogEnable() const { return m_bLogEnable; }

    // ---- locations ----
    // Buildings, floors and units in tree order; the registry keeps it in step.
    const CLocationIndex &GetLocationIndex() const { return m_index; }
    // The index's answers, in tree order: only places that hold a located unit are listed,
    // and each unit once (the first of its MAC in device-list order).
    int GetBuildings(QStringList &listBuildings) const;
    int GetFloors(const QString &strBuilding, QStringList &listFloors) const;
    int GetRoomDevices(const QString &strBuilding, const QString &strFloor,
                       QList<CHOIDev *> &listDevices) const;
    int GetUnlocatedDevices(QList<CHOIDev *> &listDevices) const;
    // What the totals show: the units (one per MAC, as the tree lists them) and how many of
    // them are online. The online check publishes the same figures.
    void GetDeviceStatistics(uint &u32Total, uint &u32OnlineCount) const;

    // ---- files ----
    // Reads the product configuration; false (and nothing changed) when it cannot be read,
    // false with devices and products cleared when it is not a product configuration.
    // A configuration that stops being well-formed part way is not taken either: false
    // and nothing changed.
    bool LoadProductConfig(const QString &strPath);
    QString GetProductConfigFile() const { return m_strProductConfigPath; }
    // How the last LoadProductConfig went (E_PC_OPEN_FAILED before the first), and why it
    // stopped early.
    ProductConfig::E_Result GetProductConfigResult() const { return m_eProductConfig; }
    QString GetProductConfigError() const { return m_strProductConfigError; }

    // The device-list file (registry/devinfofile.h). LoadDevInfoFile reads the file at
    // GetDevListFilePath(), or, when there is none, {Documents}/<product id>.vov for every
    // product; false when the list is there but nothing of it could be read, so that
    // nothing is saved over it. A list not read whole is first copied beside itself
    // ("<name>.damaged-<time>"); when that copy cannot be made, saving is forbidden as well.
    // GetDevInfoLoad() tells what happened. ImportDevInfoFile appends the devices of one file
    // (false when it cannot be read, is no device list or is damaged part way: what came
    // before the damage is kept). SaveDevInfoFile writes every device atomically; it
    // refuses (false, nothing written) while saving is forbidden. A list that cannot be
    // opened forbids it by itself (E_DS_LIST_UNREADABLE).
    bool LoadDevInfoFile();
    const T_tagDevInfoLoad &GetDevInfoLoad() const { return m_devInfoLoad; }
    bool ImportDevInfoFile(const QString &strPath);
    bool SaveDevInfoFile();
    bool SaveDevInfoFile(const QString &strPath);
    QString GetDevInfoFile() const { return m_strDevInfoPath; } // the file last imported
    void ForbidDevInfoSave(E_DevInfoSave eReason);
    bool IsDevInfoSaveAllowed() const { return m_eDevInfoSave == E_DS_ALLOWED; }
    E_DevInfoSave GetDevInfoSaveState() const { return m_eDevInfoSave; }
    // The older switch: false forbids saving as a profile import does; true changes
    // nothing.
    void SetDevInfoAutoSave(bool bEnable);

    // ---- fired schedules ----
    // A listed device's schedule that fires is recorded before its lines go out: the
    // firings of Timing::scheduleRecordMs are gathered, then the window each schedule fired
    // in is written beside the device list (CFiredWindowsFile, read back by
    // LoadDevInfoFile), and, when a schedule used up one of its occurrences, the device list
    // is saved (while saving is allowed); only then are the held lines released. A used-up
    // count that could not be saved keeps its lines from going out.
    bool RecordScheduleFiring(CHOIDev *pDev, bool bCounted) override;
    // A used-up count waits to be saved with the firings of this moment.
    bool IsDevInfoSavePending() const
    {
        return m_timerRecord.isActive() && m_bRecordCounted && IsDevInfoSaveAllowed();
    }
    // "durezizedavi.fired" beside GetDevListFilePath().
    static QString GetFiredWindowsPath();

    // Writes the location list (IP, MAC, building, floor, room of every device, in list
    // order) as a workbook at the chosen path; *pSavedPath receives the name written (a
    // chosen ".xls" is written as ".xlsx"). The page asks for the path and shows the result.
    CSpreadsheetWriter::E_SaveResult ExportLocationsToExcel(const QString &chosenPath,
                                                            QString *pSavedPath = nullptr) const;

    int GetMulticastTTL() const { return m_nMulticastTTL; }
    void SetMulticastTTL(int nTTL);
    quint8 GetCustomMulticastFlag() const { return m_u8CustomMulticast; }

    // The usage database, with every run-time reply handed in so far written.
    CSqliteOperate &GetSqlite()
    {
        m_usageWriter.Flush();
        return m_sqlite;
    }
    // The usage rows of one type and MAC dated from strFrom to strTo inclusive, for the
    // report pages; returns the list's size.
    int SelectSomeData(int type, const QString &mac, const QString &strFrom, const QString &strTo,
                       QList<T_tagReporting> &list);

signals:
    void OnDeviceNotify(CHOIDev *pDev, E_DeviceNotify eNotify);
    void OnDetectNewDevice(CHOIDev *pDev, E_DeviceNotify eNotify);
    void OnDeviceStateStatistics(uint u32Total, uint u32OnlineCount);
    void OnSearchStart();
    void OnSearchStop(int nDevFound, bool bRestoreSceneAfterSearch);
    void OnDevNameChanged(CHOIDev *pCurDev);
    void OnDevCmdCompleted(CHOIDev *pDev, E_ControlObject emCtrlObj, E_CommResult eResult);
    void OnProgressNotify(E_ProgressNotify eNotify, int nProgress);
    void OnProgressLog(QString strLog);
    void OnRestoreScene();
    void OnScheduleExec(CHOIScene *pScene);

public slots:
    void slotOnFoundDevice(QByteArray strMac, QByteArray strDisplay, QByteArray strBuilding,
                           QByteArray strFloor, QByteArray strHostName, QByteArray strIpAddr, qint8 nType);
    void slt_onDetectNewDevice(CHOIDev *pDev, E_DeviceNotify type);
    void EmitProgressLog(QString strLog);

private slots:
    void slotOnDevSendData(QByteArray strData, bool bSucceed);
    void slotOnDevRecvData(QByteArray strData);
    void slotOnDevRecvRuntime(QByteArray strData);
    void slotOnDevCmdCompleted(CHOIDev *pDev, E_ControlObject emCtrlObj, E_CommResult eResult);
    void slotOnStartBroadcast(int nTotal, int iCurrent, QString addr);
    void slotOnVertifyDevId(CHOIDev *pDev, bool bSucceed, E_CommResult eResult);
    void slotOnDevReadParam(CHOIDev *pDev, QByteArray strParamName, QByteArray strParamValue,
                            E_CommResult eResult);
    void slotOnSearchStop();
    void slotOnSearchFailed(QString strReason);
    void slotOnCheckOnLine();
    void slotOnRecordTimer();
    void slotOnDevLocationChanged(CHOIDev *pDev);

private:
    void WireDevice(CHOIDev *pDev);
    void AppendDevice(CHOIDev *pDev);
    bool IsListed(const CHOIDev *pDev) const { return m_index.Contains(pDev); }
    // Out of the device list, in the given order; how many were in it.
    int RemoveDevices(const QList<CHOIDev *> &devices);
    // Out of the index and the cycle's sets, told while alive, deleted later; the caller
    // has taken it out of the device list.
    void Retire(CHOIDev *pDev);
    bool InFoundSet(CHOIDev *pDev) const { return m_setFound.count(pDev) > 0; }
    void EndUserCycle(int nDevFound);
    // Ends the user search once every device of its found set has reported its update.
    void FinishUpdatesIfDone();
    void ClearProducts();
    // Writes the gathered firings down; bRelease: then lets their held lines go.
    void RecordFirings(bool bRelease);
    // The windows fired in the last two days (one may still be open past midnight).
    bool SaveFiredWindows() const;
    void RestoreFiredWindows();
    void DeleteAllDevices(bool bDeferred = false);
    // What the device's traffic and run-time answers come to; the device is bound in the
    // connection, the slots of the same names look it up as the sender.
    void LogSendData(const CHOIDev *pDev, const QByteArray &strData, bool bSucceed);
    void LogRecvData(const CHOIDev *pDev, const QByteArray &strData);
    void RecordRuntime(CHOIDev *pDev, const QByteArray &strData);
    // The steps of the three sliced runs below.
    void BringOnline(CHOIDev *pDev);
    void StartUpdate(CHOIDev *pDev);
    void AskRuntime(CHOIDev *pDev);

    QSet<const CHOIDev *> m_setWired;  // devices whose signals reach the registry
    qint64 m_nLogStampSecs = -1;       // the second m_strLogStamp shows (since the epoch)
    QString m_strLogStamp;             // the progress log's local time of that second
    std::set<CHOIDev *> m_setFound;    // pointer order; the user search's devices
    std::set<CHOIDev *> m_setAnswered; // units that answered this multicast round
    // Units that answered over their command channel since the last round ended: alive, even
    // when their answer to the search was lost (a datagram dropped while the thread was busy).
    std::set<const CHOIDev *> m_setHeard;
    QHash<const CHOIDev *, int> m_hashMissedRounds; // online units: rounds missed in a row
    bool m_bUpdating = false;                       // a user search waits for device updates
    std::vector<std::unique_ptr<ProductInfo>> m_listProducts;
    bool m_bLogEnable = true;
    int m_nState = E_ST_IDLE;
    bool m_bBackground = false;
    quint8 m_u8CustomMulticast = 0;
    int m_nUpdated = 0;
    QString m_strDevInfoPath;
    QString m_strProductConfigPath;
    QDeviceSearcher m_searcher;
    bool m_bRestoreScene = true;
    QList<CHOIDev *> m_listDevices;
    CLocationIndex m_index;       // every device of the list, filed by unit and place
    CHOIDev *m_pFiling = nullptr; // a reply is setting its fields: re-filed once, at the end
    QTimer m_timerOnline;
    // Work on every unit of a large fleet goes a slice at a time, 200 every 20 ms (10,000
    // units in a second): in one go it would hold the window, and the answers would all
    // arrive at once.
    static constexpr int kSlice = 200;
    static constexpr int kSliceGapMs = 20;
    CSlicedRun m_comingOnline; // units a search round found that were not online: connected
    CSlicedRun m_updates;      // the units a user search found: connected and read
    CSlicedRun m_runtimeAsks;  // the online check's run-time questions
    int m_nMulticastTTL = kDefaultMulticastTTL;
    CSqliteOperate m_sqlite;
    CUsageWriter m_usageWriter; // the run-time replies, written on a thread of their own
    QTimer m_timerRecord;       // single shot: gathers the firings of one moment
    QList<QPointer<CHOIDev>> m_listRecordWaiting;
    bool m_bRecordCounted = false; // a gathered firing used up an occurrence
    E_DevInfoSave m_eDevInfoSave = E_DS_ALLOWED;
    T_tagDevInfoLoad m_devInfoLoad;
    ProductConfig::E_Result m_eProductConfig = ProductConfig::E_PC_OPEN_FAILED;
    QString m_strProductConfigError;
};
