#pragma once
// One simulated unit, the front that tests, the demo and the fleet use. Behind it:
// - UnitSimState: identity, values, settings, faults, habits, firmware progress, the record;
// - UnitSimInterpreter: a command line and the state give the answer lines and notifications;
// - the servers: UnitSimTelnetServer with its UnitSimTelnetSession connections (port 5559),
//   UnitSimHttpServer with its UnitSimHttpConnection requests (port 80) and the discovery reply
//   socket (the fleet's UnitSimDiscoveryResponder receives the requests).
// The front delivers what the interpreter answers, runs the timers (answer delay, reboot,
// firmware steps) and pushes the notifications of run-time changes.
// Created by UnitSimFleet::addUnit (see unitsimfleet.h for the overview).

#include "unitsetup.h"
#include "unitsimstate.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QStringList>

class QUdpSocket;
class UnitSimClock;
class UnitSimHttpServer;
class UnitSimTelnetServer;
class UnitSimTelnetSession;

class UnitSim : public QObject
{
    Q_OBJECT
public:
    UnitSim(const UnitSetup &spec, UnitSimClock *clock, QObject *parent = nullptr);
    ~UnitSim() override;

    // ---- identity -------------------------------------------------------------------------
    QHostAddress address() const { return m_state.address(); }
    QString ip() const { return m_state.ip(); }
    QString mac() const { return m_state.mac(); }
    QString hostName() const { return m_state.hostName(); }
    QString building() const { return m_state.building(); }
    QString floor() const { return m_state.floor(); }
    QString display() const { return m_state.display(); }
    UnitSetup::Type type() const { return m_state.type(); }
    bool isTx() const { return m_state.isTx(); }
    const UnitSetup &spec() const { return m_state.spec(); }

    // ---- state (what the unit reports) ---------------------------------------------------
    bool systemPower() const { return m_state.systemPower(); }
    int channel() const { return m_state.channel(); }
    QString inputAlias(int input) const { return m_state.inputAlias(input); } // input 1..4
    QString uartAlias() const { return m_state.uartAlias(); }
    QString sinkMode() const { return m_state.sinkMode(); }
    QString powerSync() const { return m_state.powerSync(); }
    bool autoSwitch() const { return m_state.autoSwitch(); }
    int lampHours() const { return m_state.lampHours(); }
    QString uartPassThrough() const { return m_state.uartPassThrough(); }
    QString displayPower() const { return m_state.displayPower(); } // "on", "off" or "" (never switched)
    qint64 runTime() const { return m_state.runTime(); }            // seconds since power-on
    QString coreVersion() const { return m_state.coreVersion(); }
    QString inVideoVersion() const { return m_state.inVideoVersion(); }
    QString extraVersion() const { return m_state.extraVersion(); }
    QString setting(const QString &key) const { return m_state.setting(key); }
    QJsonObject profile() const { return m_state.profile(); } // the settings profile "sync pfs" answers
    QByteArray versionJson() const { return m_state.versionJson(); } // the JSON "get dev verall" answers
    UnitSimState &state() { return m_state; }
    const UnitSimState &state() const { return m_state; }

    // ---- run-time changes: each pushes the unit's "notify ..." line to connected clients --
    void setSystemPower(bool on);
    void setChannel(int input);
    void setInputAlias(int input, const QString &alias);
    void setUartAlias(const QString &alias);
    void setSinkMode(const QString &mode);
    void setPowerSync(const QString &value);
    void setAutoSwitch(bool on);
    void setLampHours(int hours);
    void setUartPassThrough(const QString &text);
    void setBuilding(const QString &building); // "notify dev pos building ..."
    void setFloor(const QString &floor);       // "notify dev pos floor ..."
    void setHostName(const QString &hostName); // "notify dev pos room ..."
    void setPosition(const QString &building, const QString &floor,
                     const QString &room); // "notify dev pos all"
    void setRunTime(qint64 seconds);       // silent: the counter is read, never pushed
    void setVersions(const QString &core, const QString &inVideo, const QString &extra);
    void
    setProfileExtra(const QJsonObject &extra); // merged into the profile's top level (e.g. to make it large)
    void notifyUpdate(const QString &value);   // "notify dev update <value>"
    void sendRaw(const QByteArray &bytes);     // bytes as they are, to every logged-in client
    void sendLineToClients(const QByteArray &line);

    // ---- power and reachability ----------------------------------------------------------
    bool isOnline() const { return m_state.isOnline(); }
    void setOnline(bool online); // offline: powered off, nothing answers at all
    void reboot();               // as the "reboot" command: drop, back after the delay
    void powerCycle();           // power cut: connections reset, back after the delay
    void setRebootDelay(int ms) { m_rebootDelayMs = ms; }
    void setFirmwareStepMs(int ms) { m_firmwareStepMs = ms; }
    void dropConnections(); // close every command connection now

    // ---- faults ---------------------------------------------------------------------------
    UnitFaults faults() const { return m_state.faults(); }
    void setFaults(const UnitFaults &faults);
    void clearFaults() { setFaults(UnitFaults()); }
    void setRefuseTelnet(bool on);
    void setSilentOnConnect(bool on) { m_state.faultsRef().silentOnConnect = on; }
    void setSilentAfterLogin(bool on) { m_state.faultsRef().silentAfterLogin = on; }
    void setIncorrectPassword(bool on) { m_state.faultsRef().incorrectPassword = on; }
    void setAnswerDelay(int ms) { m_state.faultsRef().answerDelayMs = ms; }
    void setDropAfterCommands(int n) { m_state.faultsRef().dropAfterCommands = n; }
    void setOverlongLine(int bytes) { m_state.faultsRef().overlongLineBytes = bytes; }
    void setDiscoveryFault(UnitFaults::Discovery f) { m_state.faultsRef().discovery = f; }
    void setHttpStatus(int upload, int install)
    {
        m_state.faultsRef().httpUploadStatus = upload;
        m_state.faultsRef().httpInstallStatus = install;
    }
    void setRealNetwork(bool on) { m_state.faultsRef().realNetwork = on; }
    void setRefuseHttp(bool on); // nothing listens on port 80
    // An upload body stops being read after this many bytes and is never answered; -1 off.
    // Turned off, stalled uploads read on (and a sender that gave up is seen to be gone).
    void setStallUploadAfter(qint64 bytes);
    // Whether uploads keep an MD5 of the file bytes (on by default; a benchmark may save the work).
    void setUploadDigest(bool on) { m_uploadDigest = on; }
    bool uploadDigest() const { return m_uploadDigest; }

    // ---- habits of real telnet services (see unithabits.h) ----------------------------------
    UnitHabits habits() const { return m_state.habits(); }
    void setHabits(const UnitHabits &habits) { m_state.setHabits(habits); }
    void setEcho(bool on) { changeHabit(&UnitHabits::echo, on); }
    void setPromptAfterAnswer(bool on) { changeHabit(&UnitHabits::promptAfterAnswer, on); }
    void setNegotiationPieces(int bytes) { changeHabit(&UnitHabits::negotiationPieceBytes, bytes); }
    void setSecondNegotiation(int variant) { changeHabit(&UnitHabits::secondNegotiation, variant); }
    void setLoginIncorrect(bool on) { changeHabit(&UnitHabits::loginIncorrect, on); }
    void setStrictFraming(bool on) { changeHabit(&UnitHabits::strictFraming, on); }
    void setQuietRedirects(bool on) { changeHabit(&UnitHabits::quietRedirects, on); }
    void setLoginUser(const QString &user) { m_state.setLoginUser(user); } // the telnet user it accepts

    // ---- record ---------------------------------------------------------------------------
    // Command lines after login, in order.
    QStringList receivedLines() const { return m_state.receivedLines(); }
    // Lines strict framing refused (see unithabits.h): the bytes before the LF, as received.
    QList<QByteArray> malformedLines() const { return m_state.malformedLines(); }
    void clearReceivedLines() { m_state.clearReceivedLines(); }
    QStringList loginInputs() const { return m_state.loginInputs(); } // lines sent during the login dialogue
    QList<QByteArray> negotiationReplies() const { return m_state.negotiationReplies(); }
    QStringList errors() const { return m_state.errors(); }   // protocol mistakes the unit noticed
    QStringList uploads() const { return m_state.uploads(); } // "<field>:<file name>:<size>"
    // Each upload and install request as received (see unitsimupload.h).
    QList<UnitSimUpload> uploadRecords() const { return m_state.uploadRecords(); }
    QList<UnitSimAction> actionRecords() const { return m_state.actionRecords(); }
    void recordUpload(const UnitSimUpload &upload) { m_state.recordUpload(upload); }
    void recordAction(const UnitSimAction &action) { m_state.recordAction(action); }
    QStringList httpRequests() const
    {
        return m_state.httpRequests();
    }                                                                 // "<method> <target>" of every request
    int connectionCount() const { return m_state.connectionCount(); } // connections accepted so far
    int sessionCount() const;                                         // connections open now
    int httpConnectionCount() const;                                  // web server connections open now
    int loggedInCount() const;
    int rebootCount() const { return m_state.rebootCount(); }
    int edidResetCount() const { return m_state.edidResetCount(); }
    int factoryResetCount() const { return m_state.factoryResetCount(); }
    // Each record keeps at most this many entries, the oldest going first (default 10000).
    void setRecordLimit(int entries) { m_state.setRecordLimit(entries); }

    // The datagram the unit answers a discovery request with (faults applied); empty: no answer.
    QByteArray discoveryReply() const { return m_state.discoveryReply(); }
    // Sends the discovery reply from the unit's own address to `to`:3334.
    void answerDiscovery(const QHostAddress &to, const QByteArray &reply);

    // ---- used by the unit's own sessions and servers ---------------------------------------
    void recordNegotiationReply(const QByteArray &bytes) { m_state.recordNegotiationReply(bytes); }
    void recordLoginInput(const QString &line) { m_state.recordLoginInput(line); }
    void recordError(const QString &error) { m_state.recordError(error); }
    void recordHttpRequest(const QString &request) { m_state.recordHttpRequest(request); }
    // `raw`: the bytes before the LF, telnet commands removed; no session: record only.
    void handleCommandLine(UnitSimTelnetSession *session, const QByteArray &raw);
    QByteArray banner() const { return m_state.banner(); }
    bool acceptFirmware(const QString &field, const QString &fileName, qint64 size)
    {
        return m_state.acceptFirmware(field, fileName, size);
    }
    bool startInstall(const QString &parameter);
    QString webPage() const { return m_state.webPage(); }

signals:
    void lineReceived(const QString &line);                      // a command line arrived (after login)
    void stateChanged(const QString &key, const QString &value); // a "notify" key and value
    void onlineChanged(bool online);
    void loggedIn();
    void sessionClosed();
    void firmwareInstalled(const QString &part, const QString &version);

private:
    template <typename T> void changeHabit(T UnitHabits::*field, T value)
    {
        UnitHabits h = m_state.habits();
        h.*field = value;
        m_state.setHabits(h);
    }
    void listen();
    void stopListening();
    void deliverNotifications(int delayMs);
    void deliver(const QList<UnitSimState::Notification> &notifications, int delayMs);
    void runInstallStep();

    UnitSimState m_state;
    bool m_rebooting = false;
    int m_rebootDelayMs;
    int m_firmwareStepMs = 200;
    bool m_uploadDigest = true;
    UnitSimTelnetServer *m_telnet;
    UnitSimHttpServer *m_http = nullptr;
    QUdpSocket *m_udp = nullptr; // discovery replies leave from the unit's address
};
