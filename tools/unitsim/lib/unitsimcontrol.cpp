/*
 * Runs the simulator's text command interface: lines arrive from loopback TCP clients or from
 * standard input, execute() splits each into words, and its answer lines go back to the same
 * source. execute() handles help, quit, clock and list without a unit. Every other command names a
 * unit reference, which resolve() turns into one unit or the whole fleet, and the command then
 * runs on each of those units in turn. Value and power changes go through UnitSimFleetFile::apply,
 * so control commands get that function's checks and error texts.
 */
#include "unitsimcontrol.h"

#include "unitsimfleet.h"
#include "unitsimfleetfile.h"

#include <QSocketNotifier>
#include <QTcpServer>
#include <QTcpSocket>

#include <unistd.h>

namespace {
// Longest unfinished command line kept while waiting for its newline; anything longer is dropped
// so input without line ends cannot grow the buffers without limit.
constexpr int kMaxControlLine = 4096;

// Sent by the help command, one answer line per entry, before the final ok.
const char *kHelp[] = {
    "list                                  units: address, host name, type, online, building/floor",
    "set <unit> <name> <value...>          change a value (the unit notifies), a fault (fault.<name>),",
    "                                      a habit (habit.<name>) or the telnet user it accepts (loginuser)",
    "reboot <unit>                         reboot: connections drop, back after the reboot delay",
    "powercycle <unit>                     power cut: connections reset, back after the reboot delay",
    "online <unit> on|off                  power the unit on or off",
    "drop <unit>                           close its command connections",
    "clear <unit>                          clear every fault",
    "send <unit> <line...>                 push a line to its logged-in clients",
    "lines <unit>                          command lines it received",
    "clock <seconds>                       move the units' clock forward (run times grow)",
    "quit                                  stop the simulator",
    "<unit> is an address, a host name, a MAC or \"all\"",
};
} // namespace

UnitSimControl::UnitSimControl(UnitSimFleet *fleet, QObject *parent) : QObject(parent), m_fleet(fleet)
{
}

bool UnitSimControl::listen(quint16 port)
{
    m_server = new QTcpServer(this);
    connect(m_server, &QTcpServer::newConnection, this, &UnitSimControl::onNewConnection);
    return m_server->listen(QHostAddress::LocalHost, port);
}

void UnitSimControl::readStandardInput()
{
    // The notifier only signals that standard input has bytes; onStdin does the reading itself.
    m_stdin = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, this);
    connect(m_stdin, &QSocketNotifier::activated, this, &UnitSimControl::onStdin);
}

void UnitSimControl::onStdin()
{
    char buf[4096];
    const ssize_t n = ::read(STDIN_FILENO, buf, sizeof buf);
    // read() returns 0 at end of input and -1 on error. An enabled notifier would keep firing on a
    // descriptor that is at end of input, so it is switched off, and the TCP side keeps working.
    if (n <= 0) {
        m_stdin->setEnabled(false); // end of input: keep serving the fleet
        return;
    }
    m_stdinBuffer.append(buf, int(n));
    int nl;
    // Runs every complete line in the buffer; a trailing piece without a newline waits for the
    // next read.
    while ((nl = m_stdinBuffer.indexOf('\n')) >= 0) {
        const QString line = QString::fromUtf8(m_stdinBuffer.left(nl)).trimmed();
        m_stdinBuffer.remove(0, nl + 1);
        for (const QString &out : execute(line))
            fprintf(stdout, "%s\n", qPrintable(out));
        // Flushed after each command so a reader on a pipe sees the answer at once instead of when
        // the stdio buffer fills.
        fflush(stdout);
    }
    // Only an unfinished line can remain at this point, so more than kMaxControlLine bytes means
    // an overlong line, and it is thrown away.
    if (m_stdinBuffer.size() > kMaxControlLine)
        m_stdinBuffer.clear();
}

void UnitSimControl::onNewConnection()
{
    // Takes every queued connection; each socket deletes itself once it disconnects.
    while (QTcpSocket *s = m_server->nextPendingConnection()) {
        connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
        connect(s, &QTcpSocket::readyRead, this, [this, s] {
            // Only whole lines are executed; a partial line stays in the socket until its newline
            // arrives.
            while (s->canReadLine()) {
                const QString line = QString::fromUtf8(s->readLine()).trimmed();
                for (const QString &out : execute(line))
                    s->write(out.toUtf8() + '\n');
            }
            // Discards pending bytes that exceed the limit and still contain no newline.
            if (s->bytesAvailable() > kMaxControlLine)
                s->readAll();
        });
    }
}

// Checks "all" first, then address, host name and MAC (case-insensitive), in that order; the first
// match wins, and an empty list means nothing matched.
QList<UnitSim *> UnitSimControl::resolve(const QString &ref) const
{
    if (ref == QLatin1String("all"))
        return m_fleet->units();
    UnitSim *u = m_fleet->unitByAddress(ref);
    if (!u)
        u = m_fleet->unitByHostName(ref);
    if (!u)
        u = m_fleet->unitByMac(ref);
    return u ? QList<UnitSim *>{u} : QList<UnitSim *>{};
}

QStringList UnitSimControl::execute(const QString &line)
{
    // Splits on single spaces and skips empty pieces, so "set  a  b" gives three words; commands
    // that need the raw text take it from rest() instead.
    const QStringList t = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (t.isEmpty())
        return {};
    const QString cmd = t[0];
    QStringList out;
    if (cmd == QLatin1String("help")) {
        for (const char *h : kHelp)
            out << QString::fromLatin1(h);
        out << QStringLiteral("ok");
        return out;
    }
    if (cmd == QLatin1String("quit")) {
        emit quitRequested();
        return {QStringLiteral("ok")};
    }
    // A clock line with the wrong word count falls through to the unit commands below and gets a
    // unit error there.
    if (cmd == QLatin1String("clock") && t.size() == 2) {
        bool ok = false;
        const qint64 secs = t[1].toLongLong(&ok);
        if (!ok || secs < 0)
            return {QStringLiteral("error: clock needs a number of seconds")};
        m_fleet->clock().advance(secs);
        return {QStringLiteral("ok")};
    }
    if (cmd == QLatin1String("list")) {
        for (UnitSim *u : m_fleet->units())
            out << QStringLiteral("%1 %2 %3 %4 %5/%6")
                       .arg(u->ip(), u->hostName(), u->isTx() ? "TX" : "RX",
                            u->isOnline() ? "online" : "offline", u->building(), u->floor());
        out << QStringLiteral("ok");
        return out;
    }
    // Every command below needs a unit reference as its second word.
    if (t.size() < 2)
        return {QStringLiteral("error: missing unit")};
    const QList<UnitSim *> units = resolve(t[1]);
    if (units.isEmpty())
        return {QStringLiteral("error: no unit \"%1\"").arg(t[1])};
    // The rest of the line after the first `n` words, blanks inside kept.
    auto rest = [&line](int n) {
        QString s = line.trimmed();
        for (int i = 0; i < n; ++i)
            s = s.section(QLatin1Char(' '), 1).trimmed();
        return s;
    };
    // With "all" the command runs on each unit in fleet order. An error returns at once, and the
    // units handled before it keep their change.
    for (UnitSim *u : units) {
        QString error;
        // A set, online or send line with too few words lands in the unknown-command branch, which
        // ends the loop at the first unit.
        if (cmd == QLatin1String("set") && t.size() >= 3) {
            if (!UnitSimFleetFile::apply(u, t[2], rest(3), &error))
                return {QStringLiteral("error: ") + error};
        } else if (cmd == QLatin1String("reboot")) {
            u->reboot();
        } else if (cmd == QLatin1String("powercycle")) {
            u->powerCycle();
        } else if (cmd == QLatin1String("online") && t.size() == 3) {
            if (!UnitSimFleetFile::apply(u, QStringLiteral("online"), t[2], &error))
                return {QStringLiteral("error: ") + error};
        } else if (cmd == QLatin1String("drop")) {
            u->dropConnections();
        } else if (cmd == QLatin1String("clear")) {
            u->clearFaults();
        } else if (cmd == QLatin1String("send") && t.size() >= 3) {
            u->sendLineToClients(rest(2).toUtf8());
        } else if (cmd == QLatin1String("lines")) {
            // lines appends each unit's received command lines, one unit after another, before the
            // final ok.
            out << u->receivedLines();
        } else {
            return {QStringLiteral("error: unknown command \"%1\" (try help)").arg(line)};
        }
    }
    out << QStringLiteral("ok");
    return out;
}
