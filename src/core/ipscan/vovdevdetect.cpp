#include "core/ipscan/vovdevdetect.h"

#include "core/comm/telnetcomm.h"
#include "core/common/logging.h"
#include "core/common/timing.h"

namespace {
const QByteArray kMacKey = "get dev macaddress";
const QByteArray kBuildingKey = "get dev pos building";
const QByteArray kFloorKey = "get dev pos floor";
const QByteArray kRoomKey = "get dev pos room";
} // namespace

VOVDevDetect::VOVDevDetect(QString &ip, unsigned short port, CHOIDevMgr *pDevMgr, QObject *parent)
    : QObject(parent), m_strIpAddr(ip), m_nPort(port), m_pDevMgr(pDevMgr)
{
    qCDebug(lcDiscovery) << "Create telnet comm" << m_strIpAddr;
    m_timerStart.setSingleShot(true);
    // A coarse timer is aligned with others due about the same time: the detectors of one
    // wave would all connect in the same turn of the event loop.
    m_timerStart.setTimerType(Qt::PreciseTimer);
    m_timerResult.setSingleShot(true);
    connect(&m_timerStart, &QTimer::timeout, this, &VOVDevDetect::slt_timerStartTimeout);
    connect(&m_timerResult, &QTimer::timeout, this, &VOVDevDetect::slt_timerResultTimeout);
    m_timerStart.start(Timing::instance().detectorStartMs);
}

VOVDevDetect::~VOVDevDetect() = default;

void VOVDevDetect::StartNow()
{
    m_timerStart.stop();
    slt_timerStartTimeout();
}

void VOVDevDetect::slt_timerStartTimeout()
{
    if (m_pComm || m_bFinished)
        return;
    m_pComm = new CTelnetComm(QStringLiteral("get dev"), QString(), m_strIpAddr, m_nPort, this);
    connect(m_pComm, &CBaseComm::OnConnected, this, &VOVDevDetect::slotOnDevConnect);
    connect(m_pComm, &CBaseComm::OnDisconnected, this, &VOVDevDetect::slotOnDevDisconnect);
    connect(m_pComm, &CBaseComm::OnDetectDevParam, this, &VOVDevDetect::slt_onDetectDevParam);
    if (!m_pComm->Connect()) {
        qCDebug(lcDiscovery) << "connect device failed" << m_strIpAddr;
        Finish(false); // nothing more to do: no detector stays idle
        return;
    }
    // The questions wait in the channel's queue until the unit has logged us in; a
    // connection that fails (refused, dropped) fails them, which ends the detection at once.
    connect(m_pComm, &CBaseComm::OnSendQueueReturn, this, [this](E_CommResult eResult) {
        if (eResult != E_CR_SUCCEED && m_answers.strMac.isEmpty())
            Finish(false);
    });
    for (const QByteArray &key : {kMacKey, kBuildingKey, kFloorKey, kRoomKey})
        m_pComm->PushSendData(key, true);
    if (m_pDevMgr)
        connect(this, &VOVDevDetect::OnDetectNewDevice, m_pDevMgr.data(), &CHOIDevMgr::slt_onDetectNewDevice,
                Qt::QueuedConnection);
    m_timerResult.start(Timing::instance().detectorResultMs);
}

void VOVDevDetect::slotOnDevConnect()
{
    qCDebug(lcDiscovery) << "+++++ip addr:" << m_strIpAddr;
    m_answers.bOnline = true;
}

void VOVDevDetect::slotOnDevDisconnect()
{
    m_answers.bOnline = false;
    // A refused or dropped connection before the MAC came: nothing will come any more.
    if (m_answers.strMac.isEmpty())
        Finish(false);
}

void VOVDevDetect::slt_onDetectDevParam(QByteArray strParamName, QByteArray strParamValue)
{
    qCDebug(lcDiscovery) << "recv detect device param" << m_strIpAddr << strParamName;
    const QString value = QString::fromUtf8(strParamValue).trimmed();
    if (strParamName == kMacKey) {
        m_answers.strMac = value;
    } else if (strParamName == kBuildingKey) {
        m_answers.strBuilding = value;
    } else if (strParamName == kFloorKey) {
        m_answers.strFloor = value;
    } else if (strParamName == kRoomKey) {
        m_answers.strHostName = value;
        m_answers.strDisplay = value;
        m_answers.bRoomAnswered = true;
    } else {
        return;
    }
    // The room is the last of the four questions: with it every answer is in.
    if (m_answers.bRoomAnswered && !m_bFinished)
        slt_timerResultTimeout();
}

void VOVDevDetect::slt_timerResultTimeout()
{
    Finish(HandOver());
}

bool VOVDevDetect::HandOver()
{
    if (m_answers.strMac.isEmpty() || !m_pDevMgr)
        return false;
    if (m_pDevMgr->FindDeviceByIp(m_strIpAddr)) {
        qCDebug(lcDiscovery) << "known address, nothing added:" << m_strIpAddr;
        return false;
    }
    const ProductInfo *pProduct = m_pDevMgr->FindProduct(m_answers.strHostName);
    CHOIDev::DevType type = CHOIDev::E_DT_UNKNOWN;
    if (pProduct && pProduct->m_strType == QLatin1String("tx"))
        type = CHOIDev::E_DT_TX;
    else if (pProduct && pProduct->m_strType == QLatin1String("rx"))
        type = CHOIDev::E_DT_RX;
    auto *pDev =
        new CHOIDev(m_pDevMgr.data(), type, QString(), false, CHOIDev::E_CT_TELNET, m_pDevMgr.data());
    pDev->SetHostName(m_answers.strHostName);
    pDev->SetIpAddr(m_strIpAddr);
    pDev->SetMac(m_answers.strMac);
    pDev->SetDisplay(m_answers.strDisplay);
    pDev->SetName(m_answers.strHostName);
    pDev->SetBuilding(m_answers.strBuilding);
    pDev->SetFloor(m_answers.strFloor);
    pDev->SetSearchType(CHOIDev::E_SEARCH_DIRECT);
    pDev->SetOnline(true);
    m_pDevMgr->AddDevice(pDev);
    emit OnDetectNewDevice(pDev, E_DN_ADDED);
    emit sig_onRepaintTree();
    return true;
}

void VOVDevDetect::Finish(bool bAdded)
{
    if (m_bFinished)
        return;
    m_bFinished = true;
    m_timerStart.stop();
    m_timerResult.stop();
    if (m_pComm) {
        m_pComm->disconnect(this);
        m_pComm->AbortConnect();
    }
    // This may run inside one of the channel's own signals, so the channel goes on the next
    // turn of the event loop. A socket whose connection was refused keeps its descriptor
    // until it is deleted: the detection only counts as over once that has happened.
    QMetaObject::invokeMethod(
        this, [this, bAdded] { Release(bAdded); }, Qt::QueuedConnection);
}

void VOVDevDetect::Release(bool bAdded)
{
    delete m_pComm;
    m_pComm = nullptr;
    emit sig_onDetectFinished(m_strIpAddr, bAdded);
    deleteLater();
}
