#include "core/comm/basecomm.h"

#include "core/common/gfunction.h"
#include "core/common/logging.h"
#include "core/common/timing.h"

#include <QTime>

#include <atomic>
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

// A unit that splits its request may send the rest of a longer sequence after a shorter
// one was answered already: the rest gets what the longer one's answer adds, so the unit
// sees the same bytes either way.
struct NegotiationTail
{
    int after; // index into Negotiations()
    const char *received;
    QByteArray reply;
};

const QList<NegotiationTail> &NegotiationTails()
{
    static const QList<NegotiationTail> table = {
        {0, "fffd24", QByteArray::fromHex("fffc24")},                   // 1 -> 3
        {4, "fffd06fffd00", QByteArray::fromHex("fffd01fffc06fffc00")}, // 5 -> 6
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

// A notification: "notify" before any "rsp" (as the line parser reads it).
bool IsNotification(const QByteArray &line)
{
    const int nNotify = line.indexOf("notify");
    if (nNotify < 0)
        return false;
    const int nRsp = line.indexOf("rsp");
    return nRsp < 0 || nNotify < nRsp;
}

bool IsResponse(const QByteArray &line)
{
    return line.contains("rsp") && !IsNotification(line);
}

// What a shell shows when it waits for a command: "/ # ", "root@unit:~# ", "$ ", "> ".
// Short, and never the start of an answer: a long answer cut after "# " is not a prompt.
bool IsShellPrompt(const QByteArray &text)
{
    constexpr int kLongestPrompt = 128;
    if (text.size() > kLongestPrompt || text.contains("rsp") || text.contains("notify"))
        return false;
    return text.endsWith("# ") || text.endsWith("$ ") || text.endsWith("> ");
}

// The unit's words for a refused login.
bool IsLoginRefusal(const QByteArray &text)
{
    const QByteArray lower = text.toLower();
    return lower.contains("incorrect password") || lower.contains("login incorrect");
}

quint64 NextTicket()
{
    static std::atomic<quint64> s_next{0};
    return ++s_next;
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
    // Precise (a coarse timer may fire up to a twentieth of its interval early; an answer
    // time-out is a promise to the unit).
    connect(&m_checker, &CSharedDeadlineTimer::timeout, this, &CBaseComm::slotOnCheckerTimeOut);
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
    const QByteArray line = m_curCmd;
    const quint64 nTicket = m_nCurTicket;
    const E_CommResult eResult = m_eLossResult;
    m_curCmd.clear();
    m_nCurTicket = 0;
    m_eLossResult = E_CR_FAILED;
    m_checker.stop();
    m_eSession = E_Session::LoggingIn;
    m_nLastNegotiation = -1;
    m_bCredentialsSent = false;
    m_bLoginAsked = false;
    m_bPromptOwed = false;
    // The line the unit was answering is gone with the connection: its sender hears so now.
    // It is not written again on the next connection, as the unit may have carried it out.
    if (nTicket != 0)
        emit OnLineResult(nTicket, line, eResult);
    return true;
}

void CBaseComm::BeginSession()
{
    m_eSession = E_Session::LoggingIn;
    m_nLastNegotiation = -1;
    m_bCredentialsSent = false;
    m_bLoginAsked = false;
    m_bPromptOwed = false;
}

void CBaseComm::ReportConnectionLoss(E_CommResult eResult)
{
    const bool bFirst = !m_bLossReported;
    m_bLossReported = true;
    m_eLossResult = eResult;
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
    if (!ok) {
        slotOnSendFailed();
        return false;
    }
    // While logging in, every word the channel types waits for the unit's next one.
    if (m_eSession == E_Session::LoggingIn)
        StartTimeOutChecker(Timing::instance().responseTimeoutMs);
    return true;
}

bool CBaseComm::PushSendData(const char *data, bool bAppendCRLF)
{
    return PushSendData(data ? QByteArray(data) : QByteArray(), bAppendCRLF);
}

bool CBaseComm::PushSendData(const QByteArray &data, bool bAppendCRLF)
{
    return QueueCommand(data, bAppendCRLF) != 0;
}

quint64 CBaseComm::QueueCommand(const QByteArray &data, bool bAppendCRLF)
{
    if (data.isNull() && !bAppendCRLF)
        return 0;
    if (m_sendQueue.size() >= kMaxQueueLength) {
        qCWarning(lcComm) << "CBaseComm::PushSendData queue full, line refused:" << Excerpt(data);
        return 0;
    }
    const quint64 nTicket = NextTicket();
    m_sendQueue.append({bAppendCRLF ? CommandLineValue(data) + kCRLF : data, nTicket});
    qCDebug(lcComm) << "CBaseComm::PushSendData"
                    << "m_sendQueue=" << m_sendQueue.size();
    if (IsConnected() && m_eSession == E_Session::Ready && !IsAwaitingAnswer())
        CheckSendNext();
    return nTicket;
}

QList<QByteArray> CBaseComm::GetSendQueue() const
{
    QList<QByteArray> lines;
    for (const T_tagQueuedLine &queued : m_sendQueue)
        lines.append(queued.line);
    return lines;
}

QList<quint64> CBaseComm::GetQueuedTickets() const
{
    QList<quint64> tickets;
    for (const T_tagQueuedLine &queued : m_sendQueue)
        tickets.append(queued.nTicket);
    return tickets;
}

void CBaseComm::ClearSendQueue()
{
    qCDebug(lcComm) << "CBaseComm::ClearSendQueue";
    FailSendQueue(E_CR_FAILED);
}

void CBaseComm::FailSendQueue(E_CommResult eResult)
{
    // Out of the queue first: nothing a sender does on hearing of its line can bring the
    // others back.
    const QList<T_tagQueuedLine> dropped = m_sendQueue;
    m_sendQueue.clear();
    for (const T_tagQueuedLine &queued : dropped)
        emit OnLineResult(queued.nTicket, queued.line, eResult);
}

void CBaseComm::CheckSendNext()
{
    qCDebug(lcComm) << "CBaseComm::CheckSendNext"
                    << "m_sendQueue=" << m_sendQueue.size();
    // One line at a time, and only to the unit's shell.
    if (m_eSession != E_Session::Ready || IsAwaitingAnswer())
        return;
    if (m_sendQueue.isEmpty()) {
        qCDebug(lcComm) << "SendQueueReturn";
        emit OnSendQueueReturn(E_CR_SUCCEED);
        return;
    }
    // The line leaves the queue before it is written: whatever the write sets off cannot
    // take it a second time.
    const T_tagQueuedLine next = m_sendQueue.takeFirst();
    m_curCmd = next.line;
    m_nCurTicket = next.nTicket;
    const quint32 nResets = m_nResets;
    if (!SendData(m_curCmd, false))
        return; // the failed write reported the line with the loss
    if (m_nResets != nResets || m_nCurTicket != next.nTicket)
        return;
    if (IsRebootLine(m_curCmd)) {
        // A unit answers "reboot" by closing the connection, never with a line: the command
        // is done once written, and nothing waits for an answer that cannot come.
        AnswerLineInFlight();
        return;
    }
    StartTimeOutChecker(Timing::instance().responseTimeoutMs);
}

void CBaseComm::AnswerLineInFlight()
{
    const QByteArray line = m_curCmd;
    const quint64 nTicket = m_nCurTicket;
    m_nCurTicket = 0;
    m_checker.stop();
    m_bPromptOwed = true;
    QList<quint64> answered = {nTicket};
    // An identical line queued right behind the one just answered gets the same answer.
    if (!m_sendQueue.isEmpty() && m_sendQueue.first().line == line)
        answered.append(m_sendQueue.takeFirst().nTicket);
    const quint32 nResets = m_nResets;
    for (const quint64 nDone : qAsConst(answered))
        emit OnLineResult(nDone, line, E_CR_SUCCEED);
    if (m_nResets == nResets)
        CheckSendNext();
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
    m_checker.stop();
    // The event loop comes to an expired time-out only once it is free again: after a long
    // piece of work the unit's answer may already be waiting, unread, in the socket. What
    // has arrived is read first (the event loop serves sockets before timers), and only a
    // wait that it did not end is timed out.
    const quint64 nTicket = m_nCurTicket;
    const E_Session eSession = m_eSession;
    const quint32 nResets = m_nResets;
    QTimer::singleShot(kLateAnswerGraceMs, this, [this, nTicket, eSession, nResets] {
        if (m_checker.isActive() || m_nCurTicket != nTicket || m_eSession != eSession || m_nResets != nResets)
            return; // the unit had answered (and the next wait may have begun)
        qCDebug(lcComm) << QTime::currentTime().toString(QStringLiteral("hh:mm:ss.zzz"))
                        << "slotOnCheckerTimeOut";
        ReportConnectionLoss(E_CR_TIMEOUT);
    });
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
        const int nBefore = m_recvBuffer.size();
        if (HandleNegotiation())
            return;
        nNewFrom = qMax(0, nNewFrom - (nBefore - m_recvBuffer.size()));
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
    const char kIAC = char(0xFF);
    // The unit may send its request in pieces, or two requests back to back: each known
    // sequence at the front is answered in turn, and the start of one waits for its rest.
    while (!m_recvBuffer.isEmpty() && m_recvBuffer.at(0) == kIAC) {
        const QByteArray hex = m_recvBuffer.left(64).toHex();
        qCDebug(lcComm).noquote() << "<<<< OnReceiveDataHex: " << '"' + Excerpt(hex) + '"';
        // The longest whole sequence at the front wins; the tail of the sequence answered
        // last counts as a sequence of its own.
        QByteArray received;
        QByteArray reply;
        int nMatched = -1;
        bool bPartial = false;
        const QList<Negotiation> &table = Negotiations();
        for (int i = 0; i < table.size(); ++i) {
            const QByteArray known(table.at(i).received);
            if (hex.startsWith(known) && known.size() > received.size()) {
                received = known;
                reply = table.at(i).reply;
                nMatched = i;
            } else if (known.startsWith(hex)) {
                bPartial = true;
            }
        }
        for (const NegotiationTail &tail : NegotiationTails()) {
            if (tail.after != m_nLastNegotiation)
                continue;
            const QByteArray known(tail.received);
            if (hex.startsWith(known) && known.size() > received.size()) {
                received = known;
                reply = tail.reply;
                nMatched = -2;
            } else if (known.startsWith(hex)) {
                bPartial = true;
            }
        }
        if (received.isEmpty())
            return bPartial; // the start of a known sequence waits for the rest; else no match
        m_recvBuffer.remove(0, received.size() / 2);
        m_nLastNegotiation = nMatched;
        if (!reply.isEmpty()) {
            const quint32 nResets = m_nResets;
            SendData(reply, false);
            if (m_nResets != nResets)
                return true;
        }
    }
    if (m_recvBuffer.isEmpty())
        return true;
    // Text behind the negotiation.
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
    if (m_recvBuffer.isEmpty() || nNewFrom >= m_recvBuffer.size())
        return;
    // Only what arrived now: a long line in many pieces is not reported again and again.
    emit OnRecvData(m_recvBuffer.mid(nNewFrom));

    // A handler of the signals below may reset the channel (and so the buffer): work on a
    // copy, and stop as soon as the buffer is no longer the one being read.
    const QByteArray buffer = m_recvBuffer;
    const quint32 nResets = m_nResets;
    int nPos = 0;
    // The remainder kept from before holds no CR LF; its last byte may be the CR.
    for (int nEnd = buffer.indexOf(kCRLF, qMax(0, nNewFrom - 1)); nEnd >= 0;
         nEnd = buffer.indexOf(kCRLF, nPos)) {
        const QByteArray line = buffer.mid(nPos, nEnd - nPos);
        nPos = nEnd + kCRLF.size();
        if (line.isEmpty())
            continue;
        HandleLine(line);
        if (m_nResets != nResets)
            return;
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
    HandleRemainder(qMax(0, nNewFrom - nPos));
}

void CBaseComm::HandleLine(const QByteArray &line)
{
    switch (m_eSession) {
    case E_Session::Refused:
        CountReceivedLine(); // nothing more is read from a unit that refused the login
        return;
    case E_Session::LoggingIn:
        if (IsLoginRefusal(line)) {
            RefuseLogin();
            return;
        }
        // A unit that asks for no login shows its shell by a response or a notification.
        // Where there is a login, the first line after the password is typed ends it; lines
        // before (a banner, the echo of the login name) are nothing.
        if (!m_bLoginAsked && (IsResponse(line) || IsNotification(line))) {
            const quint32 nResets = m_nResets;
            DueReceiveLine(line);
            if (m_nResets == nResets && m_eSession == E_Session::LoggingIn)
                EnterReady();
            return;
        }
        CountReceivedLine();
        if (m_bCredentialsSent) {
            m_bPromptOwed = true; // the shell's first prompt is still to come
            EnterReady();
        }
        return;
    case E_Session::Ready:
        break;
    }
    // What was typed, repeated by a unit that echoes, is no answer and no value.
    if (IsEchoOfLineInFlight(line)) {
        CountReceivedLine();
        return;
    }
    const quint32 nResets = m_nResets;
    DueReceiveLine(line);
    if (m_nResets != nResets || IsNotification(line))
        return;
    if (IsAwaitingAnswer())
        AnswerLineInFlight();
}

void CBaseComm::HandleRemainder(int nNewFrom)
{
    // Looked at only when new bytes reach it: the same remainder is never taken twice.
    if (nNewFrom >= m_recvBuffer.size())
        return;
    if (m_eSession == E_Session::LoggingIn && HandleLoginPrompt(nNewFrom))
        return;
    // A partial line or a prompt ("/ # "): it shows the unit is there, so it counts as a
    // received line, but it is parsed only once it is whole. Parsing pieces would hand
    // cut-off values upward, such as the first part of a settings profile.
    CountReceivedLine();
    if (m_eSession != E_Session::Ready || !IsShellPrompt(m_recvBuffer))
        return;
    // A shell prompt follows each answer on many units; one that comes while nothing was
    // answered since the last means the command in flight printed nothing and is done.
    if (m_bPromptOwed)
        m_bPromptOwed = false;
    else if (IsAwaitingAnswer())
        AnswerLineInFlight();
}

bool CBaseComm::HandleLoginPrompt(int nNewFrom)
{
    // Only where the new bytes can complete it: the text further back was looked at when
    // it arrived.
    static const int kLongestRefusal = 18; // "incorrect password"
    if (IsLoginRefusal(m_recvBuffer.mid(qMax(0, nNewFrom - (kLongestRefusal - 1))))) {
        RefuseLogin();
        return true;
    }
    // Prompts are recognised by their end; only the tail needs looking at. An answered
    // prompt is used up: it must not come back as part of the next line.
    QByteArray answer;
    const QByteArray lower = m_recvBuffer.right(16).toLower();
    if (lower.endsWith("login: ")) {
        m_bCredentialsSent = false;
        answer = m_strLoginUser.toUtf8();
    } else if (lower.endsWith("password: ")) {
        m_bCredentialsSent = true;
        answer = m_strLoginPassword.toUtf8();
    } else if (m_recvBuffer.startsWith("ubuntu@")) {
        m_bCredentialsSent = false;
        answer = "sudo su";
    } else if (m_recvBuffer == "[sudo] password for ubuntu: ") {
        m_bCredentialsSent = true;
        answer = m_strLoginPassword.toUtf8();
    } else if (IsShellPrompt(m_recvBuffer)) {
        // The unit's shell: logged in (or there was no login to do).
        m_recvBuffer.clear();
        CountReceivedLine();
        EnterReady();
        return true;
    } else {
        return false;
    }
    m_recvBuffer.clear();
    m_bLoginAsked = true;
    RestartChecker();
    SendData(answer, true);
    return true;
}

bool CBaseComm::IsEchoOfLineInFlight(const QByteArray &line) const
{
    if (!IsAwaitingAnswer())
        return false;
    const QByteArray typed = m_curCmd.endsWith(kCRLF) ? m_curCmd.left(m_curCmd.size() - 2) : m_curCmd;
    if (typed.isEmpty() || !line.endsWith(typed))
        return false;
    // Echoed behind the prompt it was typed at, or alone.
    const QByteArray before = line.left(line.size() - typed.size());
    return before.isEmpty() || IsShellPrompt(before);
}

void CBaseComm::EnterReady()
{
    qCDebug(lcComm) << "CBaseComm: logged in, m_sendQueue=" << m_sendQueue.size();
    m_eSession = E_Session::Ready;
    m_checker.stop(); // the login's time-out; each line starts its own
    CheckSendNext();
}

void CBaseComm::RefuseLogin()
{
    qCWarning(lcComm) << "CBaseComm: the unit refused the login";
    m_eSession = E_Session::Refused;
    m_checker.stop();
    m_recvBuffer.clear();
    emit OnLoginRefused();
    // The unit would only ask again: the connection is dropped, and the refusal is the
    // one report of it.
    ReportConnectionLoss(E_CR_FAILED);
}

void CBaseComm::CountReceivedLine()
{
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
