#include "core/registry/devinfofile.h"

#include "core/common/gfunction.h"
#include "core/common/logging.h"
#include "core/device/hoidev.h"
#include "core/registry/hoidevmgr.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMetaEnum>
#include <QSaveFile>
#include <QVector>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <limits>

// Which device field each attribute of a device "item" carries:
//   "name" the name as shown, "ir_dev" the first spare text, "hostname_id" the device
//   index derived from the host name (written for the reader's eyes, never read back),
//   "serial" the first of the three texts, "scene" the scene text; the others are named
//   after their fields.

namespace {

// Past this many devices or schedules per device the file is not one we wrote: the rest
// is left out rather than filling the memory with devices and timers.
constexpr int kMaxDevices = 20000;
constexpr int kMaxSchedulesPerDevice = 256;
// Element paths are kept up to the deepest one we recognise.
constexpr int kTrackedDepth = 5;

QString attr(const QXmlStreamAttributes &a, const char *name)
{
    return a.value(QLatin1String(name)).toString();
}

// Unsigned decimal; a missing or unreadable value is 0 and a huge one stops at the field's
// limit.
qint32 unsignedAttr(const QXmlStreamAttributes &a, const char *name)
{
    const QStringRef text = a.value(QLatin1String(name));
    if (text.isEmpty())
        return 0;
    bool ok = false;
    const qulonglong value = text.toULongLong(&ok, 10);
    if (!ok)
        return 0;
    return value > qulonglong(std::numeric_limits<qint32>::max()) ? std::numeric_limits<qint32>::max()
                                                                  : qint32(value);
}

qint32 signedAttr(const QXmlStreamAttributes &a, const char *name)
{
    bool ok = false;
    const qint32 value = a.value(QLatin1String(name)).toInt(&ok, 10);
    return ok ? value : 0;
}

template <typename E> QString enumKey(E value)
{
    const char *key = QMetaEnum::fromType<E>().valueToKey(int(value));
    return key ? QString::fromLatin1(key) : QString();
}

// Only the exact key names a value; anything else (a number, another case) names none.
template <typename E> bool enumFromKey(const QString &key, E &value)
{
    const QMetaEnum meta = QMetaEnum::fromType<E>();
    for (int i = 0; i < meta.keyCount(); ++i) {
        if (key == QLatin1String(meta.key(i))) {
            value = E(meta.value(i));
            return true;
        }
    }
    return false;
}

// ---------------------------------------------------------------- reading

class Reader
{
public:
    explicit Reader(CHOIDevMgr &mgr) : m_mgr(mgr) {}
    CDevInfoFile::E_ReadResult Run(QIODevice &device);
    int LeftOut() const { return m_nLeftOut; }

private:
    CHOIDev *ReadDevice(const QXmlStreamAttributes &a);
    T_tagSchedule *ReadSchedule(const QXmlStreamAttributes &a);
    void ReadListEntry(const QXmlStreamAttributes &a);

    CHOIDevMgr &m_mgr;
    CHOIDev *m_pCurDev = nullptr;
    T_tagSchedule *m_pCurSchedule = nullptr;
    int m_nDevices = 0;
    int m_nLeftOut = 0; // items, schedules and list entries not taken
};

CDevInfoFile::E_ReadResult Reader::Run(QIODevice &device)
{
    QXmlStreamReader xml(&device);
    QVector<QString> path; // element names, up to kTrackedDepth
    int depth = 0;
    bool bTopSeen = false;
    int nUnrecognised = 0;
    while (!xml.atEnd()) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        if (token == QXmlStreamReader::DTD) {
            // We never write a declaration; one could only bring entities to expand.
            xml.raiseError(QStringLiteral("document type declarations are not accepted"));
            break;
        }
        if (token == QXmlStreamReader::EndElement) {
            if (depth <= kTrackedDepth)
                path.removeLast();
            --depth;
            continue;
        }
        if (token != QXmlStreamReader::StartElement)
            continue;
        ++depth;
        if (depth <= kTrackedDepth)
            path.append(xml.name().toString());
        const QXmlStreamAttributes a = xml.attributes();
        if (depth == 1) {
            if (path.at(0) != QLatin1String("vov")) {
                qCWarning(lcRegistry) << "@@@ device list has the top element" << path.at(0);
                return CDevInfoFile::E_RR_NOT_DEVICE_LIST;
            }
            bTopSeen = true;
            const int nTTL = CDevInfoFile::MulticastTTLFromText(attr(a, "custom_multicast_ttl"));
            m_mgr.SetMulticastTTL(nTTL);
            qCDebug(lcRegistry).noquote() << QStringLiteral("custom_multicast_ttl = %1").arg(nTTL);
            continue;
        }
        const auto at = [&path](int i, const char *name) { return path.at(i) == QLatin1String(name); };
        if (depth == 2 && at(1, "devices")) {
            // the one list of devices
        } else if (depth == 3 && at(1, "devices") && at(2, "item")) {
            m_pCurDev = ReadDevice(a);
            m_pCurSchedule = nullptr;
            if (!m_pCurDev)
                ++m_nLeftOut;
        } else if (depth == 3 && at(1, "devices") && at(2, "schedules")) {
            // the schedules of the device before it
        } else if (depth == 4 && at(1, "devices") && at(2, "schedules") && at(3, "item")) {
            m_pCurSchedule = m_pCurDev ? ReadSchedule(a) : nullptr;
            if (!m_pCurSchedule)
                ++m_nLeftOut;
        } else if (depth == 5 && at(1, "devices") && at(2, "schedules") && at(3, "item") &&
                   at(4, "listtype")) {
            ReadListEntry(a);
        } else {
            // A layout we do not know (a wrapping element, a newer version's): what it holds
            // is not read, so the file must not be taken as read whole.
            if (nUnrecognised == 0)
                qCWarning(lcRegistry) << "@@@ device list holds an unknown element" << xml.name() << "at line"
                                      << xml.lineNumber() << "depth" << depth;
            ++nUnrecognised;
        }
    }
    if (!bTopSeen) {
        qCWarning(lcRegistry) << "@@@ not a device list:" << xml.errorString();
        return CDevInfoFile::E_RR_NOT_DEVICE_LIST;
    }
    if (xml.hasError()) {
        qCWarning(lcRegistry) << "@@@ device list read stopped at line" << xml.lineNumber()
                              << xml.errorString() << "- kept" << m_nDevices << "device(s)";
        return CDevInfoFile::E_RR_DAMAGED;
    }
    if (nUnrecognised > 0) {
        qCWarning(lcRegistry) << "@@@ device list in a layout not recognised:" << nUnrecognised
                              << "unknown element(s); kept" << m_nDevices << "device(s)";
        return CDevInfoFile::E_RR_UNRECOGNISED;
    }
    return CDevInfoFile::E_RR_OK;
}

CHOIDev *Reader::ReadDevice(const QXmlStreamAttributes &a)
{
    CHOIDev::CommType eCommType = CHOIDev::E_CT_TELNET;
    if (!enumFromKey(attr(a, "comm_type"), eCommType)) {
        qCDebug(lcRegistry) << "device without a known comm_type left out:" << attr(a, "hostname");
        return nullptr;
    }
    const QString strHostName = attr(a, "hostname");
    const ProductInfo *pProduct = m_mgr.FindProduct(strHostName);
    if (!pProduct) {
        qCDebug(lcRegistry) << "device of no known product left out:" << strHostName;
        return nullptr;
    }
    if (m_nDevices >= kMaxDevices) {
        qCWarning(lcRegistry) << "@@@ device list holds more than" << kMaxDevices
                              << "devices; left out:" << strHostName;
        return nullptr;
    }
    CHOIDev *pDev = m_mgr.CreateDevice(*pProduct);
    pDev->SetName(attr(a, "name"));
    pDev->SetSpare1(attr(a, "ir_dev"));
    CHOIDev::IPMode eIPMode = CHOIDev::E_IM_AUTOIP;
    if (enumFromKey(attr(a, "ip_mode"), eIPMode))
        pDev->SetIPMode(eIPMode);
    pDev->SetHostName(strHostName);
    pDev->SetIpAddr(attr(a, "ipaddr")); // taken only when valid
    pDev->SetBuilding(attr(a, "building"));
    pDev->SetFloor(attr(a, "floor"));
    pDev->SetMac(attr(a, "mac"));
    pDev->SetDisplay(attr(a, "display"));
    pDev->SetSysPwr(attr(a, "syspwr"));
    pDev->SetCh(attr(a, "ch"));
    pDev->SetNetmask(attr(a, "netmask")); // taken only when valid
    pDev->SetText1(attr(a, "serial"));
    pDev->SetScene(attr(a, "scene"));
    pDev->SetSearchType(attr(a, "search_type") == QLatin1String("E_SEARCH_DIRECT")
                            ? CHOIDev::E_SEARCH_DIRECT
                            : CHOIDev::E_SEARCH_MULTICAST);
    m_mgr.AddDevice(pDev);
    ++m_nDevices;
    return pDev;
}

T_tagSchedule *Reader::ReadSchedule(const QXmlStreamAttributes &a)
{
    T_tagSchedule s;
    s.m_nType = unsignedAttr(a, "type");
    if (s.m_nType >= 6) {
        qCDebug(lcRegistry) << "schedule of pattern" << s.m_nType << "left out";
        return nullptr;
    }
    if (m_pCurDev->GetSchedules().size() >= kMaxSchedulesPerDevice) {
        qCWarning(lcRegistry) << "@@@ more than" << kMaxSchedulesPerDevice << "schedules for"
                              << m_pCurDev->GetHostName() << "- left out";
        return nullptr;
    }
    s.m_bActivited = signedAttr(a, "activited") != 0;
    s.m_bLimitDate = signedAttr(a, "limit_date") != 0;
    s.m_nWeekdays = signedAttr(a, "weekdays");
    ScanScheduleTime(attr(a, "exec_time"), s.m_u8ExecHour, s.m_u8ExecMinute, s.m_u8ExecSecond);
    ScanScheduleDate(attr(a, "start_date"), s.m_u16StartYear, s.m_u16StartMonth, s.m_u16StartDay);
    s.m_nEndType = unsignedAttr(a, "end_type");
    s.m_nEndCount = unsignedAttr(a, "end_count");
    ScanScheduleDate(attr(a, "end_date"), s.m_u16EndYear, s.m_u16EndMonth, s.m_u16EndDay);
    s.m_strCommand = attr(a, "command");
    s.m_strCommandShow = attr(a, "commandshow");
    s.m_strStartShow = attr(a, "startshow");
    s.m_strPatternShow = attr(a, "patternshow");
    s.m_strEndShow = attr(a, "endshow");
    // AddSchedule refuses a pattern outside 1 to 5 (0 included).
    if (m_pCurDev->AddSchedule(s) < 0)
        return nullptr;
    return m_pCurDev->GetSchedules().constLast();
}

void Reader::ReadListEntry(const QXmlStreamAttributes &a)
{
    if (!m_pCurSchedule)
        return; // its schedule is counted as left out already
    if (m_pCurSchedule->m_listTypeTime.size() >= CDevInfoFile::kMaxListEntries) {
        ++m_nLeftOut;
        qCWarning(lcRegistry) << "@@@ schedule list entry left out: more than"
                              << CDevInfoFile::kMaxListEntries;
        return;
    }
    m_pCurSchedule->m_listTypeTime.append(unsignedAttr(a, "type_time"));
}

// ---------------------------------------------------------------- writing

void WriteDevice(QXmlStreamWriter &xml, const CHOIDev &dev)
{
    const auto put = [&xml](const char *name, const QString &value) {
        xml.writeAttribute(QLatin1String(name), XmlSafeText(value));
    };
    xml.writeStartElement(QStringLiteral("item"));
    put("name", dev.GetDisplayName());
    put("ir_dev", dev.GetSpare1());
    put("comm_type", enumKey(dev.GetCommType()));
    put("ip_mode", enumKey(dev.GetIPMode()));
    put("hostname_id", dev.GetDevIndex());
    put("hostname", dev.GetHostName());
    put("ipaddr", dev.GetIpAddr());
    put("building", dev.GetBuilding());
    put("floor", dev.GetFloor());
    put("mac", dev.GetMac());
    put("display", dev.GetDisplay());
    put("syspwr", dev.GetSysPwr());
    put("ch", dev.GetCh());
    put("netmask", dev.GetNetmask());
    put("serial", dev.GetText1());
    put("scene", dev.GetScene());
    put("search_type", enumKey(dev.GetSearchType()));
    xml.writeEndElement();
}

void WriteSchedule(QXmlStreamWriter &xml, const T_tagSchedule &s)
{
    const auto put = [&xml](const char *name, const QString &value) {
        xml.writeAttribute(QLatin1String(name), XmlSafeText(value));
    };
    // Counts never go below 0 in the file: it stores them unsigned.
    const auto unsignedText = [](qint32 value) { return QString::number(qMax(value, 0)); };
    xml.writeStartElement(QStringLiteral("item"));
    put("type", unsignedText(s.m_nType));
    put("activited", s.m_bActivited ? QStringLiteral("1") : QStringLiteral("0"));
    put("limit_date", s.m_bLimitDate ? QStringLiteral("1") : QStringLiteral("0"));
    put("weekdays", QString::number(s.m_nWeekdays));
    put("exec_time", ScheduleTimeText(s.m_u8ExecHour, s.m_u8ExecMinute, s.m_u8ExecSecond));
    put("start_date", ScheduleDateText(s.m_u16StartYear, s.m_u16StartMonth, s.m_u16StartDay));
    put("end_type", unsignedText(s.m_nEndType));
    put("end_count", unsignedText(s.m_nEndCount));
    put("end_date", ScheduleDateText(s.m_u16EndYear, s.m_u16EndMonth, s.m_u16EndDay));
    put("command", s.m_strCommand);
    put("commandshow", s.m_strCommandShow);
    put("startshow", s.m_strStartShow);
    put("patternshow", s.m_strPatternShow);
    put("endshow", s.m_strEndShow);
    for (const qint32 value : s.m_listTypeTime) {
        xml.writeStartElement(QStringLiteral("listtype"));
        xml.writeAttribute(QStringLiteral("type_time"), unsignedText(value));
        xml.writeEndElement();
    }
    xml.writeEndElement();
}

} // namespace

int CDevInfoFile::MulticastTTLFromText(const QString &text)
{
    bool ok = false;
    const int nTTL = text.toInt(&ok, 10);
    // A TTL travels in one byte; 0 would keep every request on this machine.
    if (!ok || nTTL < 1 || nTTL > 255)
        return CHOIDevMgr::kDefaultMulticastTTL;
    return nTTL;
}

CDevInfoFile::E_ReadResult CDevInfoFile::Import(CHOIDevMgr &mgr, const QString &strPath, int *pLeftOut)
{
    if (pLeftOut)
        *pLeftOut = 0;
    // Only a plain file: a pipe or a device could block the start-up or never end.
    if (!QFileInfo(strPath).isFile()) {
        qCDebug(lcRegistry) << "no device list at" << strPath;
        return E_RR_OPEN_FAILED;
    }
    QFile file(strPath);
    if (!file.open(QIODevice::ReadOnly)) {
        qCDebug(lcRegistry) << "cannot open device list" << strPath << file.errorString();
        return E_RR_OPEN_FAILED;
    }
    if (file.size() > kMaxFileBytes) {
        qCWarning(lcRegistry) << "@@@ device list too large, not read:" << strPath << file.size();
        return E_RR_TOO_LARGE;
    }
    return Read(mgr, file, pLeftOut);
}

CDevInfoFile::E_ReadResult CDevInfoFile::Read(CHOIDevMgr &mgr, QIODevice &device, int *pLeftOut)
{
    Reader reader(mgr);
    const E_ReadResult result = reader.Run(device);
    if (pLeftOut)
        *pLeftOut = reader.LeftOut();
    if (reader.LeftOut() > 0)
        qCWarning(lcRegistry) << "@@@ device list:" << reader.LeftOut() << "item(s) left out";
    return result;
}

bool CDevInfoFile::Write(const CHOIDevMgr &mgr, QIODevice &device)
{
    QXmlStreamWriter xml(&device);
    xml.setAutoFormatting(true);
    xml.writeStartDocument();
    xml.writeStartElement(QStringLiteral("vov"));
    xml.writeAttribute(QStringLiteral("ver"), QStringLiteral("1.0"));
    xml.writeAttribute(QStringLiteral("custom_multicast_ip"), QString::number(mgr.GetCustomMulticastFlag()));
    xml.writeAttribute(QStringLiteral("custom_multicast_ttl"), QString::number(mgr.GetMulticastTTL()));
    xml.writeStartElement(QStringLiteral("devices"));
    for (const CHOIDev *pDev : mgr.GetDevices()) {
        WriteDevice(xml, *pDev);
        xml.writeStartElement(QStringLiteral("schedules"));
        for (const T_tagSchedule *pSchedule : pDev->GetSchedules())
            WriteSchedule(xml, *pSchedule);
        xml.writeEndElement();
    }
    xml.writeEndElement(); // devices
    xml.writeEndElement(); // vov
    xml.writeEndDocument();
    return !xml.hasError();
}

bool CDevInfoFile::Save(const CHOIDevMgr &mgr, const QString &strPath)
{
    // The registry's guard holds for every writer: a run that could not read the list whole
    // without keeping it, has no product configuration, or imported a list for the next
    // start never writes one.
    if (!mgr.IsDevInfoSaveAllowed()) {
        qCInfo(lcRegistry) << "+++ the device list is not saved in this run, reason"
                           << mgr.GetDevInfoSaveState();
        return false;
    }
    const QString strDir = QFileInfo(strPath).absolutePath();
    if (!QDir().mkpath(strDir)) {
        qCWarning(lcRegistry) << "@@@ cannot create folder for the device list" << strDir;
        return false;
    }
    QSaveFile file(strPath);
    if (!file.open(QIODevice::WriteOnly)) {
        qCWarning(lcRegistry) << "@@@ cannot write device list" << strPath << file.errorString();
        return false;
    }
    // Qt's commit() renames the file over the old one even when the last buffered write
    // was cut short (a full disk): the buffer is flushed and checked here first.
    if (!Write(mgr, file) || !file.flush() || file.error() != QFileDevice::NoError) {
        qCWarning(lcRegistry) << "@@@ device list not saved:" << strPath << file.errorString();
        file.cancelWriting();
        return false;
    }
    if (!file.commit()) {
        qCWarning(lcRegistry) << "@@@ device list not saved:" << strPath << file.errorString();
        return false;
    }
    return true;
}
