#include "core/ipscan/ddpworker.h"

#include "core/common/bchelper.h"
#include "core/common/logging.h"
#include "core/common/timing.h"
#include "core/ipscan/vovdevdetect.h"
#include "core/registry/hoidevmgr.h"

#include <unordered_set>

namespace {
// A dotted IPv4 address (four decimal parts of up to three digits) as one number; false for
// anything else. An imported list may hold a header or a stray number such as 12345, which
// the socket layer would read as the address 0.0.48.57: such entries are never detected.
// bPlain tells whether the text is already the address's plain form (no leading zeros).
bool AddressKey(const QString &ip, quint32 &key, bool &bPlain)
{
    bPlain = true;
    quint32 value = 0;
    quint32 octet = 0;
    int digits = 0;
    int dots = 0;
    for (const QChar c : ip) {
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) {
            if (digits == 1 && octet == 0)
                bPlain = false;
            octet = octet * 10 + quint32(c.unicode() - '0');
            if (++digits > 3 || octet > 255)
                return false;
        } else if (c == QLatin1Char('.') && digits > 0 && dots < 3) {
            value = (value << 8) | octet;
            octet = 0;
            digits = 0;
            ++dots;
        } else {
            return false;
        }
    }
    if (dots != 3 || digits == 0)
        return false;
    key = (value << 8) | octet;
    return true;
}
} // namespace

DDPWorker::DDPWorker(CHOIDevMgr *pDevMgr, QObject *parent) : QObject(parent), m_pDevMgr(pDevMgr)
{
    m_timerPace.setSingleShot(true);
    m_timerPace.setInterval(0);
    connect(&m_timerPace, &QTimer::timeout, this, &DDPWorker::StartMore);
}

DDPWorker::~DDPWorker() = default;

int DDPWorker::ConfiguredMaxInFlight()
{
    bool ok = false;
    const int n = bcHelper::ReadAppIniConfig(bcHelper::GetAppIniPath(), QStringLiteral("DISCOVERY"),
                                             QStringLiteral("max_detect"))
                      .toInt(&ok);
    return ok && n > 0 ? n : kDefaultMaxInFlight;
}

void DDPWorker::SetMaxInFlight(int nMax)
{
    m_nMaxInFlight = qMax(1, nMax);
    if (m_bRunning)
        StartMore();
}

void DDPWorker::doWork(QList<QString> &addresses)
{
    ++m_nScan;
    m_listAddresses.clear();
    m_listAddresses.reserve(addresses.size());
    std::unordered_set<quint32> seen;
    seen.reserve(size_t(addresses.size()));
    int nRejected = 0;
    for (const QString &ip : qAsConst(addresses)) {
        quint32 key = 0;
        bool bPlain = true;
        if (!AddressKey(ip, key, bPlain)) {
            if (++nRejected <= 10)
                qCInfo(lcDiscovery) << "not an address, skipped:" << ip.left(64);
            continue;
        }
        if (!seen.insert(key).second)
            continue;
        // Leading zeros are read as decimal and dropped, so "010.0.0.1" is 10.0.0.1.
        m_listAddresses.append(!bPlain ? QStringLiteral("%1.%2.%3.%4")
                                             .arg(key >> 24)
                                             .arg((key >> 16) & 0xff)
                                             .arg((key >> 8) & 0xff)
                                             .arg(key & 0xff)
                                       : ip);
    }
    if (nRejected > 0)
        qCInfo(lcDiscovery) << nRejected << "entries that are no address were skipped";
    m_nNext = 0;
    m_nDone = 0;
    m_nFound = 0;
    m_bRunning = true;
    qCDebug(lcDiscovery) << "scan of" << m_listAddresses.size() << "addresses";
    m_sinceProgress.start();
    emit sigProgress(0, m_listAddresses.size());
    if (m_listAddresses.isEmpty()) {
        m_bRunning = false;
        emit sigRunResult(3);
        return;
    }
    StartMore();
}

void DDPWorker::SetRunning(bool bRunning)
{
    if (bRunning == m_bRunning)
        return;
    if (bRunning) {
        m_bRunning = true;
        StartMore();
        return;
    }
    m_bRunning = false;
    m_timerPace.stop();
    const bool bWaiting = m_nNext < m_listAddresses.size() || m_nDone < m_listAddresses.size();
    m_nNext = m_listAddresses.size(); // nothing more is started
    if (bWaiting)
        emit sigProgress(m_nDone, m_listAddresses.size());
    qCDebug(lcDiscovery) << "scan stopped," << m_nInFlight << "detections still running";
    if (bWaiting)
        emit sigRunResult(2);
}

void DDPWorker::StartMore()
{
    if (!m_bRunning || m_nNext >= m_listAddresses.size())
        return;
    int nStarts = 0;
    while (m_nInFlight < m_nMaxInFlight && m_nNext < m_listAddresses.size() && nStarts++ < kStartsPerTurn) {
        QString ip = m_listAddresses.at(m_nNext++);
        qCDebug(lcDiscovery) << "+++ip addr:" << ip;
        auto *pDetect = new VOVDevDetect(ip, kDetectPort, m_pDevMgr.data(), this);
        pDetect->setProperty("scan", m_nScan);
        ++m_nInFlight;
        connect(pDetect, &VOVDevDetect::sig_onDetectFinished, this, &DDPWorker::slotOnDetectFinished);
        // Only the first wave waits the start delay; a detector taking a freed place starts
        // at once, so a large scan is not stretched by one delay per wave.
        if (m_nNext > m_nMaxInFlight)
            pDetect->StartNow();
        else
            pDetect->StartAfter(Timing::instance().detectorStartMs +
                                (m_nNext - 1) / kStartsPerTurn * kFirstWaveStepMs);
    }
    if (m_nNext >= m_listAddresses.size())
        qCDebug(lcDiscovery) << "++++Send complete";
    else if (m_nInFlight < m_nMaxInFlight)
        m_timerPace.start();
}

void DDPWorker::ReportProgress()
{
    if (m_nDone < m_listAddresses.size() && m_sinceProgress.elapsed() < kProgressIntervalMs)
        return;
    m_sinceProgress.start();
    emit sigProgress(m_nDone, m_listAddresses.size());
}

void DDPWorker::slotOnDetectFinished(QString strIpAddr, bool bAdded)
{
    Q_UNUSED(strIpAddr)
    --m_nInFlight;
    const bool bThisScan = sender() && sender()->property("scan").toInt() == m_nScan;
    if (bThisScan && m_bRunning) {
        ++m_nDone;
        if (bAdded)
            ++m_nFound;
        ReportProgress();
        if (m_nDone >= m_listAddresses.size()) {
            m_bRunning = false;
            emit sigRunResult(3);
            return;
        }
    }
    // The freed place is taken on the next turn, together with the others freed meanwhile.
    if (m_bRunning && !m_timerPace.isActive())
        m_timerPace.start();
}
