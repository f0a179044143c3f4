#include "core/registry/hoidevmgr.h"

#include "core/common/clock.h"
#include "core/common/gfunction.h"
#include "core/common/logging.h"
#include "core/common/timing.h"
#include "core/registry/devinfofile.h"
#include "core/registry/firedwindowsfile.h"
#include "core/registry/hostnamerules.h"
#include "core/registry/productconfig.h"
#include "core/spreadsheet/locationsheet.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>

#include <algorithm>
#include <utility>

namespace {
const char *const kProgressTimeFormat = "yyyy-MM-dd hh:mm:ss";

} // namespace

CHOIDevMgr::CHOIDevMgr(QObject *parent, const QString &strDatabasePath)
    : QObject(parent), m_searcher(kSearchBursts, this), m_index(this), m_timerOnline(this),
      m_comingOnline(kSlice, kSliceGapMs,
                     [this](QObject *pDev) { BringOnline(static_cast<CHOIDev *>(pDev)); }),
      m_updates(kSlice, kSliceGapMs, [this](QObject *pDev) { StartUpdate(static_cast<CHOIDev *>(pDev)); }),
      m_runtimeAsks(kSlice, kSliceGapMs, [this](QObject *pDev) { AskRuntime(static_cast<CHOIDev *>(pDev)); }),
      m_timerRecord(this)
{
    qRegisterMetaType<E_DeviceNotify>("E_DeviceNotify");
    qRegisterMetaType<E_ProgressNotify>("E_ProgressNotify");
    qRegisterMetaType<E_CommResult>("E_CommResult");
    qRegisterMetaType<E_ControlObject>("E_ControlObject");

    connect(&m_searcher, &QDeviceSearcher::OnFoundDevice, this, &CHOIDevMgr::slotOnFoundDevice);
    connect(&m_searcher, &QDeviceSearcher::OnStartBroadcast, this, &CHOIDevMgr::slotOnStartBroadcast);
    connect(&m_searcher, &QDeviceSearcher::OnStop, this, &CHOIDevMgr::slotOnSearchStop);
    connect(&m_searcher, &QDeviceSearcher::OnSearchFailed, this, &CHOIDevMgr::slotOnSearchFailed);
    m_searcher.SetMulticastTTL(m_nMulticastTTL);

    QTimer::singleShot(Timing::instance().onlineFirstRunMs, this, &CHOIDevMgr::slotOnCheckOnLine);
    connect(&m_timerOnline, &QTimer::timeout, this, &CHOIDevMgr::slotOnCheckOnLine);
    connect(&m_updates, &CSlicedRun::OnFinished, this, [this] {
        if (m_setFound.empty())
            m_bUpdating = false; // nothing could be updated: the search has ended already
        else
            FinishUpdatesIfDone(); // the last ones to start may have failed to
    });
    m_timerRecord.setSingleShot(true);
    connect(&m_timerRecord, &QTimer::timeout, this, &CHOIDevMgr::slotOnRecordTimer);

    if (!m_sqlite.OpenDatabase(strDatabasePath))
        qCWarning(lcRegistry) << "@@@ usage database not available; usage is not recorded";
    else if (!m_usageWriter.Open(m_sqlite.DatabasePath()))
        qCWarning(lcRegistry) << "@@@ usage database written on the GUI thread";
}

CHOIDevMgr::~CHOIDevMgr()
{
    m_timerOnline.stop();
    m_searcher.Reset();
    // A firing of the last moment is still recorded; its lines go nowhere any more, so
    // they are not handed to channels that are about to go.
    if (m_timerRecord.isActive())
        RecordFirings(false);
    m_index.blockSignals(true); // whoever listened goes before the registry
    DeleteAllDevices();
    ClearProducts();
}

// ---------------------------------------------------------------- searches

bool CHOIDevMgr::StartSearch(bool bRestoreSceneAfterSearch)
{
    if (m_nState != E_ST_IDLE)
        return false;

    m_searcher.Reset();
    m_bBackground = false;
    m_bRestoreScene = bRestoreSceneAfterSearch;
    m_nUpdated = 0;
    m_setFound.clear();
    m_setAnswered.clear();
    m_bUpdating = false;
    m_updates.Clear();
    for (CHOIDev *pDev : qAsConst(m_listDevices))
        pDev->SetScene(QString());

    EmitProgressLog(tr("Search start..."));
    m_nState = E_ST_SEARCHING;
    emit OnSearchStart();
    emit OnProgressNotify(E_PN_RUNNING, 0);

    m_searcher.SetMulticastTTL(m_nMulticastTTL);
    m_searcher.Start(); // a bind failure arrives as OnSearchFailed
    return true;
}

void CHOIDevMgr::slotOnCheckOnLine()
{
    if (!m_timerOnline.isActive())
        m_timerOnline.start(Timing::instance().onlineCheckMs);
    if (m_nState != E_ST_IDLE)
        return;
    // A round still under way (the event loop was held up) is left to end: restarting it
    // would drop what it gathered, and after a long stall no round would ever end.
    if (m_searcher.IsRunning()) {
        qCDebug(lcRegistry) << "online check skipped: the last round has not ended";
        return;
    }

    // The updates of a finished user search may still be running: they keep their found
    // set and count, the background round only tracks which units answer it.
    m_bBackground = true;
    m_setAnswered.clear();
    // A check that found the last one's asking unfinished starts over: every unit is asked
    // once per check.
    QList<QObject *> online;
    for (CHOIDev *pDev : qAsConst(m_listDevices)) {
        if (pDev->IsOnline())
            online.append(pDev);
    }
    m_runtimeAsks.Replace(online);
    uint u32Total = 0;
    uint u32Online = 0;
    GetDeviceStatistics(u32Total, u32Online);
    emit OnDeviceStateStatistics(u32Total, u32Online);
    m_searcher.SetMulticastTTL(m_nMulticastTTL);
    m_searcher.Start();
}

void CHOIDevMgr::slotOnStartBroadcast(int nTotal, int iCurrent, QString addr)
{
    if (m_bBackground || m_nState != E_ST_SEARCHING)
        return;
    EmitProgressLog(tr("[%1]Start multicast on %2").arg(iCurrent).arg(addr));
    if (nTotal > 0)
        emit OnProgressNotify(E_PN_RUNNING, qBound(0, iCurrent * 50 / nTotal, 50));
}

void CHOIDevMgr::slotOnFoundDevice(QByteArray strMac, QByteArray strDisplay, QByteArray strBuilding,
                                   QByteArray strFloor, QByteArray strHostName, QByteArray strIpAddr,
                                   qint8 nType)
{
    const QString hostName = QString::fromUtf8(strHostName);
    const QString mac = QString::fromUtf8(strMac);
    const QString ip = QString::fromUtf8(strIpAddr);
    const ProductInfo *pProduct = FindProduct(hostName);
    if (!pProduct) {
        if (!m_bBackground)
            qCDebug(lcRegistry)
                << QStringLiteral("Unkown Device type, device host name is '%1'.").arg(hostName);
        return;
    }

    const auto searchType = static_cast<CHOIDev::SearchType>(nType);
    const auto applyFields = [&](CHOIDev *pDev) {
        pDev->SetIpAddr(ip); // taken only when valid
        if (!mac.isEmpty())  // a reply without MAC must not wipe the one the device has
            pDev->SetMac(mac);
        pDev->SetDisplay(QString::fromUtf8(strDisplay));
        pDev->SetName(hostName);
        pDev->SetBuilding(QString::fromUtf8(strBuilding));
        pDev->SetFloor(QString::fromUtf8(strFloor));
        pDev->SetHostName(hostName);
        if (pDev->GetSearchType() != CHOIDev::E_SEARCH_DIRECT)
            pDev->SetSearchType(searchType);
    };

    CHOIDev *pDev = FindDeviceByMac(mac);
    if (!pDev)
        pDev = FindDeviceByIp(ip);

    if (pDev) {
        m_setAnswered.insert(pDev);
        if (!m_bBackground)
            m_setFound.insert(pDev);
        if (pDev->GetIpAddr() != ip && IsValidIPAddress(ip))
            emit pDev->OnNotifyUIIPAddr(strIpAddr);
        // One reply is one change of place, however many of its fields differ.
        m_pFiling = pDev;
        applyFields(pDev);
        m_pFiling = nullptr;
        m_index.Refresh(pDev);
        return;
    }

    if (searchType == CHOIDev::E_SEARCH_MULTICAST && m_bBackground) {
        qCDebug(lcRegistry) << "ignore new device:" << ip;
        return;
    }
    pDev = CreateDevice(*pProduct);
    pDev->SetHostName(hostName);
    applyFields(pDev);
    if (!IsListed(pDev))
        AppendDevice(pDev);
    m_setAnswered.insert(pDev);
    m_setFound.insert(pDev);
}

void CHOIDevMgr::slotOnSearchStop()
{
    const QList<CHOIDev *> devices = m_listDevices; // handlers may remove devices
    QList<QObject *> comingOnline;
    for (CHOIDev *pDev : devices) {
        if (!IsListed(pDev))
            continue;
        if (pDev->GetSearchType() == CHOIDev::E_SEARCH_MULTICAST) {
            const bool bFound = m_setAnswered.count(pDev) > 0;
            const bool bWasOnline = pDev->IsOnline();
            // One round without an answer is one lost datagram under load, not a unit that
            // went away: it goes offline after kMissedRoundsOffline rounds in a row (or at
            // once when its connection fails).
            if (bFound) {
                m_hashMissedRounds.remove(pDev);
            } else if (bWasOnline) {
                if (m_setHeard.count(pDev) > 0) {
                    m_hashMissedRounds.remove(pDev);
                    continue;
                }
                if (++m_hashMissedRounds[pDev] < kMissedRoundsOffline)
                    continue;
                m_hashMissedRounds.remove(pDev);
            }
            if (bFound && !bWasOnline) {
                comingOnline.append(pDev);
            } else if (bFound != bWasOnline) {
                pDev->SetOnline(false);
                pDev->SetSearchType(CHOIDev::E_SEARCH_MULTICAST);
                if (pDev->IsOnline() != bWasOnline)
                    emit OnDeviceNotify(pDev, E_DN_STATE_CHANGED);
            }
        } else if (pDev->GetSearchType() == CHOIDev::E_SEARCH_DIRECT) {
            pDev->RestartDirectConnect();
        }
    }
    m_comingOnline.Append(comingOnline); // twice in the run is harmless: online is online
    qCDebug(lcRegistry) << "multicast found device count = " << m_setAnswered.size();
    m_setHeard.clear();

    if (m_bBackground)
        return;

    if (!m_setFound.empty()) {
        m_nState = E_ST_UPDATING;
        for (CHOIDev *pDev : qAsConst(m_listDevices))
            disconnect(pDev, &CHOIDev::OnCmdCompleted, this, &CHOIDevMgr::slotOnDevCmdCompleted);
        m_bUpdating = true;
        m_updates.Replace(QList<QObject *>(m_setFound.begin(), m_setFound.end()));
    }
    // The updates started above report through slotOnDevCmdCompleted and end the cycle a
    // second time with the real count.
    m_nState = E_ST_IDLE;
    EmitProgressLog(tr("The search is complete."));
    emit OnProgressNotify(E_PN_FINISHED, 100);
    emit OnSearchStop(0, m_bRestoreScene);
}

void CHOIDevMgr::slotOnSearchFailed(QString strReason)
{
    qCWarning(lcRegistry) << "@@@ search failed:" << strReason;
    if (m_bBackground || m_nState != E_ST_SEARCHING)
        return;
    EmitProgressLog(strReason);
    m_setFound.clear();
    EndUserCycle(0);
}

void CHOIDevMgr::EndUserCycle(int nDevFound)
{
    m_nState = E_ST_IDLE;
    EmitProgressLog(tr("The search is complete."));
    emit OnProgressNotify(E_PN_FINISHED, 100);
    emit OnSearchStop(nDevFound, m_bRestoreScene);
}

void CHOIDevMgr::slotOnDevCmdCompleted(CHOIDev *pDev, E_ControlObject emCtrlObj, E_CommResult eResult)
{
    if (emCtrlObj != E_CO_COMM || !InFoundSet(pDev))
        return;
    if (!pDev->IsVerified()) {
        slotOnVertifyDevId(pDev, false, eResult);
        return;
    }
    ++m_nUpdated;
    if (!IsListed(pDev))
        AppendDevice(pDev);
    if (eResult == E_CR_SUCCEED)
        EmitProgressLog(tr("Device('%1') is updated.").arg(pDev->GetDisplayName()));
    else
        EmitProgressLog(tr("Device('%1') fails to be updated.").arg(pDev->GetDisplayName()));
    disconnect(pDev, &CHOIDev::OnCmdCompleted, this, &CHOIDevMgr::slotOnDevCmdCompleted);
    FinishUpdatesIfDone();
}

void CHOIDevMgr::FinishUpdatesIfDone()
{
    if (!m_bUpdating)
        return;
    const int nFound = static_cast<int>(m_setFound.size());
    if (nFound > 0 && m_nUpdated < nFound)
        return;
    m_bUpdating = false;
    m_nState = E_ST_IDLE;
    if (nFound > 0)
        EmitProgressLog(tr("All devices are updated."));
    m_setFound.clear();
    EndUserCycle(m_nUpdated);
}

void CHOIDevMgr::slotOnVertifyDevId(CHOIDev *pDev, bool bSucceed, E_CommResult eResult)
{
    Q_UNUSED(eResult)
    if (bSucceed) {
        EmitProgressLog(tr("Device('%1') is verified.").arg(pDev->GetDisplayName()));
        return;
    }
    EmitProgressLog(tr("Device('%1') fails to be verified.").arg(pDev->GetDisplayName()));
    const bool bWasFound = InFoundSet(pDev);
    m_listDevices.removeAll(pDev);
    Retire(pDev);

    // Only the updates of a user search are moved on by this failure.
    if (!bWasFound || !m_bUpdating)
        return;
    if (!m_setFound.empty())
        emit OnProgressNotify(E_PN_RUNNING, m_nUpdated * 50 / static_cast<int>(m_setFound.size()) + 50);
    FinishUpdatesIfDone();
}

void CHOIDevMgr::slotOnDevReadParam(CHOIDev *pDev, QByteArray strParamName, QByteArray strParamValue,
                                    E_CommResult eResult)
{
    // Video-wall parameters read during an update are used by nothing else.
    Q_UNUSED(pDev)
    Q_UNUSED(strParamName)
    Q_UNUSED(strParamValue)
    Q_UNUSED(eResult)
}

// ---------------------------------------------------------------- device traffic

void CHOIDevMgr::slotOnDevSendData(QByteArray strData, bool bSucceed)
{
    LogSendData(qobject_cast<CHOIDev *>(sender()), strData, bSucceed);
}

void CHOIDevMgr::slotOnDevRecvData(QByteArray strData)
{
    LogRecvData(qobject_cast<CHOIDev *>(sender()), strData);
}

void CHOIDevMgr::slotOnDevRecvRuntime(QByteArray strData)
{
    RecordRuntime(qobject_cast<CHOIDev *>(sender()), strData);
}

void CHOIDevMgr::LogSendData(const CHOIDev *pDev, const QByteArray &strData, bool bSucceed)
{
    const QString name = pDev ? pDev->GetDisplayName() : QString();
    EmitProgressLog(tr("Device('%1') send data %2 [%3]")
                        .arg(name, bSucceed ? QStringLiteral("succeed") : QStringLiteral("failed"),
                             QString::fromUtf8(strData).trimmed()));
}

void CHOIDevMgr::LogRecvData(const CHOIDev *pDev, const QByteArray &strData)
{
    const QString name = pDev ? pDev->GetDisplayName() : QString();
    // A unit may send a long answer (or garbage) without line ends: the user-visible log
    // shows its beginning and how much there was.
    QString line = QString::fromUtf8(strData.left(kMaxLoggedLineBytes)).trimmed();
    if (strData.size() > kMaxLoggedLineBytes)
        line += QStringLiteral("...(%1 bytes)").arg(strData.size());
    for (const auto &product : m_listProducts) {
        if (!product->m_strId.isEmpty())
            line.replace(product->m_strId + QLatin1Char('-'), product->m_strName + QLatin1Char('-'));
    }
    EmitProgressLog(tr("Device('%1') recv data [%2]").arg(name, line));
}

void CHOIDevMgr::BringOnline(CHOIDev *pDev)
{
    if (!IsListed(pDev) || pDev->IsOnline() || pDev->GetSearchType() != CHOIDev::E_SEARCH_MULTICAST)
        return; // gone, online already, or found by its address meanwhile
    // A unit that answers but whose command port could not be reached is reconnected here
    // (with a growing pause); it shows online only once its link stands.
    pDev->SetOnline(true);
    if (pDev->IsOnline())
        emit OnDeviceNotify(pDev, E_DN_STATE_CHANGED);
}

void CHOIDevMgr::StartUpdate(CHOIDev *pDev)
{
    if (!InFoundSet(pDev))
        return; // removed, or its update ended already
    // Lines already queued stay: the search's own reads (a unit just set online above was
    // asked already, and is not asked twice) and whatever a user or a schedule sent a moment
    // ago. Each ends in its own outcome; the update ends when the queue drains.
    if (!pDev->UpdateFromDev()) {
        m_setFound.erase(pDev);
        return;
    }
    pDev->SetOnline(true);
    connect(pDev, &CHOIDev::OnCmdCompleted, this, &CHOIDevMgr::slotOnDevCmdCompleted, Qt::UniqueConnection);
    connect(pDev, &CHOIDev::OnReadParam, this, &CHOIDevMgr::slotOnDevReadParam, Qt::UniqueConnection);
}

void CHOIDevMgr::AskRuntime(CHOIDev *pDev)
{
    if (IsListed(pDev) && pDev->IsOnline())
        pDev->RequestRuntime();
}

void CHOIDevMgr::RecordRuntime(CHOIDev *pDev, const QByteArray &strData)
{
    if (!pDev || !IsListed(pDev))
        return;
    m_setHeard.insert(pDev);
    if (m_usageWriter.IsOpen())
        m_usageWriter.Record(pDev->GetMac(), strData);
    else
        m_sqlite.RecordRuntime(pDev->GetMac(), strData);
}

void CHOIDevMgr::EmitProgressLog(QString strLog)
{
    // Thousands of lines a second at each online check: the local time is formatted once
    // per second, not once per line.
    const qint64 nSecs = QDateTime::currentMSecsSinceEpoch() / 1000;
    if (nSecs != m_nLogStampSecs) {
        m_nLogStampSecs = nSecs;
        m_strLogStamp = QDateTime::fromSecsSinceEpoch(nSecs).toString(QLatin1String(kProgressTimeFormat));
    }
    const QString line = m_strLogStamp + QLatin1String(" - ") + strLog;
    qCDebug(lcRegistry).noquote() << line;
    emit OnProgressLog(line);
}

// ---------------------------------------------------------------- devices

CHOIDev *CHOIDevMgr::CreateDevice(const ProductInfo &product)
{
    const CHOIDev::DevType type = product.m_strType == QLatin1String("tx")   ? CHOIDev::E_DT_TX
                                  : product.m_strType == QLatin1String("rx") ? CHOIDev::E_DT_RX
                                                                             : CHOIDev::E_DT_UNKNOWN;
    return new CHOIDev(this, type, product.m_strParamPrefix, product.m_bOldApi, CHOIDev::E_CT_TELNET, this);
}

void CHOIDevMgr::WireDevice(CHOIDev *pDev)
{
    // Wired once per device (a device added twice is not wired twice). The device is bound
    // in each connection: looking it up with sender() walks every connection made to the
    // registry, a cost that grows with the fleet on every line of every unit.
    if (m_setWired.contains(pDev))
        return;
    m_setWired.insert(pDev);
    connect(pDev, &QObject::destroyed, this, [this, pDev] { m_setWired.remove(pDev); });
    connect(pDev, &CHOIDev::OnRecvData, this,
            [this, pDev](QByteArray strData) { LogRecvData(pDev, strData); });
    connect(pDev, &CHOIDev::OnSendData, this,
            [this, pDev](QByteArray strData, bool bSucceed) { LogSendData(pDev, strData, bSucceed); });
    connect(pDev, &CHOIDev::OnProgressLog, this, &CHOIDevMgr::EmitProgressLog);
    connect(pDev, &CHOIDev::OnNameChanged, this, &CHOIDevMgr::OnDevNameChanged);
    connect(pDev, &CHOIDev::OnVertifyDevId, this, &CHOIDevMgr::slotOnVertifyDevId);
    connect(pDev, &CHOIDev::OnCmdCompleted, this, &CHOIDevMgr::OnDevCmdCompleted);
    connect(pDev, &CHOIDev::OnRecvRuntime, this,
            [this, pDev](QByteArray strData) { RecordRuntime(pDev, strData); });
    connect(pDev, &CHOIDev::OnIdentityChanged, this, &CHOIDevMgr::slotOnDevLocationChanged);
    connect(pDev, &CHOIDev::OnNotifyDevPos, this, &CHOIDevMgr::slotOnDevLocationChanged);
}

void CHOIDevMgr::slotOnDevLocationChanged(CHOIDev *pDev)
{
    if (pDev != m_pFiling)
        m_index.Refresh(pDev); // ignores a device that is not in the list
}

void CHOIDevMgr::AppendDevice(CHOIDev *pDev)
{
    if (pDev->parent() != this)
        pDev->setParent(this);
    WireDevice(pDev);
    m_listDevices.append(pDev);
    m_index.Insert(pDev);
    emit OnDeviceNotify(pDev, E_DN_ADDED);
}

void CHOIDevMgr::AddDevice(CHOIDev *pDev)
{
    if (!pDev)
        return;
    if (pDev->parent() != this)
        pDev->setParent(this);
    m_listDevices.append(pDev);
    WireDevice(pDev);
    m_index.Insert(pDev); // a second append of the same device files nothing new
}

void CHOIDevMgr::slt_onDetectNewDevice(CHOIDev *pDev, E_DeviceNotify type)
{
    emit OnDetectNewDevice(pDev, type);
}

bool CHOIDevMgr::RemoveDevice(CHOIDev *pDev)
{
    return RemoveDevices({pDev}) == 1;
}

int CHOIDevMgr::RemoveDevicesUnder(const T_tagLocation &place)
{
    if (place.eKind == T_tagLocation::E_LK_NONE)
        return 0;
    QList<CHOIDev *> devices = m_index.DevicesUnder(place, true);
    // Shadows first, so that none takes over a unit that is going anyway.
    std::reverse(devices.begin(), devices.end());
    return RemoveDevices(devices);
}

int CHOIDevMgr::RemoveOfflineDevices()
{
    QList<CHOIDev *> devices;
    for (CHOIDev *pDev : qAsConst(m_listDevices)) {
        if (!pDev->IsOnline())
            devices.prepend(pDev); // last first: a shadow goes before its unit
    }
    return RemoveDevices(devices);
}

int CHOIDevMgr::RemoveDevices(const QList<CHOIDev *> &devices)
{
    QSet<CHOIDev *> going;
    bool bWasFound = false;
    for (CHOIDev *pDev : devices) {
        if (IsListed(pDev)) {
            going.insert(pDev);
            bWasFound = bWasFound || InFoundSet(pDev);
        }
    }
    if (going.isEmpty())
        return 0;
    const int nGoing = going.size();
    m_listDevices.erase(std::remove_if(m_listDevices.begin(), m_listDevices.end(),
                                       [&going](CHOIDev *pDev) { return going.contains(pDev); }),
                        m_listDevices.end());
    for (CHOIDev *pDev : devices) {
        if (going.remove(pDev))
            Retire(pDev);
    }
    if (bWasFound)
        FinishUpdatesIfDone(); // one of them may have been the last update the search waited for
    return nGoing;
}

void CHOIDevMgr::Retire(CHOIDev *pDev)
{
    const bool bListed = IsListed(pDev);
    m_index.Remove(pDev);
    m_hashMissedRounds.remove(pDev);
    m_setFound.erase(pDev);
    m_setAnswered.erase(pDev);
    m_setHeard.erase(pDev);
    if (bListed)
        emit OnDeviceNotify(pDev, E_DN_DELETED);
    if (pDev->IsOnline())
        pDev->Disconnect();
    pDev->deleteLater();
}

CHOIDev *CHOIDevMgr::FindDeviceByMac(const QString &strMac) const
{
    return m_index.FindByMac(strMac);
}

CHOIDev *CHOIDevMgr::FindDeviceByIp(const QString &strIpAddr) const
{
    return m_index.FindByIp(strIpAddr);
}

void CHOIDevMgr::DeleteAllDevices(bool bDeferred)
{
    m_index.Clear(); // the devices are still alive while the index tells of them
    const QList<CHOIDev *> devices = m_listDevices;
    m_listDevices.clear();
    m_hashMissedRounds.clear();
    m_setFound.clear();
    m_setAnswered.clear();
    m_setHeard.clear();
    m_bUpdating = false;
    if (!bDeferred) {
        qDeleteAll(devices);
        return;
    }
    for (CHOIDev *pDev : devices) {
        pDev->Disconnect();
        pDev->deleteLater(); // queued signals from it are still delivered safely
    }
}

// ---------------------------------------------------------------- products

QList<ProductInfo *> CHOIDevMgr::GetProducts() const
{
    QList<ProductInfo *> list;
    for (const auto &product : m_listProducts)
        list.append(product.get());
    return list;
}

const ProductInfo *CHOIDevMgr::FindProduct(const QString &strHostName) const
{
    const QString prefix = HostNameRules::PrefixOf(strHostName);
    for (const auto &product : m_listProducts) {
        if (!product->m_strId.isEmpty() && product->m_strId == prefix &&
            (product->m_strType == QLatin1String("tx") || product->m_strType == QLatin1String("rx")))
            return product.get();
    }
    return nullptr;
}

QString CHOIDevMgr::GetDisplayName(const QString &strHostName) const
{
    const ProductInfo *pProduct = FindProduct(strHostName);
    if (!pProduct)
        return strHostName;
    const int dash = strHostName.indexOf(QLatin1Char('-'));
    if (dash < 0)
        return strHostName;
    return pProduct->m_strName + strHostName.mid(dash);
}

void CHOIDevMgr::ClearProducts()
{
    m_listProducts.clear();
}

bool CHOIDevMgr::LoadProductConfig(const QString &strPath)
{
    ProductConfig config = ProductConfig::Load(strPath);
    m_eProductConfig = config.m_eResult;
    m_strProductConfigError = config.m_strError;
    if (config.m_eResult == ProductConfig::E_PC_OPEN_FAILED) {
        qCWarning(lcRegistry) << "@@@ cannot read product configuration" << strPath << config.m_strError;
        return false;
    }
    if (config.m_eResult == ProductConfig::E_PC_DAMAGED) {
        // Taking the products before the damage would drop every device of the others.
        qCWarning(lcRegistry) << "@@@ product configuration damaged, not taken:" << strPath
                              << config.m_strError;
        return false;
    }
    DeleteAllDevices(true);
    ClearProducts();
    if (!config.IsOk()) {
        qCWarning(lcRegistry) << "@@@ not a product configuration:" << strPath << config.m_strError;
        return false;
    }
    m_bLogEnable = config.m_bLogEnable;
    m_listProducts = std::move(config.m_listProducts);
    m_strProductConfigPath = strPath;
    return true;
}

// ---------------------------------------------------------------- device-list file

namespace {
bool SameContent(const QString &strPathA, const QString &strPathB)
{
    QFile a(strPathA);
    QFile b(strPathB);
    if (a.size() != b.size() || !a.open(QIODevice::ReadOnly) || !b.open(QIODevice::ReadOnly))
        return false;
    constexpr qint64 kChunk = 64 * 1024;
    while (!a.atEnd()) {
        if (a.read(kChunk) != b.read(kChunk))
            return false;
    }
    return true;
}

// Copies the file beside itself as "<name>.damaged-<time>" and gives the copy's path; an
// earlier copy with the same content is named instead of making another one, so a list
// that stays unreadable does not pile up copies start after start. Empty when no copy
// could be made.
QString KeepBackup(const QString &strPath)
{
    const QFileInfo info(strPath);
    const QString strPrefix = info.fileName() + QStringLiteral(".damaged-");
    const QStringList earlier =
        info.dir().entryList({strPrefix + QLatin1Char('*')}, QDir::Files, QDir::Name | QDir::Reversed);
    for (const QString &name : earlier) {
        const QString candidate = info.dir().filePath(name);
        if (SameContent(strPath, candidate))
            return candidate;
    }
    const QString strBase = strPath + QStringLiteral(".damaged-") +
                            QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-hhmmss"));
    QString strBackup = strBase;
    for (int n = 2; QFileInfo::exists(strBackup) && n < 100; ++n)
        strBackup = strBase + QLatin1Char('-') + QString::number(n);
    if (!CopyFileTo(strPath, strBackup, false) || !SameContent(strPath, strBackup))
        return QString();
    return strBackup;
}
} // namespace

bool CHOIDevMgr::LoadDevInfoFile()
{
    m_devInfoLoad = T_tagDevInfoLoad();
    const QString strPath = GetDevListFilePath();
    m_devInfoLoad.strPath = strPath;
    if (!QFileInfo::exists(strPath)) {
        // Older versions kept one list per product.
        for (const ProductInfo *pProduct : GetProducts())
            ImportDevInfoFile(GetDocumentsPath() + pProduct->m_strId + QStringLiteral(".vov"));
        RestoreFiredWindows();
        return true;
    }

    const int nBefore = m_listDevices.size();
    int nLeftOut = 0;
    const CDevInfoFile::E_ReadResult result = CDevInfoFile::Import(*this, strPath, &nLeftOut);
    m_devInfoLoad.nDevices = m_listDevices.size() - nBefore;
    RestoreFiredWindows(); // whatever was read
    if (result == CDevInfoFile::E_RR_OK && nLeftOut == 0) {
        m_strDevInfoPath = strPath;
        return true;
    }
    if (result == CDevInfoFile::E_RR_OPEN_FAILED) {
        // There, but locked or not ours to read: it must not be replaced by an empty list.
        m_devInfoLoad.eResult = E_DL_UNREADABLE;
        ForbidDevInfoSave(E_DS_LIST_UNREADABLE);
        qCWarning(lcRegistry) << "@@@ device list could not be opened; nothing is saved in this run";
        return false;
    }
    if (result == CDevInfoFile::E_RR_OK)
        m_strDevInfoPath = strPath;

    // Damaged, too large, not a device list, a layout not recognised, or devices left out:
    // a save would write only what was read, so the file as it was is kept first.
    m_devInfoLoad.strBackupPath = KeepBackup(strPath);
    m_devInfoLoad.eResult = m_devInfoLoad.nDevices > 0 ? E_DL_PARTLY_READ : E_DL_NOT_READ;
    if (m_devInfoLoad.strBackupPath.isEmpty())
        qCWarning(lcRegistry) << "@@@ device list could not be read whole, nor kept aside";
    else
        qCWarning(lcRegistry) << "@@@ device list could not be read whole; kept as"
                              << m_devInfoLoad.strBackupPath;
    // Never overwritten by an empty list, nor by a part of it that is kept nowhere else.
    if (m_devInfoLoad.eResult == E_DL_NOT_READ || m_devInfoLoad.strBackupPath.isEmpty()) {
        ForbidDevInfoSave(E_DS_LIST_UNREADABLE);
        return false;
    }
    return true;
}

bool CHOIDevMgr::ImportDevInfoFile(const QString &strPath)
{
    if (CDevInfoFile::Import(*this, strPath) != CDevInfoFile::E_RR_OK)
        return false;
    m_strDevInfoPath = strPath;
    return true;
}

bool CHOIDevMgr::SaveDevInfoFile()
{
    return SaveDevInfoFile(GetDevListFilePath());
}

bool CHOIDevMgr::SaveDevInfoFile(const QString &strPath)
{
    return CDevInfoFile::Save(*this, strPath); // refuses while saving is forbidden
}

void CHOIDevMgr::ForbidDevInfoSave(E_DevInfoSave eReason)
{
    if (eReason == E_DS_ALLOWED || !IsDevInfoSaveAllowed())
        return;
    m_eDevInfoSave = eReason;
}

void CHOIDevMgr::SetDevInfoAutoSave(bool bEnable)
{
    if (!bEnable)
        ForbidDevInfoSave(E_DS_PROFILE_IMPORTED);
}

// ---------------------------------------------------------------- fired schedules

QString CHOIDevMgr::GetFiredWindowsPath()
{
    return CFiredWindowsFile::PathBeside(GetDevListFilePath());
}

bool CHOIDevMgr::RecordScheduleFiring(CHOIDev *pDev, bool bCounted)
{
    if (!pDev || !IsListed(pDev))
        return false; // not one of the list: nothing of it is kept on disk
    if (!m_listRecordWaiting.contains(pDev))
        m_listRecordWaiting.append(pDev);
    m_bRecordCounted = m_bRecordCounted || bCounted;
    // Every device's checker runs once a second: the firings of one moment are written
    // together, once.
    if (!m_timerRecord.isActive())
        m_timerRecord.start(Timing::instance().scheduleRecordMs);
    return true;
}

void CHOIDevMgr::slotOnRecordTimer()
{
    RecordFirings(true);
}

void CHOIDevMgr::RecordFirings(bool bRelease)
{
    m_timerRecord.stop();
    const QList<QPointer<CHOIDev>> waiting = std::exchange(m_listRecordWaiting, {});
    const bool bCounted = std::exchange(m_bRecordCounted, false);
    if (!SaveFiredWindows())
        qCWarning(lcRegistry) << "@@@ the fired windows could not be saved";
    // While saving is forbidden, this run's list is not the one on disk (none was read, or
    // an imported one waits for the next start): there is no count to keep.
    bool bCountsSaved = true;
    if (bCounted && IsDevInfoSaveAllowed()) {
        bCountsSaved = SaveDevInfoFile();
        if (!bCountsSaved)
            qCWarning(lcRegistry) << "@@@ schedule counts could not be saved";
    }
    for (const QPointer<CHOIDev> &pDev : waiting) {
        if (bRelease && pDev && IsListed(pDev))
            pDev->ReleaseHeldScheduleLines(bCountsSaved);
    }
}

bool CHOIDevMgr::SaveFiredWindows() const
{
    const QDate oldest = Clock::now().date().addDays(-1);
    QList<T_tagFiredWindow> windows;
    for (const CHOIDev *pDev : m_listDevices) {
        for (const T_tagSchedule *pSchedule : pDev->GetSchedules()) {
            if (!pSchedule->m_dateServed.isValid() || pSchedule->m_dateServed < oldest)
                continue;
            windows.append({pDev->GetMac(), pDev->GetHostName(), pSchedule->m_strCommandShow,
                            pSchedule->m_dateServed, pSchedule->m_timeServed});
        }
    }
    return CFiredWindowsFile::Write(GetFiredWindowsPath(), windows);
}

void CHOIDevMgr::RestoreFiredWindows()
{
    const QList<T_tagFiredWindow> windows = CFiredWindowsFile::Read(GetFiredWindowsPath());
    if (windows.isEmpty())
        return;
    QHash<QString, const T_tagFiredWindow *> byKey;
    const auto keyOf = [](const QString &mac, const QString &host, const QString &show) -> QString {
        return mac + QLatin1Char('\n') + host + QLatin1Char('\n') + show;
    };
    for (const T_tagFiredWindow &window : windows)
        byKey.insert(keyOf(window.strMac, window.strHostName, window.strCommandShow), &window);
    for (CHOIDev *pDev : qAsConst(m_listDevices)) {
        for (T_tagSchedule *pSchedule : pDev->GetSchedules()) {
            const T_tagFiredWindow *pWindow =
                byKey.value(keyOf(pDev->GetMac(), pDev->GetHostName(), pSchedule->m_strCommandShow));
            if (!pWindow)
                continue;
            // Only for the execution time it fired for: a schedule moved to another time
            // has a window of its own.
            if (pWindow->timeExec !=
                QTime(pSchedule->m_u8ExecHour, pSchedule->m_u8ExecMinute, pSchedule->m_u8ExecSecond))
                continue;
            pSchedule->m_dateServed = pWindow->day;
            pSchedule->m_timeServed = pWindow->timeExec;
            pSchedule->m_bFired = true;
        }
    }
}

CSpreadsheetWriter::E_SaveResult CHOIDevMgr::ExportLocationsToExcel(const QString &chosenPath,
                                                                    QString *pSavedPath) const
{
    QList<CLocationSheet::T_tagRow> rows;
    rows.reserve(m_listDevices.size());
    for (const CHOIDev *pDev : m_listDevices)
        rows.append(
            {pDev->GetIpAddr(), pDev->GetMac(), pDev->GetBuilding(), pDev->GetFloor(), pDev->GetHostName()});
    return CLocationSheet::Save(rows, chosenPath, pSavedPath);
}

int CHOIDevMgr::SelectSomeData(int type, const QString &mac, const QString &strFrom, const QString &strTo,
                               QList<T_tagReporting> &list)
{
    m_usageWriter.Flush();
    return m_sqlite.SelectSomeData(type, mac, strFrom, strTo, list);
}

void CHOIDevMgr::SetMulticastTTL(int nTTL)
{
    m_nMulticastTTL = nTTL > 0 ? nTTL : kDefaultMulticastTTL;
    m_searcher.SetMulticastTTL(m_nMulticastTTL);
}

// ---------------------------------------------------------------- locations

int CHOIDevMgr::GetBuildings(QStringList &listBuildings) const
{
    listBuildings = m_index.Buildings();
    return listBuildings.size();
}

int CHOIDevMgr::GetFloors(const QString &strBuilding, QStringList &listFloors) const
{
    listFloors = m_index.Floors(strBuilding);
    return listFloors.size();
}

int CHOIDevMgr::GetRoomDevices(const QString &strBuilding, const QString &strFloor,
                               QList<CHOIDev *> &listDevices) const
{
    listDevices = m_index.RoomDevices(strBuilding, strFloor);
    return listDevices.size();
}

int CHOIDevMgr::GetUnlocatedDevices(QList<CHOIDev *> &listDevices) const
{
    listDevices = m_index.UnlocatedDevices();
    return listDevices.size();
}

void CHOIDevMgr::GetDeviceStatistics(uint &u32Total, uint &u32OnlineCount) const
{
    u32Total = static_cast<uint>(m_index.UnitCount());
    u32OnlineCount = static_cast<uint>(m_index.OnlineCount());
}
