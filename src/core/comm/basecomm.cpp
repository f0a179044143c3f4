#include "core/comm/basecomm.h"

#include "core/common/logging.h"
#include "core/common/timing.h"

#include <QTime>

#include <climits>

namespace {

// Diagnostics show at most this much of what a unit sent: a unit gone wrong may send
// megabytes, and the log must stay readable.
constexpr int kLogExcerpt = 256;

// A queue this long is a caller gone wrong, not work: a settings profile is a few hundred
// lines.
constexpr int kMaxQueueLength = 10000;

const QByteArray kCRLF("\r\n");
const QByteArray kJsonMarker("json info:");

QByteArray Excerpt(const QByteArray &bytes)
{
    if (bytes.size() <= kLogExcerpt)
        return bytes;
    return bytes.left(kLogExcerpt) + "...(" + QByteArray::number(bytes.size()) + " bytes)";
}

// The six option negotiations a unit opens with and the answer each gets. An empty answer:
// the buffer is dropped and nothing is written.
struct Negotiation
{
    const char *received; // as lower-case hexadecimal text
    QByteArray reply;
};

const QList<Negotiation> &Negotiations()
{
    static const QList<Negotiation> table = {
        {"fffd18fffd20fffd23fffd27", QByteArray::fromHex("fffc18fffc20fffc23fffc27")},
        {"fffb03fffd01fffd1ffffb05fffd21", QByteArray::fromHex("fffd03fffd01fffc1ffffe05fffc21")},
        {"fffd18fffd20fffd23fffd27fffd24", QByteArray::fromHex("fffc18fffc20fffc23fffc27fffc24")},
        {"fffb03fffd01fffd22fffd1ffffb05fffd21", QByteArray::fromHex("fffd03fffd01fffc22fffc1ffffe05fffc21")},
        {"fffb01", QByteArray()},
        {"fffb01fffd06fffd00", QByteArray::fromHex("fffd01fffc06fffc00")},
    };
    return table;
}

bool IsAsciiAlnum(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

// The key stands at the start of the data as a whole word (any letter case), so a value
// that happens to contain another key's text cannot pose as that key.
bool StartsWithKey(const QByteArray &data, const QByteArray &key)
{
    if (data.size() < key.size() || data.left(key.size()).toLower() != key)
        return false;
    return data.size() == key.size() || IsSpace(data.at(key.size()));
}

bool IsRebootLine(const QByteArray &line)
{
    return line.trimmed() == "reboot";
}

} // namespace

CBaseComm::CBaseComm(const QString &strPrefix, const QString &strDevIndex, QObject *parent)
    : QObject(parent), m_strDevIndex(strDevIndex), m_strCmdPrefix(strPrefix), m_strLoginUser(LoginUser())
{
    qRegisterMetaType<E_CommResult>("E_CommResult");
    m_strParamGet = QStringLiteral(" # %1param g %2").arg(strPrefix, strDevIndex);
    m_strGet = QStringLiteral(" # %1get ").arg(strPrefix);
    m_strConfigShow = QStringLiteral("%1config --show").arg(strPrefix);
    m_strConfigShowCmd = QStringLiteral(" # %1 ").arg(m_strConfigShow);
    m_strGetId = QStringLiteral("%1param_GetID").arg(strPrefix);
    m_strGetIdCmd = QStringLiteral("%1param_GetID ").arg(strPrefix);
    m_checker.setSingleShot(false);
    connect(&m_checker, &QTimer::timeout, this, &CBaseComm::slotOnCheckerTimeOut);
}

CBaseComm::~CBaseComm() = default;

QString CBaseComm::LoginUser()
{
    return QStringLiteral("root");
}

QList<QByteArray> CBaseComm::ResponseKeys()
{
    // Longer keys stand before the keys they start with ("get dev syspwrsync" before
    // "get dev syspwr").
    static const QList<QByteArray> keys = {
        "set dev pos building", "set dev pos floor",    "set dev pos room",  "set dev cuartdataexe",
        "get dev uartalias",    "get dev syspwrsync",   "get dev autosw",    "get dev cuartdata lamphours",
        "get dev sinkswmode",   "get dev syspwr",       "get dev ch",        "get dev runtime",
        "get dev macaddress",   "get dev pos building", "get dev pos floor", "get dev pos room",
        "set invdo 1 alias",    "set invdo 2 alias",    "set invdo 3 alias", "set invdo 4 alias",
        "get invdo 1 alias",    "get invdo 2 alias",    "get invdo 3 alias", "get invdo 4 alias",
    };
    return keys;
}

QList<QByteArray> CBaseComm::NotifyKeys()
{
    // "dev sinkswmode" is announced by units too: the room control table needs the
    // display-control mode current.
    static const QList<QByteArray> keys = {
        "dev update",     "dev syspwrsync", "dev syspwr",    "dev ch",      "invdo 1 alias",
        "invdo 2 alias",  "invdo 3 alias",  "invdo 4 alias", "dev pos all", "dev pos building",
        "dev pos floor",  "dev pos room",   "dev uartalias", "dev autosw",  "dev cuartdata lamphours",
        "dev uartpasthu", "dev sinkswmode",
    };
    return keys;
}

QList<QByteArray> CBaseComm::DetectKeys()
{
    static const QList<QByteArray> keys = {
        "get dev macaddress",
        "get dev pos building",
        "get dev pos floor",
        "get dev pos room",
    };
    return keys;
}

// ---- transport-independent state -------------------------------------------------------

bool CBaseComm::ResetState()
{
    ++m_nResets;
    m_nRecvLines = 0;
    m_recvBuffer.clear();
    m_curCmd.clear();
    m_checker.stop();
    return true;
}

void CBaseComm::ReportConnectionLoss(E_CommResult eResult)
{
    const bool bFirst = !m_bLossReported;
    m_bLossReported = true;
    ResetState();
    if (bFirst)
        emit OnSendQueueReturn(eResult);
}

// ---- sending ---------------------------------------------------------------------------

bool CBaseComm::SendData(const QByteArray &data, bool bAppendCRLF)
{
    qCDebug(lcComm).noquote() << ">>>> SendData:" << Excerpt(data);
    const bool ok = WriteData(data, bAppendCRLF);
    emit OnSendData(data, ok);
    if (!ok)
        slotOnSendFailed();
    return ok;
}

bool CBaseComm::PushSendData(const char *data, bool bAppendCRLF)
{
    return PushSendData(data ? QByteArray(data) : QByteArray(), bAppendCRLF);
}

bool CBaseComm::PushSendData(const QByteArray &data, bool bAppendCRLF)
{
    if (data.isNull() && !bAppendCRLF)
        return false;
    if (m_sendQueue.size() >= kMaxQueueLength) {
        qCWarning(lcComm) << "CBaseComm::PushSendData queue full, line refused:" << Excerpt(data);
        return false;
    }
    m_sendQueue.append(bAppendCRLF ? data + kCRLF : data);
    if (IsConnected() && m_nRecvLines != 0 && !m_checker.isActive())
        CheckSendNext();
    qCDebug(lcComm) << "CBaseComm::PushSendData"
                    << "m_sendQueue=" << m_sendQueue.size();
    return true;
}

void CBaseComm::ClearSendQueue()
{
    qCDebug(lcComm) << "CBaseComm::ClearSendQueue";
    m_sendQueue.clear();
}

void CBaseComm::CheckSendNext()
{
    qCDebug(lcComm) << "CBaseComm::CheckSendNext"
                    << "m_sendQueue=" << m_sendQueue.size();
    if (m_sendQueue.isEmpty()) {
        qCDebug(lcComm) << "SendQueueReturn";
        emit OnSendQueueReturn(E_CR_SUCCEED);
        return;
    }
    // The line leaves the queue before it is written: whatever the write sets off cannot
    // take it a second time.
    m_curCmd = m_sendQueue.takeFirst();
    if (!SendData(m_curCmd, false))
        return;
    if (IsRebootLine(m_curCmd)) {
        // A unit answers "reboot" by closing the connection, never with a line: the command
        // is done once written, and nothing waits for an answer that cannot come.
        m_checker.stop();
        CheckSendNext();
    }
}

void CBaseComm::StartTimeOutChecker(int ms)
{
    if (m_checker.isActive())
        m_checker.stop();
    qCDebug(lcComm) << "StartChecker:" << QTime::currentTime().toString(QStringLiteral("hh:mm:ss.zzz")) << ms;
    m_checker.start(ms);
}

void CBaseComm::RestartChecker()
{
    // A checker never started has no interval yet; a zero interval would time out at once.
    const int ms = m_checker.interval() > 0 ? m_checker.interval() : Timing::instance().responseTimeoutMs;
    m_checker.stop();
    m_checker.start(ms);
}

void CBaseComm::slotOnCheckerTimeOut()
{
    qCDebug(lcComm) << QTime::currentTime().toString(QStringLiteral("hh:mm:ss.zzz"))
                    << "slotOnCheckerTimeOut";
    m_checker.stop();
    ReportConnectionLoss(E_CR_TIMEOUT);
}

void CBaseComm::slotOnSendFailed()
{
    qCDebug(lcComm) << "Send failed";
    m_checker.stop();
    ReportConnectionLoss(E_CR_FAILED);
}

// ---- receiving -------------------------------------------------------------------------

void CBaseComm::OnReceiveData(const QByteArray &data)
{
    if (data.isEmpty())
        return;
    const char kIAC = char(0xFF);
    // Negotiation starting anew replaces a text remainder.
    if (data.at(0) == kIAC && !m_recvBuffer.isEmpty() && m_recvBuffer.at(0) != kIAC)
        m_recvBuffer.clear();
    int nNewFrom = m_recvBuffer.size();
    m_recvBuffer.append(data);
    if (m_recvBuffer.at(0) == kIAC) {
        if (HandleNegotiation())
            return;
        // Not one of the known negotiations: leading IAC sequences and other non-text
        // bytes go, text behind them is read as text.
        int n = 0;
        while (n < m_recvBuffer.size() && !IsAsciiAlnum(m_recvBuffer.at(n)))
            ++n;
        m_recvBuffer.remove(0, n);
        nNewFrom = qMax(0, nNewFrom - n);
        if (m_recvBuffer.isEmpty())
            return;
    }
    HandleText(nNewFrom);
}

bool CBaseComm::HandleNegotiation()
{
    // The longest known negotiation is 18 bytes: a longer buffer matches none of them.
    const QByteArray hex = m_recvBuffer.left(64).toHex();
    qCDebug(lcComm).noquote() << "<<<< OnReceiveDataHex: " << '"' + Excerpt(hex) + '"';
    if (m_recvBuffer.size() > 32)
        return false;
    for (const Negotiation &n : Negotiations()) {
        if (hex != n.received)
            continue;
        m_recvBuffer.clear();
        if (!n.reply.isEmpty())
            SendData(n.reply, false);
        return true;
    }
    return false;
}

void CBaseComm::HandleText(int nNewFrom)
{
    // Zero bytes carry nothing in this language; the remainder kept from before has none.
    // Everything below looks at the new bytes only (and at the few before them that a CR LF
    // or a prompt may start in): a unit that drips a long line a few bytes at a time must
    // not make each piece cost as much as the whole remainder.
    nNewFrom = qBound(0, nNewFrom, m_recvBuffer.size());
    if (m_recvBuffer.indexOf('\0', nNewFrom) >= 0) {
        QByteArray fresh = m_recvBuffer.mid(nNewFrom);
        fresh.replace('\0', QByteArray());
        m_recvBuffer.truncate(nNewFrom);
        m_recvBuffer.append(fresh);
    }
    qCDebug(lcComm).noquote() << QStringLiteral("<<<< OnReceiveData(m_recvBuffer): len[%1];data[%2]")
                                     .arg(m_recvBuffer.size())
                                     .arg(QString::fromLatin1(Excerpt(m_recvBuffer)));
    if (m_recvBuffer.isEmpty())
        return;
    // Only what arrived now: a long line in many pieces is not reported again and again.
    emit OnRecvData(m_recvBuffer.mid(qMin(nNewFrom, m_recvBuffer.size())));

    // A handler of the signals below may reset the channel (and so the buffer): work on a
    // copy, and stop as soon as the buffer is no longer the one being read.
    const QByteArray buffer = m_recvBuffer;
    const quint32 nResets = m_nResets;
    const bool bEndsWithCRLF = buffer.endsWith(kCRLF);
    int nPos = 0;
    // The remainder kept from before holds no CR LF; its last byte may be the CR.
    for (int nEnd = buffer.indexOf(kCRLF, qMax(0, nNewFrom - 1)); nEnd >= 0;
         nEnd = buffer.indexOf(kCRLF, nPos)) {
        const QByteArray line = buffer.mid(nPos, nEnd - nPos);
        nPos = nEnd + kCRLF.size();
        if (line.isEmpty())
            continue;
        DueReceiveLine(line);
        if (m_nResets != nResets)
            return;
        if (bEndsWithCRLF) {
            if (!m_sendQueue.isEmpty() && m_sendQueue.first() == m_curCmd)
                m_sendQueue.removeFirst();
            CheckSendNext();
            if (m_nResets != nResets)
                return;
        }
    }
    m_recvBuffer.remove(0, nPos);
    if (m_recvBuffer.isEmpty())
        return;

    if (m_recvBuffer.size() >= kMaxLineLength) {
        qCWarning(lcComm, "Recv line length(%d) too long. \n", m_recvBuffer.size());
        qCDebug(lcComm).noquote() << Excerpt(m_recvBuffer.toHex());
        m_recvBuffer.clear();
        return;
    }
    if (HandleLoginPrompt(qMax(0, nNewFrom - nPos)))
        return;
    // A partial line or a prompt ("/ # "): it shows the unit is there, so it counts as a
    // received line, but it is parsed only once it is whole. Parsing pieces would hand
    // cut-off values upward, such as the first part of a settings profile.
    CountReceivedLine();
}

bool CBaseComm::HandleLoginPrompt(int nNewFrom)
{
    // Prompts are recognised by their end; only the tail needs looking at.
    const QByteArray lower = m_recvBuffer.right(16).toLower();
    if (lower.endsWith("login: ")) {
        RestartChecker();
        SendData(m_strLoginUser.toUtf8(), true);
        return true;
    }
    if (lower.endsWith("password: ")) {
        RestartChecker();
        SendData(m_strLoginPassword.toUtf8(), true);
        return true;
    }
    if (m_recvBuffer.startsWith("ubuntu@")) {
        RestartChecker();
        SendData("sudo su", true);
        return true;
    }
    if (m_recvBuffer == "[sudo] password for ubuntu: ") {
        RestartChecker();
        SendData(m_strLoginPassword.toUtf8(), true);
        return true;
    }
    // Only where the new bytes can complete it: the text further back was looked at when
    // it arrived.
    static const QByteArray kIncorrect("incorrect password");
    if (m_recvBuffer.indexOf(kIncorrect, qMax(0, nNewFrom - (kIncorrect.size() - 1))) >= 0) {
        m_checker.stop();
        emit OnSendQueueReturn(E_CR_FAILED);
        return true;
    }
    return false;
}

void CBaseComm::CountReceivedLine()
{
    m_checker.stop();
    if (m_nRecvLines < INT_MAX)
        ++m_nRecvLines;
}

void CBaseComm::DueReceiveLine(const QByteArray &line)
{
    // A line is a response when "rsp" comes before any "notify", a notification when
    // "notify" comes first. The data is the text after the marker.
    const int nRsp = line.indexOf("rsp");
    const int nNotify = line.indexOf("notify");
    if (nRsp >= 0 && (nNotify < 0 || nRsp < nNotify)) {
        // Whatever stands before the marker (a prompt left from before) is no part of it.
        const QByteArray response = line.mid(nRsp);
        const QByteArray data = response.mid(3).trimmed();
        if (line.contains("set dev")) {
            OnParserRsp("set dev", data, E_CR_SUCCEED);
        } else if (line.contains("get dev")) {
            // The marker counts only inside the answer: text before "rsp" is no part of it.
            if (response.contains(kJsonMarker))
                ParseJsonForm(response);
            else
                OnParserRsp("get dev", data, E_CR_SUCCEED);
        } else if (line.contains("set invdo")) {
            OnParserRsp("set invdo", data, E_CR_SUCCEED);
        } else if (line.contains("get invdo")) {
            OnParserRsp("get invdo", data, E_CR_SUCCEED);
        } else if (line.contains("sync")) {
            ParseSyncForm(response);
        }
    } else if (nNotify >= 0) {
        const QByteArray data = line.mid(nNotify + 6).trimmed();
        if (line.contains("dev"))
            OnParserNotifyRsp("dev", data, E_CR_SUCCEED);
        else if (line.contains("invdo"))
            OnParserNotifyRsp("invdo", data, E_CR_SUCCEED);
    }
    CountReceivedLine();
}

bool CBaseComm::ParseJsonForm(const QByteArray &line)
{
    const int nMarker = line.indexOf(kJsonMarker);
    const QList<QByteArray> tokens = line.left(nMarker).simplified().split(' ');
    if (tokens.size() != 4)
        return false;
    const QByteArray name = tokens.at(1) + ' ' + tokens.at(2) + ' ' + tokens.at(3);
    emit OnReadParam(name, line.mid(nMarker + kJsonMarker.size()), E_CR_SUCCEED);
    return true;
}

bool CBaseComm::ParseSyncForm(const QByteArray &line)
{
    const int nColon = line.indexOf(':');
    if (nColon < 0)
        return false;
    const QList<QByteArray> tokens = line.left(nColon).simplified().split(' ');
    if (tokens.size() != 5)
        return false;
    emit OnReadParam("sync " + tokens.at(2), line.mid(nColon + 1), E_CR_SUCCEED);
    return true;
}

bool CBaseComm::OnParserRsp(const QByteArray &tag, const QByteArray &data, E_CommResult eResult)
{
    qCDebug(lcComm).noquote() << "@@@OnParserRsp: "
                              << "strCmdTag[" + tag + "];strRspData[" + Excerpt(data) + "]";
    for (const QByteArray &key : ResponseKeys()) {
        if (!StartsWithKey(data, key))
            continue;
        const QByteArray value = data.mid(key.size() + 1).trimmed();
        emit OnReadParam(key, value, eResult);
        if (DetectKeys().contains(key))
            emit OnDetectDevParam(key, value);
        return true;
    }
    return false;
}

bool CBaseComm::OnParserNotifyRsp(const QByteArray &tag, const QByteArray &data, E_CommResult eResult)
{
    qCDebug(lcComm).noquote() << "@@@OnParserNotifyRsp: "
                              << "strCmdTag[" + tag + "];strRspData[" + Excerpt(data) + "]";
    for (const QByteArray &key : NotifyKeys()) {
        if (!StartsWithKey(data, key))
            continue;
        emit OnReadNotifyParam(key, data.mid(key.size() + 1).trimmed(), eResult);
        return true;
    }
    return false;
}

// ---- the older command forms -----------------------------------------------------------

bool CBaseComm::QueueLine(const QByteArray &line)
{
    return PushSendData(line, true);
}

bool CBaseComm::CmdGetSet(int nMode, const QString &strText)
{
    if (nMode != 0 && nMode != 1)
        return false;
    const QString verb = nMode == 0 ? QStringLiteral("get") : QStringLiteral("set");
    return QueueUtf8(QStringLiteral("%1%2 %3").arg(m_strCmdPrefix, verb, strText));
}

bool CBaseComm::CmdParamSet(const QString &strName, const QString &strValue)
{
    return QueueUtf8(
        QStringLiteral("%1param s %2 %3 %4").arg(m_strCmdPrefix, m_strDevIndex, strName, strValue));
}

bool CBaseComm::CmdRaw(const QString &strText)
{
    return QueueUtf8(strText);
}

bool CBaseComm::CmdParamSave()
{
    return QueueLatin1(QStringLiteral("%1param save %2").arg(m_strCmdPrefix, m_strDevIndex));
}

bool CBaseComm::CmdExec(const QString &strCmd, const QString &strArgs)
{
    return QueueLatin1(QStringLiteral("e %1 %2").arg(strCmd, strArgs));
}

bool CBaseComm::CmdRawLatin1(const QString &strText)
{
    return QueueLatin1(strText);
}

bool CBaseComm::CmdOsd(bool bOn, const QString &strWindow, const QString &strText)
{
    if (bOn)
        return QueueLatin1(QStringLiteral("osd_on.sh %1 %2").arg(strWindow, strText));
    return QueueLatin1(QStringLiteral("osd_off.sh %1 0").arg(strWindow));
}

bool CBaseComm::CmdGet2(const QString &strFirst, const QString &strSecond)
{
    return QueueUtf8(QStringLiteral("%1get %2 %3").arg(m_strCmdPrefix, strFirst, strSecond));
}

bool CBaseComm::CmdGet(const QString &strText)
{
    return QueueUtf8(QStringLiteral("%1get %2").arg(m_strCmdPrefix, strText));
}

bool CBaseComm::CmdSetOption(const QString &strOption, const QString &strFirst, const QString &strSecond)
{
    return QueueUtf8(QStringLiteral("%1set -%2 %3 %4").arg(m_strCmdPrefix, strOption, strFirst, strSecond));
}

bool CBaseComm::CmdConfigShow(const QString &strText)
{
    return QueueUtf8(QStringLiteral("%1 %2").arg(m_strConfigShow, strText));
}

bool CBaseComm::CmdConfig(const QString &strText)
{
    return QueueUtf8(QStringLiteral("%1config %2").arg(m_strCmdPrefix, strText));
}

bool CBaseComm::CmdSetVi(const QString &strFirst, const QString &strSecond)
{
    return QueueUtf8(QStringLiteral("%1set -vi %2 %3").arg(m_strCmdPrefix, strFirst, strSecond));
}

bool CBaseComm::CmdGetId(const QString &strText)
{
    return QueueUtf8(QStringLiteral("%1 %2").arg(m_strGetId, strText));
}
