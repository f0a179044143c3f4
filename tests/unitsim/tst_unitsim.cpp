// The unit simulator seen from the wire: a tiny hand-written telnet client, a plain UDP
// socket and Qt's HTTP client talk to it over real loopback sockets in the namespace.

#include "unitsimcontrol.h"
#include "unitsimfleet.h"
#include "unitsimfleetfile.h"
#include "unitsimtelnetsession.h"

#include <QCryptographicHash>
#include <QHttpMultiPart>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkDatagram>
#include <QNetworkReply>
#include <QProcess>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QTemporaryFile>
#include <QTest>
#include <QUdpSocket>

namespace {

// A minimal client of the command service: answers one negotiation, logs in, sends lines.
class Client
{
public:
    // Connects to command port 5559 of the given address at once. Every read is appended to `in`
    // for parsing, and is also kept in `chunks` and counted, so a test can tell how many reads a
    // reply took.
    explicit Client(const QString &ip)
    {
        QObject::connect(&socket, &QTcpSocket::readyRead, [this] {
            const QByteArray chunk = socket.readAll();
            in += chunk;
            chunks << chunk;
            ++reads;
        });
        socket.connectToHost(ip, 5559);
    }
    // QTest::qWaitFor runs the event loop, so socket reads keep arriving while the condition is
    // polled.
    bool waitFor(const std::function<bool()> &cond, int ms = 5000) { return QTest::qWaitFor(cond, ms); }
    bool waitBytes(int n)
    {
        return waitFor([&] { return in.size() >= n; });
    }
    // Removes the bytes it returns. Asking for more than `in` holds returns what is there.
    QByteArray take(int n)
    {
        const QByteArray b = in.left(n);
        in.remove(0, n);
        return b;
    }
    // Waits until the buffer ends with `text` (a prompt) and consumes everything.
    bool waitPrompt(const QByteArray &text)
    {
        // The buffer is cleared even on a timeout, so a missed prompt leaves no stale bytes for
        // the next wait.
        const bool ok = waitFor([&] { return in.endsWith(text); });
        in.clear();
        return ok;
    }
    QByteArray line(int ms = 5000)
    {
        if (!waitFor([&] { return in.contains("\r\n"); }, ms))
            return QByteArray("<none>");
        const int at = in.indexOf("\r\n");
        const QByteArray l = in.left(at);
        in.remove(0, at + 2);
        return l;
    }
    void send(const QByteArray &bytes)
    {
        socket.write(bytes);
        socket.flush();
    }
    // Reads the next line after sending. A notify still pending from an earlier command would come
    // back instead of the answer, so tests read an expected notify with line() right after its
    // command.
    QByteArray command(const QByteArray &text)
    {
        send(text + "\r\n");
        return line();
    }
    // The request must be the first bytes received and must match exactly. An empty reply models a
    // negotiation the client does not answer.
    bool negotiate(const QByteArray &request, const QByteArray &reply)
    {
        if (!waitBytes(request.size()) || take(request.size()) != request)
            return false;
        if (!reply.isEmpty())
            send(reply);
        return true;
    }
    // Prompts are matched by suffix and then cleared, so an echoed user line is dropped with them.
    // With `ubuntu` set, the client also passes the user shell prompt and elevates with sudo,
    // answering its password prompt with an empty line. The first full line after that is kept as
    // the banner.
    bool login(const QByteArray &user = "root", bool ubuntu = false)
    {
        if (!waitPrompt("login: "))
            return false;
        send(user + "\r\n");
        if (!waitPrompt("Password: "))
            return false;
        send("\r\n");
        if (ubuntu) {
            if (!waitFor([&] { return in.startsWith("\r\nubuntu@") && in.endsWith(":~$ "); }))
                return false;
            in.clear();
            send("sudo su\r\n");
            if (!waitFor([&] { return in == "\r\n[sudo] password for ubuntu: "; }))
                return false;
            in.clear();
            send("\r\n");
        }
        banner = line();
        return banner != "<none>";
    }

    QTcpSocket socket;
    QByteArray in;
    QByteArray banner;
    QList<QByteArray> chunks; // what each read brought
    // Incremented once per readyRead, so a difference across a command counts the reads its answer
    // took.
    int reads = 0;
};

// The request a unit of negotiation 1 sends and the reply it accepts; open() and many tests rely
// on this pair.
const QByteArray kReq1 = QByteArray::fromHex("fffd18fffd20fffd23fffd27");
const QByteArray kRep1 = QByteArray::fromHex("fffc18fffc20fffc23fffc27");

// Connects with negotiation 1 and the standard login.
bool open(Client &c)
{
    return c.negotiate(kReq1, kRep1) && c.login();
}

// Reads one fixed-width text field from a discovery reply. The field ends at its first NUL byte,
// or fills the whole width when it has none.
QString slot(const QByteArray &d, int offset, int width)
{
    const QByteArray s = d.mid(offset, width);
    const int zero = s.indexOf('\0');
    return QString::fromUtf8(zero < 0 ? s : s.left(zero));
}

} // namespace

// Each test builds its own fleet on the stack, so no units or settings carry over from one test to
// the next.
class TestUnitSim : public QObject
{
    Q_OBJECT
private slots:
    void negotiationAndLogin_data();
    void negotiationAndLogin();
    void wrongNegotiationReplyDropsTheConnection();
    void getSetAndNotify();
    void documentAnswers();
    void profileCommandsShowInTheProfile();
    void displayPowerFollowsTheSinkMode();
    void faults_data();
    void faults();
    void realNetworkDeliversPieces();
    void rebootComesBackWithRunTimeReset();
    void discoveryReplyLayout_data();
    void discoveryReplyLayout();
    void uploadAndInstall();
    void httpErrorAndWebLogin();
    void uploadFraming_data();
    void uploadFraming();
    void refusedAndStalledWebServer();
    void demoFleetFileAndControl();
    void badFleetFileAddsNothing();
    void programServesAGeneratedFleet();
    void echoAndPrompt_data();
    void echoAndPrompt();
    void negotiationPiecesAndRounds_data();
    void negotiationPiecesAndRounds();
    void login_data();
    void login();
    void commandHabits_data();
    void commandHabits();
    void habitsFromFleetFileAndControl();
};

// Each row pairs a negotiation variant with the request the unit must send and the reply the
// client gives. Row 5 has no reply, and rows 2 and 6 use the login variant with the extra sudo
// step.
void TestUnitSim::negotiationAndLogin_data()
{
    QTest::addColumn<int>("n");
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<bool>("ubuntu");
    QTest::newRow("1") << 1 << kReq1 << kRep1 << false;
    QTest::newRow("2 ubuntu") << 2 << QByteArray::fromHex("fffb03fffd01fffd1ffffb05fffd21")
                              << QByteArray::fromHex("fffd03fffd01fffc1ffffe05fffc21") << true;
    QTest::newRow("3") << 3 << QByteArray::fromHex("fffd18fffd20fffd23fffd27fffd24")
                       << QByteArray::fromHex("fffc18fffc20fffc23fffc27fffc24") << false;
    QTest::newRow("4") << 4 << QByteArray::fromHex("fffb03fffd01fffd22fffd1ffffb05fffd21")
                       << QByteArray::fromHex("fffd03fffd01fffc22fffc1ffffe05fffc21") << false;
    QTest::newRow("5 no reply") << 5 << QByteArray::fromHex("fffb01") << QByteArray() << false;
    QTest::newRow("6 nine bytes") << 6 << QByteArray::fromHex("fffb01fffd06fffd00")
                                  << QByteArray::fromHex("fffd01fffc06fffc00") << true;
}

void TestUnitSim::negotiationAndLogin()
{
    QFETCH(int, n);
    QFETCH(QByteArray, request);
    QFETCH(QByteArray, reply);
    QFETCH(bool, ubuntu);
    UnitSimFleet fleet;
    UnitSetup spec;
    spec.negotiation = n;
    spec.login = ubuntu ? UnitSetup::LoginVariant::Ubuntu : UnitSetup::LoginVariant::Standard;
    UnitSim *u = fleet.addUnit(spec);
    Client c(u->ip());
    QVERIFY(c.negotiate(request, reply));
    QVERIFY(c.login("root", ubuntu));
    // The banner must carry no `rsp`, so it cannot be mistaken for an answer; the command after it
    // shows the session works past login.
    QVERIFY(!c.banner.contains("rsp"));
    QCOMPARE(c.command("get dev ch"), QByteArray("rsp get dev ch 1"));
    QCOMPARE(u->errors(), QStringList());
    if (!reply.isEmpty())
        QCOMPARE(u->negotiationReplies(), QList<QByteArray>{reply});
    QCOMPARE(u->loginInputs().value(0), QStringLiteral("root"));
}

void TestUnitSim::wrongNegotiationReplyDropsTheConnection()
{
    UnitSimFleet fleet;
    UnitSim *u = fleet.addUnit();
    Client c(u->ip());
    QVERIFY(c.negotiate(kReq1, QByteArray::fromHex("fffb18fffc20fffc23fffc27"))); // WILL instead of WONT
    // The unit closes the connection itself, and it records exactly one error for the wrong reply.
    QTRY_COMPARE(c.socket.state(), QAbstractSocket::UnconnectedState);
    QCOMPARE(u->errors().size(), 1);
}

void TestUnitSim::getSetAndNotify()
{
    UnitSimFleet fleet;
    // The arguments after the type are the room, building and floor; the building shows up in `get
    // dev pos building` below.
    UnitSim *u = fleet.addUnit(UnitSetup::Type::RX, "RXE-204", "North Hall", "2F");
    Client c(u->ip());
    QVERIFY(open(c));
    QCOMPARE(c.command("get dev syspwr"), QByteArray("rsp get dev syspwr on"));
    QCOMPARE(c.command("set dev ch 3"), QByteArray("rsp set dev ch 3"));
    QCOMPARE(c.line(), QByteArray("notify dev ch 3"));
    // The next command's answer is read at once, so the test also shows that an unchanged value
    // and a refused value send no notify. The refused set answers with the channel still in
    // effect.
    QCOMPARE(c.command("set dev ch 3"), QByteArray("rsp set dev ch 3")); // unchanged: no notify
    QCOMPARE(c.command("set dev ch 9"), QByteArray("rsp set dev ch 3")); // refused: the value in effect
    QCOMPARE(c.command("set invdo 2 alias Doc Cam"), QByteArray("rsp set invdo 2 alias Doc Cam"));
    QCOMPARE(c.line(), QByteArray("notify invdo 2 alias Doc Cam"));
    QCOMPARE(c.command("get dev pos building"), QByteArray("rsp get dev pos building North Hall"));
    // Executing the stored lamp-hours query gets an answer and then a notify under uartpasthu. The
    // following get reports the same 1200 with its format.
    QCOMPARE(c.command("set dev cuartdataexe lamphours"), QByteArray("rsp set dev cuartdataexe lamphours"));
    QCOMPARE(c.line(), QByteArray("notify dev uartpasthu 1200"));
    QCOMPARE(c.command("get dev cuartdata lamphours"),
             QByteArray("rsp get dev cuartdata lamphours 1200 hex"));
    // Unknown commands get a shell-style error line rather than an rsp line.
    QCOMPARE(c.command("frobnicate"), QByteArray("sh: frobnicate: not found"));
    // The admin command decodes %20 in the value it is given.
    QCOMPARE(c.command("admin param s 1 name Room%20B"), QByteArray("param s: name=Room B"));

    u->setSystemPower(false); // changed by the test: pushed to the client
    QCOMPARE(c.line(), QByteArray("notify dev syspwr off"));
    // Changing the position sends one summary notify rather than one per field, and the room takes
    // the third argument.
    u->setPosition("South", "3F", "RXE-301");
    QCOMPARE(c.line(), QByteArray("notify dev pos all changed"));
    QCOMPARE(c.command("get dev pos room"), QByteArray("rsp get dev pos room RXE-301"));
    // receivedLines keeps every command in order, duplicates included.
    QCOMPARE(u->receivedLines().mid(0, 3), (QStringList{"get dev syspwr", "set dev ch 3", "set dev ch 3"}));
    QCOMPARE(u->inputAlias(2), QStringLiteral("Doc Cam"));
}

void TestUnitSim::documentAnswers()
{
    UnitSimFleet fleet;
    UnitSim *u = fleet.addUnit(UnitSetup::Type::RX, "RXE-1");
    // The fleet's clock is set and advanced by hand, so run time is exact: 5400 s set plus 300 s
    // advanced gives 5700.
    fleet.clock().setNow(QDateTime(QDate(2026, 3, 2), QTime(10, 0)));
    u->setRunTime(5400);
    fleet.clock().advance(300);
    Client c(u->ip());
    QVERIFY(open(c));
    QCOMPARE(c.command("get dev runtime"), QByteArray("rsp get dev runtime 5700"));

    const QByteArray sync = c.command("sync pfs");
    const QByteArray head = "rsp sync pfs json info:";
    QVERIFY(sync.startsWith(head));
    // The JSON follows its fixed header on the same line, so skipping the header's length leaves
    // text that parses.
    const QJsonObject pfs = QJsonDocument::fromJson(sync.mid(head.size())).object();
    QCOMPARE(pfs["Center"].toObject()["Channel"].toInt(), 1);
    QCOMPARE(pfs["Center"].toObject()["Position"].toObject()["Room"].toString(), QStringLiteral("RXE-1"));
    QCOMPARE(pfs["Input"].toArray()[0].toObject()["Video"].toArray().size(), 4);

    const QByteArray ver = c.command("get dev verall");
    const QByteArray vhead = "rsp get dev verall json info:";
    QVERIFY(ver.startsWith(vhead));
    const QJsonArray list = QJsonDocument::fromJson(ver.mid(vhead.size())).object()["VersionInfo"].toArray();
    QStringList names;
    for (const QJsonValue &v : list)
        names << v.toObject()["Name"].toString();
    // An RX reports these three components, in this order.
    QCOMPARE(names, (QStringList{"RX-Core", "RX-In-Video", "RX-Scaler"}));
}

void TestUnitSim::profileCommandsShowInTheProfile()
{
    UnitSimFleet fleet;
    UnitSim *u = fleet.addUnit();
    Client c(u->ip());
    QVERIFY(open(c));
    const QList<QByteArray> lines = {"set dev admininfo boss s3cret",
                                     "set dev ado_ch 2",
                                     "set dev autosw on",
                                     "set dev uartbaud 19200",
                                     "set dev uartend 0d0a",
                                     "set dev ircntinudelay 450",
                                     "set dev ircntinuen on",
                                     "set dev uartdata on hex AA BB",
                                     "set dev cuartdelay displayin 1500",
                                     "set dev cuartdata displayin str HDMI1",
                                     "set dev uartdata off hex CC",
                                     "set dev cuartdata lamphours hex 4C 41",
                                     "set dev userinfo guest pw",
                                     "set invdo 3 alias Laptop",
                                     "set invdo 3 edid 2",
                                     "set inado 1 alias Mic",
                                     "set inado 2 mute on",
                                     "set inado 1 volume 55",
                                     "set outvdo 1 resolution 1280x720p60"};
    // A set may be followed by a notify, so notifies left over from the previous command are
    // skipped until the answer comes. The answer must start with rsp plus the command minus its
    // last word: "set dev ado_ch 2" must be answered by a line starting "rsp set dev ado_ch". It
    // must also not end in error.
    for (const QByteArray &l : lines) {
        QByteArray answer = c.command(l);
        while (answer.startsWith("notify ")) // of the previous command
            answer = c.line();
        QVERIFY2(answer.startsWith("rsp " + l.left(l.lastIndexOf(' '))) && !answer.endsWith("error"),
                 answer.constData());
    }
    // Each command must land in its own field of the profile JSON. On maps to 1, and inputs are
    // numbered from 1 in commands but indexed from 0 in arrays, so invdo 3 is Video[2] and inado 2
    // is Audio[1].
    const QJsonObject p = u->profile();
    const QJsonObject center = p["Center"].toObject();
    const QJsonObject uart = center["UART"].toObject();
    QCOMPARE(center["AdminInfo"].toObject()["Password"].toString(), QStringLiteral("s3cret"));
    QCOMPARE(center["AudioChannel"].toInt(), 2);
    QCOMPARE(center["AutoSwitchEnable"].toInt(), 1);
    QCOMPARE(center["UserInfo"].toObject()["Account"].toString(), QStringLiteral("guest"));
    QCOMPARE(uart["UARTAttribute"].toObject()["BaudRate"].toString(), QStringLiteral("19200"));
    QCOMPARE(uart["End"].toString(), QStringLiteral("0d0a"));
    QCOMPARE(uart["IR"].toObject()["ContineDelay"].toInt(), 450);
    QCOMPARE(uart["IR"].toObject()["ContineEnable"].toInt(), 1);
    const QJsonArray data = uart["UARTData"].toArray();
    // The asserts put the on data at UARTData index 0, the off data at 1 and lamphours at 3. The
    // displayin delay sits on the first entry of the on list, and the displayin string is its
    // second entry.
    const QJsonArray on = data[0].toObject()["DataList"].toArray();
    QCOMPARE(on[0].toObject()["Data"].toString(), QStringLiteral("AA BB"));
    QCOMPARE(on[0].toObject()["delay"].toInt(), 1500);
    QCOMPARE(on[1].toObject()["Type"].toString(), QStringLiteral("str"));
    QCOMPARE(data[1].toObject()["DataList"].toArray()[0].toObject()["Data"].toString(), QStringLiteral("CC"));
    QCOMPARE(data[3].toObject()["DataList"].toArray()[0].toObject()["Data"].toString(),
             QStringLiteral("4C 41"));
    const QJsonObject input = p["Input"].toArray()[0].toObject();
    QCOMPARE(input["Video"].toArray()[2].toObject()["Alias"].toString(), QStringLiteral("Laptop"));
    QCOMPARE(input["Video"].toArray()[2].toObject()["EDIDIndex"].toInt(), 2);
    QCOMPARE(input["Audio"].toArray()[0].toObject()["Alias"].toString(), QStringLiteral("Mic"));
    QCOMPARE(input["Audio"].toArray()[0].toObject()["Volume"].toInt(), 55);
    QCOMPARE(input["Audio"].toArray()[1].toObject()["InputEnable"].toInt(), 1);
    const QJsonObject scaler =
        p["Output"].toArray()[0].toObject()["Video"].toArray()[0].toObject()["Sclaer"].toObject();
    QCOMPARE(scaler["AutoEnable"].toInt(), 0);
    QCOMPARE(scaler["Resolution"].toString(), QStringLiteral("1280x720p60"));
}

void TestUnitSim::displayPowerFollowsTheSinkMode()
{
    UnitSimFleet fleet;
    UnitSim *u = fleet.addUnit();
    Client c(u->ip());
    QVERIFY(open(c));
    // CEC power-on works in the default sink mode, and the UART power-off after it changes
    // nothing. Only after switching the sink mode to IR does an IR power-off reach the display.
    QCOMPARE(c.command("set outvdo 1 cecimme on"), QByteArray("rsp set outvdo 1 cecimme on"));
    QCOMPARE(u->displayPower(), QStringLiteral("on"));
    QCOMPARE(c.command("set dev uartpwren off"), QByteArray("rsp set dev uartpwren off"));
    QCOMPARE(u->displayPower(), QStringLiteral("on")); // the display listens to CEC only
    QCOMPARE(c.command("set dev sinkswmode ir"), QByteArray("rsp set dev sinkswmode ir"));
    QCOMPARE(c.line(), QByteArray("notify dev sinkswmode ir"));
    QCOMPARE(c.command("set dev irexe off"), QByteArray("rsp set dev irexe off"));
    QCOMPARE(u->displayPower(), QStringLiteral("off"));
}

void TestUnitSim::faults_data()
{
    QTest::addColumn<QString>("fault");
    // Each row names one fault; faults() turns on just that one and checks its behaviour.
    QTest::newRow("refused") << "refused";
    QTest::newRow("incorrect password") << "password";
    QTest::newRow("silent after login") << "silent";
    QTest::newRow("dropped after one command") << "drop";
    QTest::newRow("over-long line") << "overlong";
    QTest::newRow("powered off") << "off";
    QTest::newRow("silent on connect") << "mute";
    QTest::newRow("slow answers") << "slow";
}

void TestUnitSim::faults()
{
    QFETCH(QString, fault);
    UnitSimFleet fleet;
    UnitSim *u = fleet.addUnit();
    // Refused telnet and a powered-off unit both reject the TCP connect, so the client sees only a
    // connection-refused error.
    if (fault == "refused" || fault == "off") {
        fault == "refused" ? u->setRefuseTelnet(true) : u->setOnline(false);
        Client c(u->ip());
        QSignalSpy err(&c.socket, &QAbstractSocket::errorOccurred);
        QVERIFY(err.wait());
        QCOMPARE(c.socket.error(), QAbstractSocket::ConnectionRefusedError);
        return;
    }
    // Every setter is called for every row: the row's own fault is turned on, and the others get
    // the values used for rows without that fault (false, -1 or 0).
    u->setIncorrectPassword(fault == "password");
    u->setSilentAfterLogin(fault == "silent");
    u->setDropAfterCommands(fault == "drop" ? 1 : -1);
    u->setOverlongLine(fault == "overlong" ? 1100 : 0);
    u->setSilentOnConnect(fault == "mute");
    u->setAnswerDelay(fault == "slow" ? 400 : 0);
    Client c(u->ip());
    if (fault == "mute") {
        // A mute unit accepts and counts the session but sends nothing, not even the negotiation
        // request; 200 ms of quiet is the evidence.
        QTRY_COMPARE(u->sessionCount(), 1);
        QTest::qWait(200);
        QVERIFY(c.in.isEmpty());
        return;
    }
    QVERIFY(c.negotiate(kReq1, kRep1));
    if (fault == "password") {
        QVERIFY(c.waitPrompt("login: "));
        c.send("root\r\n");
        QVERIFY(c.waitPrompt("Password: "));
        c.send("\r\n");
        // After a wrong password the unit writes its message with no line end and keeps the
        // connection open.
        QVERIFY(c.waitFor([&] { return c.in.contains("incorrect password") && !c.in.endsWith("\r\n"); }));
        QCOMPARE(c.socket.state(), QAbstractSocket::ConnectedState);
        return;
    }
    QVERIFY(c.login());
    if (fault == "silent") {
        c.send("get dev ch\r\n");
        // The command is recorded, so the unit did read it, yet no answer comes within 200 ms.
        QTRY_COMPARE(u->receivedLines(), QStringList{"get dev ch"});
        QTest::qWait(200);
        QVERIFY(c.in.isEmpty());
    } else if (fault == "drop") {
        // With a drop after one command, the first command is answered and the second closes the
        // connection; both are still recorded.
        QCOMPARE(c.command("get dev ch"), QByteArray("rsp get dev ch 1"));
        c.send("get dev ch\r\n");
        QTRY_COMPARE(c.socket.state(), QAbstractSocket::UnconnectedState);
        QCOMPARE(u->receivedLines().size(), 2);
    } else if (fault == "slow") {
        c.send("get dev ch\r\n");
        // With a 400 ms delay nothing has arrived after 100 ms, but the answer still comes within
        // line()'s 5 s.
        QTest::qWait(100);
        QVERIFY(c.in.isEmpty());
        QCOMPARE(c.line(), QByteArray("rsp get dev ch 1"));
    } else if (fault == "overlong") {
        c.send("get dev ch\r\n");
        // The overlong reply is 1100 x bytes with no line end, and it comes before the real
        // answer.
        QVERIFY(c.waitBytes(1100));
        QCOMPARE(c.in.left(1100), QByteArray(1100, 'x'));
        QVERIFY(!c.in.left(1100).contains('\n'));
        c.take(1100);
        QCOMPARE(c.line(), QByteArray("rsp get dev ch 1"));
    }
}

void TestUnitSim::realNetworkDeliversPieces()
{
    UnitSimFleet fleet;
    UnitSim *u = fleet.addUnit();
    // The 20000-byte padding makes the sync pfs answer larger than 20000 bytes. With real-network
    // behaviour on, it must reach the client in at least two reads and still parse as JSON from
    // its first brace.
    u->setProfileExtra(QJsonObject{{"Padding", QString(20000, QLatin1Char('p'))}});
    u->setRealNetwork(true);
    Client c(u->ip());
    QVERIFY(open(c));
    const int readsBefore = c.reads;
    const QByteArray sync = c.command("sync pfs");
    QVERIFY(sync.size() > 20000);
    QVERIFY(QJsonDocument::fromJson(sync.mid(sync.indexOf('{'))).isObject());
    QVERIFY(c.reads - readsBefore >= 2);
}

void TestUnitSim::rebootComesBackWithRunTimeReset()
{
    UnitSimFleet fleet;
    UnitSetup spec;
    spec.rebootDelayMs = 200;
    spec.runTimeSeconds = 7200;
    UnitSim *u = fleet.addUnit(spec);
    Client c(u->ip());
    QVERIFY(open(c));
    QSignalSpy online(u, &UnitSim::onlineChanged);
    // The unit drops the connection without answering and goes offline, then comes back after 200
    // ms, so onlineChanged fires twice. Run time starts again near zero instead of at 7200 s, and
    // a new client can log in.
    c.send("reboot\r\n");
    QTRY_COMPARE(c.socket.state(), QAbstractSocket::UnconnectedState);
    QVERIFY(c.in.isEmpty()); // no answer to "reboot"
    QTRY_COMPARE(online.size(), 2);
    QVERIFY(u->isOnline());
    QVERIFY(u->runTime() < 60);
    Client again(u->ip());
    QVERIFY(open(again));
    QCOMPARE(u->rebootCount(), 1);
}

void TestUnitSim::discoveryReplyLayout_data()
{
    QTest::addColumn<int>("fault");
    QTest::newRow("valid") << int(UnitFaults::Discovery::None);
    QTest::newRow("bad MAC") << int(UnitFaults::Discovery::BadMac);
    QTest::newRow("short") << int(UnitFaults::Discovery::Short);
    QTest::newRow("no terminator") << int(UnitFaults::Discovery::NoTerminator);
}

void TestUnitSim::discoveryReplyLayout()
{
    QFETCH(int, fault);
    const auto f = UnitFaults::Discovery(fault);
    UnitSimFleet fleet;
    QVERIFY(fleet.discoveryListening());
    UnitSim *u = fleet.addUnit(UnitSetup::Type::TX, "TXE-101", "North Hall", "1F");
    u->setDiscoveryFault(f);
    fleet.addUnit()->setOnline(false); // a powered-off unit does not answer
    fleet.addUnit()->setDiscoveryFault(UnitFaults::Discovery::Silent);

    QUdpSocket replies;
    // Replies go to port 3334. ShareAddress lets this socket bind alongside any other listener on
    // that port.
    QVERIFY(
        replies.bind(QHostAddress::AnyIPv4, 3334, QUdpSocket::ShareAddress | QUdpSocket::ReuseAddressHint));
    QUdpSocket request;
    // The request goes out from a bound loopback address as a multicast to port 3333, with no
    // outgoing interface chosen.
    QVERIFY(request.bind(QHostAddress("127.0.0.2"), 0));
    request.setSocketOption(QAbstractSocket::MulticastTtlOption,
                            16); // as the searcher: bound address, TTL, no interface
    QCOMPARE(request.writeDatagram(QByteArray(8, '\0'), QHostAddress("227.1.0.0"), 3333), qint64(8));

    QTRY_VERIFY(replies.hasPendingDatagrams());
    const QNetworkDatagram d = replies.receiveDatagram();
    // The sender is turned into a plain IPv4 address so that it compares equal to the unit's own
    // address.
    QCOMPARE(QHostAddress(d.senderAddress().toIPv4Address()), u->address());
    // A valid reply is 872 bytes of fixed fields: the MAC at 40 (32 bytes), the name at 72 (32),
    // the building at 104 (256), the floor at 360 (256) and the name again at 616 (256). The short
    // fault cuts the reply off after the MAC, at 72 bytes. The no-terminator fault fills the MAC
    // and last fields with no NUL at all.
    if (f == UnitFaults::Discovery::Short) {
        QCOMPARE(d.data().size(), 72);
        QCOMPARE(slot(d.data(), 40, 32), u->mac());
    } else if (f == UnitFaults::Discovery::NoTerminator) {
        QCOMPARE(d.data().size(), 872);
        QVERIFY(!d.data().mid(40, 32).contains('\0'));
        QVERIFY(!d.data().mid(616, 256).contains('\0'));
    } else {
        QCOMPARE(d.data().size(), 872);
        QCOMPARE(slot(d.data(), 40, 32),
                 f == UnitFaults::Discovery::BadMac ? QStringLiteral("02:00:zz:00:00:0g") : u->mac());
        QCOMPARE(slot(d.data(), 72, 32), QStringLiteral("TXE-101"));
        QCOMPARE(slot(d.data(), 104, 256), QStringLiteral("North Hall"));
        QCOMPARE(slot(d.data(), 360, 256), QStringLiteral("1F"));
        QCOMPARE(slot(d.data(), 616, 256), QStringLiteral("TXE-101"));
    }
    QTest::qWait(100);
    QVERIFY(!replies.hasPendingDatagrams()); // one reply: the offline and the silent unit say nothing
    // The fleet counts the request once, although three units heard it.
    QCOMPARE(fleet.discoveryRequests(), 1);
}

void TestUnitSim::uploadAndInstall()
{
    UnitSimFleet fleet;
    UnitSim *u = fleet.addUnit();
    // A 20 ms firmware step makes the install's progress notifies arrive quickly.
    u->setFirmwareStepMs(20);
    Client c(u->ip());
    QVERIFY(open(c));

    QTemporaryFile image(QDir::tempPath() + "/TX_ARM_v1.5.0_XXXXXX.bin");
    QVERIFY(image.open());
    image.write(QByteArray(100000, 'F'));
    image.flush();
    image.seek(0);
    // The same fixed boundary is set on the multipart and in the header, so the two agree.
    const QByteArray boundary = "---dskfhgWisvRpozgyzu0XKb6ZeB9ujSlWzk";
    QNetworkAccessManager nam;
    QNetworkRequest up(QUrl("http://" + u->ip() + "/upload/upgradesoftware?lang=en"));
    up.setRawHeader("Content-Type", "multipart/form-data; boundary=" + boundary);
    auto *multi = new QHttpMultiPart(QHttpMultiPart::FormDataType);
    multi->setBoundary(boundary);
    QHttpPart part;
    const QString fileName = QFileInfo(image.fileName()).fileName();
    part.setHeader(QNetworkRequest::ContentDispositionHeader,
                   QString("form-data; name=\"ARM\"; filename=\"%1\"").arg(fileName));
    part.setHeader(QNetworkRequest::ContentTypeHeader, "application/octet-stream");
    part.setBodyDevice(&image);
    multi->append(part);
    QNetworkReply *r1 = nam.post(up, multi);
    // The reply takes ownership of the multipart, which must live until the upload ends.
    multi->setParent(r1);
    QTRY_VERIFY(r1->isFinished());
    QCOMPARE(r1->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
    // Each upload is recorded as part name, file name and size in bytes.
    QCOMPARE(u->uploads(), QStringList{"ARM:" + fileName + ":100000"});

    QNetworkRequest act(QUrl("http://" + u->ip() + "/action"));
    act.setRawHeader("Content-Type", "multipart/form-data; boundary=" + boundary);
    QNetworkReply *r2 = nam.post(act, QByteArray("cmdtype=systemconfig&cmdstr=update&cmdparameter=arm"));
    QTRY_VERIFY(r2->isFinished());
    QCOMPARE(r2->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
    // Install progress arrives on the telnet session as notifies in 20 percent steps from 20 to
    // 100. Afterwards the core version matches the version in the uploaded file's name.
    QCOMPARE(c.line(), QByteArray("notify dev update 20%"));
    for (int p = 40; p <= 100; p += 20)
        QCOMPARE(c.line(), "notify dev update " + QByteArray::number(p) + "%");
    QCOMPARE(u->coreVersion(), QStringLiteral("1.5.0"));
    // Neither reply was given a parent, so both are deleted by hand.
    delete r1;
    delete r2;
}

void TestUnitSim::httpErrorAndWebLogin()
{
    UnitSimFleet fleet;
    UnitSim *u = fleet.addUnit(UnitSetup::Type::TX, "TXE-7");
    // The first status applies to uploads and the second to install requests, as the two calls
    // here show.
    u->setHttpStatus(500, 200);
    QNetworkAccessManager nam;
    QNetworkRequest up(QUrl("http://" + u->ip() + "/upload/upgradesoftware?lang=en"));
    up.setRawHeader("Content-Type", "multipart/form-data; boundary=b");
    QScopedPointer<QNetworkReply> r1(nam.post(up, QByteArray("--b\r\n\r\nx\r\n--b--\r\n")));
    QTRY_VERIFY(r1->isFinished());
    QCOMPARE(r1->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 500);

    u->setHttpStatus(200, 503); // the upload goes through, the install request fails
    QScopedPointer<QNetworkReply> r2(
        nam.post(up, QByteArray("--b\r\nContent-Disposition: form-data; name=\"MCU_CORE\"; "
                                "filename=\"m.zip\"\r\n\r\nxyz\r\n--b--\r\n")));
    QTRY_VERIFY(r2->isFinished());
    QCOMPARE(r2->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
    // The recorded size counts only the part's content, the 3 bytes xyz. The failed first upload
    // does not appear.
    QCOMPARE(u->uploads(), QStringList{"MCU_CORE:m.zip:3"});
    QNetworkRequest act(QUrl("http://" + u->ip() + "/action"));
    QScopedPointer<QNetworkReply> r3(
        nam.post(act, QByteArray("cmdtype=systemconfig&cmdstr=update&cmdparameter=mcu_core")));
    QTRY_VERIFY(r3->isFinished());
    QCOMPARE(r3->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 503);

    // The web page takes the credentials in the query string and shows the unit's room; a wrong
    // password gets 401.
    QScopedPointer<QNetworkReply> page(
        nam.get(QNetworkRequest(QUrl("http://" + u->ip() + "/?username=admin&pwd=qelm"))));
    QTRY_VERIFY(page->isFinished());
    QCOMPARE(page->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
    QVERIFY(page->readAll().contains("TXE-7"));
    QScopedPointer<QNetworkReply> bad(
        nam.get(QNetworkRequest(QUrl("http://" + u->ip() + "/?username=admin&pwd=x"))));
    QTRY_VERIFY(bad->isFinished());
    QCOMPARE(bad->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 401);
}

void TestUnitSim::uploadFraming_data()
{
    // Every row wraps the same ARM part. Trailing bytes, a missing closing delimiter or a blank
    // line before the first delimiter each make it a 400.
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("complete");
    const QByteArray head = "--b\r\nContent-Disposition: form-data; name=\"ARM\"; filename=\"a.bin\"\r\n"
                            "Content-Type: application/octet-stream\r\n\r\n";
    QTest::newRow("exact") << head + "xyz\r\n--b--\r\n" << 200 << true;
    QTest::newRow("bytes after the closing delimiter") << head + "xyz\r\n--b--\r\nmore" << 400 << false;
    QTest::newRow("no closing delimiter") << head + "xyz\r\n--b\r\n" << 400 << false;
    QTest::newRow("no delimiter line first") << "\r\n" + head + "xyz\r\n--b--\r\n" << 400 << false;
}

void TestUnitSim::uploadFraming()
{
    QFETCH(QByteArray, body);
    QFETCH(int, status);
    QFETCH(bool, complete);
    UnitSimFleet fleet;
    UnitSim *u = fleet.addUnit();
    QNetworkAccessManager nam;
    QNetworkRequest up(QUrl("http://" + u->ip() + "/upload/upgradesoftware?lang=en"));
    up.setRawHeader("Content-Type", "multipart/form-data; boundary=b");
    QScopedPointer<QNetworkReply> r(nam.post(up, body));
    QTRY_VERIFY(r->isFinished());
    QCOMPARE(r->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), status);
    // Only a 200 records an upload and leaves the unit's error list empty.
    QCOMPARE(u->uploads().size(), status == 200 ? 1 : 0);
    QCOMPARE(u->errors().isEmpty(), status == 200);
    // A badly framed body may still be recorded if its boundary and part headers were read. Size
    // and MD5 are checked only for a complete one.
    if (!u->uploadRecords().isEmpty()) { // framed far enough to be recorded
        const UnitSimUpload got = u->uploadRecords().last();
        QCOMPARE(got.complete, complete);
        QCOMPARE(got.boundary, QByteArray("b"));
        QCOMPARE(got.partHeaders,
                 QByteArray("Content-Disposition: form-data; name=\"ARM\"; filename=\"a.bin\"\r\n"
                            "Content-Type: application/octet-stream\r\n"));
        if (complete) {
            QCOMPARE(got.size, qint64(3));
            QCOMPARE(got.md5, QCryptographicHash::hash("xyz", QCryptographicHash::Md5).toHex());
        }
    }
}

void TestUnitSim::refusedAndStalledWebServer()
{
    UnitSimFleet fleet;
    UnitSim *u = fleet.addUnit();
    QNetworkAccessManager nam;
    QNetworkRequest up(QUrl("http://" + u->ip() + "/upload/upgradesoftware?lang=en"));
    up.setRawHeader("Content-Type", "multipart/form-data; boundary=b");
    // A 4 MiB file gives the body far more data than the 64 KiB after which the stall begins.
    const QByteArray file(4 * 1024 * 1024, 'Q');
    const QByteArray body =
        "--b\r\nContent-Disposition: form-data; name=\"MCU_CORE\"; filename=\"m.zip\"\r\n\r\n" + file +
        "\r\n--b--\r\n";

    u->setRefuseHttp(true);
    QScopedPointer<QNetworkReply> refused(nam.post(up, body));
    QTRY_VERIFY(refused->isFinished());
    // With HTTP refused, the request fails at connect and no body is sent.
    QCOMPARE(refused->error(), QNetworkReply::ConnectionRefusedError);
    u->setRefuseHttp(false);

    // A stalled body is read on once the fault is off, and then answered.
    u->setStallUploadAfter(64 * 1024);
    QScopedPointer<QNetworkReply> stalled(nam.post(up, body));
    // The connection is counted while nothing is recorded yet, so the server took the body in part
    // and then stopped reading.
    QTRY_COMPARE(u->httpConnectionCount(), 1);
    QVERIFY(u->uploadRecords().isEmpty());
    u->setStallUploadAfter(-1);
    // The 20 s timeout leaves room for the rest of the 4 MiB once reading resumes. The recorded
    // size and MD5 show that no bytes were lost.
    QTRY_VERIFY_WITH_TIMEOUT(stalled->isFinished(), 20000);
    QCOMPARE(stalled->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
    QCOMPARE(u->uploadRecords().last().size, qint64(file.size()));
    QCOMPARE(u->uploadRecords().last().md5, QCryptographicHash::hash(file, QCryptographicHash::Md5).toHex());
}

void TestUnitSim::demoFleetFileAndControl()
{
    UnitSimFleet fleet;
    QString error;
    QVERIFY2(UnitSimFleetFile::load(UNITSIM_FLEETS_DIR "/demo.json", fleet, &error), qPrintable(error));
    QVERIFY(fleet.size() >= 40);
    QVERIFY(!fleet.unitByHostName("OVR400-N202")->isOnline());
    QCOMPARE(fleet.unitByHostName("OVT400-S204")->faults().refuseTelnet, true);
    UnitSim *u = fleet.unitByHostName("OVR400-N101");
    QVERIFY(u && !u->isTx());
    QCOMPARE(u->building(), QStringLiteral("North Hall"));

    Client c(u->ip());
    QVERIFY(open(c));
    UnitSimControl control(&fleet);
    // Control commands address a unit by host name or by IP and answer ok. A setting changed this
    // way is pushed to a connected client as a notify.
    QCOMPARE(control.execute("set OVR400-N101 uartalias Epson EB-X41"), QStringList{"ok"});
    QCOMPARE(c.line(), QByteArray("notify dev uartalias Epson EB-X41"));
    QCOMPARE(control.execute("set " + u->ip() + " fault.answerDelayMs 10"), QStringList{"ok"});
    QCOMPARE(u->faults().answerDelayMs, 10);
    const qint64 before = u->runTime();
    // clock 3600 moves the fleet clock on by an hour, and each unit's run time moves with it.
    QCOMPARE(control.execute("clock 3600"), QStringList{"ok"});
    QVERIFY(u->runTime() >= before + 3600);
    // A rejected value and an unknown unit both end the output with a line starting error:.
    QVERIFY(control.execute("set OVR400-N101 ch 7").last().startsWith("error:"));
    QVERIFY(control.execute("set nobody ch 2").last().startsWith("error:"));
}

void TestUnitSim::badFleetFileAddsNothing()
{
    UnitSimFleet fleet;
    QString error;
    const QByteArray json = R"({"models": {"OVT400": {"type": "TX"}},
        "units": [{"model": "OVT400", "room": "A1"}, {"model": "NOPE", "room": "A2"}]})";
    // One unknown model fails the whole file and is named in the error. The valid first unit is
    // not added either.
    QVERIFY(!UnitSimFleetFile::loadJson(json, fleet, &error));
    QVERIFY(error.contains("NOPE"));
    QCOMPARE(fleet.size(), 0);
}

void TestUnitSim::programServesAGeneratedFleet()
{
    QProcess sim;
    // Five generated units over two buildings and one floor, control port 0, and commands read
    // from stdin. The test waits up to 10 s for the ready line and prints both output streams on
    // failure.
    sim.start(UNITSIM_PROGRAM,
              {"--generate", "5", "--buildings", "2", "--floors", "1", "--control-port", "0", "--stdin"});
    QVERIFY(sim.waitForStarted());
    QByteArray ready;
    QTRY_VERIFY2_WITH_TIMEOUT((ready += sim.readAllStandardOutput()).contains("ready: 5 units"),
                              QByteArray(ready + sim.readAllStandardError()).constData(), 10000);
    sim.write("set OVR400-A101 ch 4\nlist\n");
    QByteArray out;
    // Each control command ends with an ok line, so two of them mean both the set and the list
    // have finished.
    QTRY_VERIFY_WITH_TIMEOUT((out += sim.readAllStandardOutput()).count("ok\n") == 2, 10000);
    QVERIFY(out.contains("127.0.1.2 OVR400-A101 RX online Building A/Floor 1"));
    QVERIFY(out.contains("OVT400-B101 TX online Building B/Floor 1"));

    Client c("127.0.1.2"); // the RX of the first room, negotiation 2 (units take 1..6 in turn)
    QVERIFY(c.negotiate(QByteArray::fromHex("fffb03fffd01fffd1ffffb05fffd21"),
                        QByteArray::fromHex("fffd03fffd01fffc1ffffe05fffc21")));
    QVERIFY(c.login());
    // The channel set through stdin is what the unit reports over telnet.
    QCOMPARE(c.command("get dev ch"), QByteArray("rsp get dev ch 4"));
    sim.write("quit\n");
    // quit must end the program with exit code 0 within 5 s.
    QVERIFY(sim.waitForFinished(5000));
    QCOMPARE(sim.exitCode(), 0);
}

void TestUnitSim::echoAndPrompt_data()
{
    QTest::addColumn<bool>("echo");
    QTest::addColumn<bool>("prompt");
    QTest::newRow("neither") << false << false;
    QTest::newRow("echo") << true << false;
    QTest::newRow("prompt") << false << true;
    QTest::newRow("echo and prompt") << true << true;
}

void TestUnitSim::echoAndPrompt()
{
    QFETCH(bool, echo);
    QFETCH(bool, prompt);
    UnitSimFleet fleet;
    UnitSetup spec;
    spec.habits.echo = echo;
    spec.habits.promptAfterAnswer = prompt;
    UnitSim *u = fleet.addUnit(spec);
    UnitSim *other = fleet.addUnit(); // shares nothing with the first
    // The habits in spec belong to the first unit only; a unit added without them keeps echo off.
    QCOMPARE(other->habits().echo, false);
    Client c(u->ip());
    QVERIFY(c.negotiate(kReq1, kRep1));
    QVERIFY(c.waitFor([&] { return c.in.endsWith("login: "); }));
    c.send("root\r\n");
    QVERIFY(c.waitFor([&] { return c.in.endsWith("Password: "); }));
    c.send("\r\n");
    const QByteArray banner = u->banner() + "\r\n";
    // The banner is matched by suffix, because an echoed user line may come before it.
    QVERIFY(c.waitFor([&] { return c.in.endsWith(prompt ? banner + "/ # " : banner); }));
    c.send("set dev ch 2\r\n");
    const QByteArray last = prompt ? "notify dev ch 2\r\n/ # " : "notify dev ch 2\r\n";
    QVERIFY(c.waitFor([&] { return c.in.endsWith(last); }));

    const QByteArray shell = prompt ? "/ # " : "";
    // The whole transcript is rebuilt from the two flags. Echo adds the user line and the command
    // line after their prompts, and the prompt flag adds "/ # " after the banner and after the
    // answer and its notify.
    const QByteArray expected = "login: " + QByteArray(echo ? "root\r\n" : "") + "Password: " + banner +
                                shell + QByteArray(echo ? "set dev ch 2\r\n" : "") +
                                "rsp set dev ch 2\r\nnotify dev ch 2\r\n" + shell;
    QCOMPARE(c.in, expected); // the password is never echoed
    QCOMPARE(u->receivedLines(), QStringList{"set dev ch 2"});
    // The empty password is recorded as a second login input.
    QCOMPARE(u->loginInputs(), (QStringList{"root", ""}));
}

void TestUnitSim::negotiationPiecesAndRounds_data()
{
    // first and second pick the negotiation variants, and a second of 0 means only one round.
    // pieceBytes of 0 skips the check on pieces.
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("second");
    QTest::addColumn<int>("pieceBytes");
    QTest::newRow("1 in pieces of 3") << 1 << 0 << 3;
    QTest::newRow("6 in pieces of 2") << 6 << 0 << 2;
    QTest::newRow("1 then 2") << 1 << 2 << 0;
    QTest::newRow("1 then 2, in pieces of 6") << 1 << 2 << 6;
    QTest::newRow("5 (no reply) then 2") << 5 << 2 << 0;
    QTest::newRow("4 then 5 (no reply)") << 4 << 5 << 0;
}

void TestUnitSim::negotiationPiecesAndRounds()
{
    QFETCH(int, first);
    QFETCH(int, second);
    QFETCH(int, pieceBytes);
    UnitSimFleet fleet;
    UnitSetup spec;
    spec.negotiation = first;
    spec.habits.secondNegotiation = second;
    spec.habits.negotiationPieceBytes = pieceBytes;
    UnitSim *u = fleet.addUnit(spec);
    Client c(u->ip());
    QList<QByteArray> expectedReplies;
    for (int variant : {first, second}) {
        if (variant == 0)
            continue;
        // The expected bytes come from the session class itself, so each variant is checked
        // against its own request and reply.
        const QByteArray request = UnitSimTelnetSession::negotiationRequest(variant);
        const QByteArray reply = UnitSimTelnetSession::negotiationReply(variant);
        const int chunksBefore = c.chunks.size();
        QVERIFY(c.waitBytes(request.size()));
        QCOMPARE(c.in.left(request.size()), request);
        // Pieces matter only when they are smaller than the request. With pieces of 6, the 12-byte
        // request 1 must first arrive as a shorter read.
        if (pieceBytes > 0 && pieceBytes < request.size()) {
            // The first piece arrived on its own: the request came in more than one segment.
            const QByteArray firstRead = c.chunks.value(chunksBefore);
            QVERIFY2(!firstRead.isEmpty() && firstRead.size() < request.size(),
                     firstRead.toHex().constData());
        }
        c.take(request.size());
        // Variants with no reply are left unanswered, so the unit's recorded replies must list
        // only the answered rounds.
        if (!reply.isEmpty()) {
            c.send(reply);
            expectedReplies << reply;
        }
    }
    QVERIFY(c.login());
    QCOMPARE(c.command("get dev ch"), QByteArray("rsp get dev ch 1"));
    QCOMPARE(u->negotiationReplies(), expectedReplies);
    QCOMPARE(u->errors(), QStringList());
}

void TestUnitSim::login_data()
{
    // unitUser is the one user the unit accepts. With loginIncorrect, a wrong user gets "Login
    // incorrect" and a new prompt rather than the incorrect password message, and the third
    // failure closes the connection.
    QTest::addColumn<QString>("unitUser");
    QTest::addColumn<bool>("loginIncorrect");
    QTest::addColumn<QStringList>("users"); // tried in turn, each with the empty password
    QTest::addColumn<QString>("outcome");
    QTest::newRow("the unit's own user") << "admin" << false << QStringList{"admin"} << "banner";
    QTest::newRow("another user refused") << "admin" << false << QStringList{"root"} << "incorrect password";
    QTest::newRow("Login incorrect, then the right user")
        << "root" << true << QStringList{"guest", "root"} << "banner";
    QTest::newRow("three failures close the connection")
        << "root" << true << QStringList{"a", "b", "c"} << "closed";
}

void TestUnitSim::login()
{
    QFETCH(QString, unitUser);
    QFETCH(bool, loginIncorrect);
    QFETCH(QStringList, users);
    QFETCH(QString, outcome);
    UnitSimFleet fleet;
    UnitSetup spec;
    spec.loginUser = unitUser;
    spec.habits.loginIncorrect = loginIncorrect;
    UnitSim *u = fleet.addUnit(spec);
    Client c(u->ip());
    QVERIFY(c.negotiate(kReq1, kRep1));
    QStringList inputs;
    for (int i = 0; i < users.size(); ++i) {
        QVERIFY(c.waitFor([&] { return c.in.endsWith("login: "); }));
        // After a failure the login program complains on a line of its own and asks again.
        QCOMPARE(c.in, QByteArray(i > 0 ? "\r\nLogin incorrect\r\nlogin: " : "login: "));
        c.in.clear();
        c.send(users[i].toUtf8() + "\r\n");
        QVERIFY(c.waitPrompt("Password: "));
        c.send("\r\n");
        // Each attempt adds the user and an empty password to the expected login inputs.
        inputs << users[i] << QString();
    }
    if (outcome == "banner") {
        QCOMPARE(c.line(), u->banner());
        QCOMPARE(c.command("get dev ch"), QByteArray("rsp get dev ch 1"));
    } else if (outcome == "closed") {
        QTRY_COMPARE(c.socket.state(), QAbstractSocket::UnconnectedState);
        // After the last failure the unit sends a final Login incorrect line with no new prompt,
        // then closes.
        QCOMPARE(c.in, QByteArray("\r\nLogin incorrect\r\n"));
    } else {
        QVERIFY(c.waitFor([&] { return c.in.contains("incorrect password"); }));
        // Without loginIncorrect, a wrong user is refused after the password with incorrect
        // password, and the connection stays open.
        QCOMPARE(c.socket.state(), QAbstractSocket::ConnectedState);
    }
    QCOMPARE(u->loginInputs(), inputs);
    // Only a successful login is counted.
    QCOMPARE(u->loggedInCount(), outcome == "banner" ? 1 : 0);
}

void TestUnitSim::commandHabits_data()
{
    QTest::addColumn<QString>("habit");
    QTest::addColumn<QByteArray>("sent");
    // answered is everything the client gets for `sent` before the answer to the following get dev
    // ch. recorded and malformed are what the unit must log.
    QTest::addColumn<QByteArray>("answered"); // all the client receives for `sent`
    QTest::addColumn<QStringList>("recorded");
    QTest::addColumn<QList<QByteArray>>("malformed");
    const QList<QByteArray> none;
    QTest::newRow("strict: CR LF") << "strict" << QByteArray("get dev syspwr\r\n")
                                   << QByteArray("rsp get dev syspwr on\r\n")
                                   << QStringList{"get dev syspwr", "get dev ch"} << none;
    // Strict framing answers a bare LF with a shell syntax error and logs the line as malformed
    // rather than received.
    QTest::newRow("strict: LF alone") << "strict" << QByteArray("get dev syspwr\n")
                                      << QByteArray("sh: syntax error: unexpected newline\r\n")
                                      << QStringList{"get dev ch"} << QList<QByteArray>{"get dev syspwr"};
    // The explicit lengths keep the NUL inside the arrays. The malformed line keeps its CR,
    // because the line ended at the LF.
    QTest::newRow("strict: NUL") << "strict" << QByteArray("get dev\0 syspwr\r\n", 17)
                                 << QByteArray("sh: syntax error: unexpected NUL byte\r\n")
                                 << QStringList{"get dev ch"}
                                 << QList<QByteArray>{QByteArray("get dev\0 syspwr\r", 16)};
    QTest::newRow("lenient: LF alone")
        << "" << QByteArray("get dev syspwr\n") << QByteArray("rsp get dev syspwr on\r\n")
        << QStringList{"get dev syspwr", "get dev ch"} << none;
    // A command redirected to /dev/null gets no rsp line, but a set still sends its notify. With
    // the prompt habit, only the prompt comes back.
    QTest::newRow("quiet redirect") << "quiet" << QByteArray("set dev syspwr off > /dev/null\r\n")
                                    << QByteArray("notify dev syspwr off\r\n")
                                    << QStringList{"set dev syspwr off > /dev/null", "get dev ch"} << none;
    QTest::newRow("quiet redirect, prompt")
        << "quiet prompt" << QByteArray("get dev syspwr >/dev/null\r\n") << QByteArray("/ # ")
        << QStringList{"get dev syspwr >/dev/null", "get dev ch"} << none;
}

void TestUnitSim::commandHabits()
{
    QFETCH(QString, habit);
    QFETCH(QByteArray, sent);
    QFETCH(QByteArray, answered);
    QFETCH(QStringList, recorded);
    QFETCH(QList<QByteArray>, malformed);
    UnitSimFleet fleet;
    UnitSim *u = fleet.addUnit();
    Client c(u->ip());
    QVERIFY(open(c));
    // Habits are switched after login, so they take effect on a session that is already open.
    u->setStrictFraming(habit.contains("strict"));
    u->setQuietRedirects(habit.contains("quiet"));
    u->setPromptAfterAnswer(habit.contains("prompt"));
    c.send(sent);
    // The next command shows where the answer to `sent` ended.
    c.send("get dev ch\r\n");
    const QByteArray next = "rsp get dev ch 1\r\n" + QByteArray(habit.contains("prompt") ? "/ # " : "");
    QVERIFY(c.waitFor([&] { return c.in.endsWith(next); }));
    // The exact comparison shows that nothing else came between the answer to `sent` and the next
    // answer.
    QCOMPARE(c.in, answered + next);
    QCOMPARE(u->receivedLines(), recorded);
    QCOMPARE(u->malformedLines(), malformed);
}

void TestUnitSim::habitsFromFleetFileAndControl()
{
    UnitSimFleet fleet;
    QString error;
    const QByteArray json = R"({"models": {"OVT400": {"type": "TX"}},
        "units": [{"model": "OVT400", "room": "A1", "loginUser": "admin",
                   "habits": {"echo": true, "secondNegotiation": 2, "negotiationPieceBytes": 3,
                              "loginIncorrect": true, "strictFraming": 1, "quietRedirects": true}}]})";
    // strictFraming is given as 1 and read as true.
    QVERIFY2(UnitSimFleetFile::loadJson(json, fleet, &error), qPrintable(error));
    UnitSim *u = fleet.unitByHostName("OVT400-A1");
    QVERIFY(u);
    const UnitHabits h = u->habits();
    QVERIFY(h.echo && h.loginIncorrect && h.strictFraming && h.quietRedirects && !h.promptAfterAnswer);
    QCOMPARE(h.secondNegotiation, 2);
    QCOMPARE(h.negotiationPieceBytes, 3);
    QCOMPARE(u->spec().loginUser, QStringLiteral("admin"));

    UnitSimControl control(&fleet);
    // Control sets habits and the login user by name, with on and off for flags.
    QCOMPARE(control.execute("set OVT400-A1 habit.promptAfterAnswer on"), QStringList{"ok"});
    QCOMPARE(control.execute("set OVT400-A1 habit.echo off"), QStringList{"ok"});
    QCOMPARE(control.execute("set OVT400-A1 habit.secondNegotiation 0"), QStringList{"ok"});
    QCOMPARE(control.execute("set OVT400-A1 loginuser operator"), QStringList{"ok"});
    QVERIFY(u->habits().promptAfterAnswer && !u->habits().echo);
    QCOMPARE(u->habits().secondNegotiation, 0);
    QCOMPARE(u->spec().loginUser, QStringLiteral("operator"));
    // A negotiation variant of 7 and an unknown habit are both rejected, and the setting stays as
    // it was.
    QVERIFY(control.execute("set OVT400-A1 habit.secondNegotiation 7").last().startsWith("error:"));
    QVERIFY(control.execute("set OVT400-A1 habit.nonsense 1").last().startsWith("error:"));
    QCOMPARE(u->habits().secondNegotiation, 0);

    UnitSimFleet other;
    // An unknown habit key fails the whole file, is named in the error, and adds no unit.
    QVERIFY(!UnitSimFleetFile::loadJson(R"({"models": {"OVT400": {"type": "TX"}},
        "units": [{"model": "OVT400", "room": "A1", "habits": {"chatty": true}}]})",
                                        other, &error));
    QVERIFY(error.contains("chatty"));
    QCOMPARE(other.size(), 0);
}

// QTEST_MAIN creates the application object that the sockets and timers need, then runs each
// private slot as a test.
QTEST_MAIN(TestUnitSim)
#include "tst_unitsim.moc"
