#pragma once
// One simulated unit: its state, its command service (port 5559), its web server (port 80),
// the state changes a test or the demo makes at run time, its faults and the record of what
// it received. Created by UnitSimFleet::addUnit (see unitsimfleet.h for the overview).

#include "unitsetup.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>

class QTcpServer;
class QUdpSocket;
class UnitSimClock;
class UnitSimHttpServer;
class UnitSimTelnetSession;

class UnitSim : public QObject
{
    Q_OBJECT
public:
    UnitSim(const UnitSetup &spec, UnitSimClock *clock, QObject *parent = nullptr);
    ~UnitSim() override;

    // ---- identity -------------------------------------------------------------------------
    QHostAddress address() const { return m_address; }
    QString ip() const { return m_address.toString(); }
    QString mac() const { return m_mac; }
    QString hostName() const { return m_hostName; }
    QString building() const { return m_building; }
    QString floor() const { return m_floor; }
    QString display() const { return m_display; }
    UnitSetup::Type type() const { return m_type; }
    bool isTx() const { return m_type == UnitSetup::Type::TX; }
    const UnitSetup &spec() const { return m_spec; }

    // ---- state (what the unit reports) ---------------------------------------------------
    bool systemPower() const { return m_systemPower; }
    int channel() const { return m_channel; }
    QString inputAlias(int input) const; // input 1..4
    QString uartAlias() const { return m_uartAlias; }
    QString sinkMode() const { return m_sinkMode; }
    QString powerSync() const { return m_powerSync; }
    bool autoSwitch() const { return m_autoSwitch; }
    int lampHours() const { return m_lampHours; }
    QString uartPassThrough() const { return m_uartPassThrough; }
    QString displayPower() const { return m_displayPower; } // "on", "off" or "" (never switched)
    qint64 runTime() const;                                 // seconds since power-on
    QString coreVersion() const { return m_coreVersion; }
    QString inVideoVersion() const { return m_inVideoVersion; }
    QString extraVersion() const { return m_extraVersion; }
    QString setting(const QString &key) const { return m_settings.value(key).toString(); }
    QJsonObject profile() const;    // the settings profile "sync pfs" answers
    QByteArray versionJson() const; // the JSON "get dev verall" answers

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
    bool isOnline() const { return m_online; }
    void setOnline(bool online); // offline: powered off, nothing answers at all
    void reboot();               // as the "reboot" command: drop, back after the delay
    void powerCycle();           // power cut: connections reset, back after the delay
    void setRebootDelay(int ms) { m_rebootDelayMs = ms; }
    void setFirmwareStepMs(int ms) { m_firmwareStepMs = ms; }
    void dropConnections(); // close every command connection now

    // ---- faults ---------------------------------------------------------------------------
    UnitFaults faults() const { return m_faults; }
    void setFaults(const UnitFaults &faults);
    void clearFaults() { setFaults(UnitFaults()); }
    void setRefuseTelnet(bool on);
    void setSilentOnConnect(bool on) { m_faults.silentOnConnect = on; }
    void setSilentAfterLogin(bool on) { m_faults.silentAfterLogin = on; }
    void setIncorrectPassword(bool on) { m_faults.incorrectPassword = on; }
    void setAnswerDelay(int ms) { m_faults.answerDelayMs = ms; }
    void setDropAfterCommands(int n) { m_faults.dropAfterCommands = n; }
    void setOverlongLine(int bytes) { m_faults.overlongLineBytes = bytes; }
    void setDiscoveryFault(UnitFaults::Discovery f) { m_faults.discovery = f; }
    void setHttpStatus(int upload, int install)
    {
        m_faults.httpUploadStatus = upload;
        m_faults.httpInstallStatus = install;
    }
    void setRealNetwork(bool on) { m_faults.realNetwork = on; }

    // ---- record ---------------------------------------------------------------------------
    QStringList receivedLines() const { return m_received; } // command lines after login, in order
    void clearReceivedLines() { m_received.clear(); }
    QStringList loginInputs() const { return m_loginInputs; } // lines sent during the login dialogue
    QList<QByteArray> negotiationReplies() const { return m_negotiationReplies; }
    QStringList errors() const { return m_errors; }             // protocol mistakes the unit noticed
    QStringList uploads() const { return m_uploads; }           // "<field>:<file name>:<size>"
    QStringList httpRequests() const { return m_httpRequests; } // "<method> <target>" of every request
    int connectionCount() const { return m_connections; }       // connections accepted so far
    int sessionCount() const { return m_sessions.size(); }      // connections open now
    int loggedInCount() const;
    int rebootCount() const { return m_reboots; }
    int edidResetCount() const { return m_edidResets; }
    int factoryResetCount() const { return m_factoryResets; }
    // Each record keeps at most this many entries, the oldest going first (default 10000).
    void setRecordLimit(int entries) { m_recordLimit = qMax(1, entries); }

    // The datagram the unit answers a discovery request with (faults applied); empty: no answer.
    QByteArray discoveryReply() const;
    // Sends the discovery reply from the unit's own address to `to`:3334.
    void answerDiscovery(const QHostAddress &to, const QByteArray &reply);

    // ---- used by the unit's own sessions and servers ---------------------------------------
    void recordNegotiationReply(const QByteArray &bytes);
    void recordLoginInput(const QString &line) { keep(m_loginInputs, line); }
    void recordError(const QString &error);
    void recordHttpRequest(const QString &request) { keep(m_httpRequests, request); }
    void handleCommandLine(UnitSimTelnetSession *session, const QString &line);
    QByteArray banner() const;
    bool acceptFirmware(const QString &field, const QString &fileName, qint64 size);
    bool startInstall(const QString &parameter);
    QString webPage() const;

signals:
    void lineReceived(const QString &line);                      // a command line arrived (after login)
    void stateChanged(const QString &key, const QString &value); // a "notify" key and value
    void onlineChanged(bool online);
    void loggedIn();
    void sessionClosed();
    void firmwareInstalled(const QString &part, const QString &version);

private:
    struct Reply
    {
        QByteArray answer; // the one line answering the command (without CR LF)
        QList<QByteArray> notifies;
        bool close = false; // "reboot": no answer, the connection goes
        bool reboot = false;
    };

    void listen();
    void stopListening();
    void onNewConnection();
    void onSessionClosed(UnitSimTelnetSession *session);
    void notify(const QString &key, const QString &value);
    void deliverToClients(const QByteArray &line, int delayMs);
    Reply execute(const QString &line);
    Reply executeGetDev(const QString &line, const QString &rest);
    Reply executeSetDev(const QString &line, const QString &rest);
    bool setDevState(const QString &rest, const QStringList &tokens, QString *key, QString *now);
    bool setDevOutput(const QString &rest, const QStringList &tokens, QString *now);
    bool setDevSetting(const QString &rest, const QStringList &tokens, QString *key, QString *now);
    Reply executeInvdo(const QString &line, bool set, const QStringList &tokens);
    Reply executeInado(const QString &line, const QStringList &tokens);
    Reply executeOutvdo(const QString &line, const QStringList &tokens);
    Reply executeOlderForm(const QString &line, bool *handled);
    void switchDisplay(const QString &path, const QString &value);
    void resetToDefaults();
    void initSettings();
    QByteArray lampHoursValue() const;
    QString versionFromFileName(const QString &fileName, const QString &current) const;
    void runInstallStep();

    UnitSetup m_spec;
    UnitSimClock *m_clock;
    QHostAddress m_address;
    QString m_mac, m_hostName, m_building, m_floor, m_display;
    UnitSetup::Type m_type;
    bool m_systemPower = true;
    int m_channel = 1;
    QStringList m_inputAliases;
    QString m_uartAlias, m_sinkMode, m_powerSync;
    bool m_autoSwitch = false;
    int m_lampHours = 0;
    QString m_uartPassThrough;
    QString m_displayPower;
    QDateTime m_poweredOnAt;
    QString m_coreVersion, m_inVideoVersion, m_extraVersion;
    QJsonObject m_settings; // the remaining settings of the profile, flat keys
    QJsonObject m_profileExtra;
    QStringList m_oldParams; // "name=value" of "param s" not yet saved

    bool m_online = true;
    bool m_rebooting = false;
    bool m_collectNotifies = false; // while a command runs, its notifications wait for its answer
    QList<QByteArray> m_collected;
    int m_rebootDelayMs;
    int m_firmwareStepMs = 200;
    UnitFaults m_faults;
    QTcpServer *m_telnet = nullptr;
    UnitSimHttpServer *m_http = nullptr;
    QUdpSocket *m_udp = nullptr; // discovery replies leave from the unit's address
    QList<UnitSimTelnetSession *> m_sessions;

    QString m_pendingPart; // uploaded, waiting for the install request
    QString m_pendingFileName;
    QString m_installPart; // being installed
    QString m_installVersion;
    int m_installStep = -1;

    QStringList m_received, m_loginInputs, m_errors, m_uploads, m_httpRequests;
    QList<QByteArray> m_negotiationReplies;
    int m_connections = 0, m_reboots = 0, m_edidResets = 0, m_factoryResets = 0;
    int m_recordLimit = 10000;

    template <typename List, typename T> void keep(List &list, const T &entry)
    {
        list << entry;
        while (list.size() > m_recordLimit)
            list.removeFirst();
    }
};
