#pragma once
// What one simulated unit is and knows: its identity, the values it reports, its settings,
// its faults and habits, its firmware progress and the record of what it received. No
// sockets and no timers: the command interpreter reads and changes it, UnitSim serves it.
//
// A change of a reported value queues the unit's notification ("dev syspwr", "off");
// whoever made the change takes the queue (takeNotifications) and delivers it.

#include "unitsetup.h"
#include "unitsimupload.h"

#include <QByteArray>
#include <QDateTime>
#include <QHostAddress>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

class UnitSimClock;

class UnitSimState
{
public:
    // One "notify <key> <value>" line the unit pushes to its logged-in clients.
    struct Notification
    {
        QString key;
        QString value;
        QByteArray line() const; // without CR LF; a value never breaks the line
    };

    UnitSimState(const UnitSetup &spec, UnitSimClock *clock);

    // ---- identity -------------------------------------------------------------------------
    QHostAddress address() const { return m_address; }
    QString ip() const { return m_address.toString(); }
    QString mac() const { return m_mac; }
    QString hostName() const { return m_hostName; }
    QString building() const { return m_building; }
    QString floor() const { return m_floor; }
    QString display() const { return m_display; }
    UnitSetup::Type type() const { return m_spec.type; }
    bool isTx() const { return m_spec.type == UnitSetup::Type::TX; }
    const UnitSetup &spec() const { return m_spec; }
    void setLoginUser(const QString &user) { m_spec.loginUser = user; }

    // ---- reported values --------------------------------------------------------------------
    bool systemPower() const { return m_systemPower; }
    int channel() const { return m_channel; }
    QString inputAlias(int input) const; // input 1..4
    QString uartAlias() const { return m_uartAlias; }
    QString sinkMode() const { return m_sinkMode; }
    QString powerSync() const { return m_powerSync; }
    bool autoSwitch() const { return m_autoSwitch; }
    int lampHours() const { return m_lampHours; }
    QString uartPassThrough() const { return m_uartPassThrough; }
    QString displayPower() const { return m_displayPower; }
    qint64 runTime() const;
    QString coreVersion() const { return m_coreVersion; }
    QString inVideoVersion() const { return m_inVideoVersion; }
    QString extraVersion() const { return m_extraVersion; }
    QString setting(const QString &key) const { return m_settings.value(key).toString(); }
    void putSetting(const QString &key, const QString &value) { m_settings.insert(key, value); }
    QByteArray lampHoursValue() const; // "1200 hex": hours and the lamp-hours query's data type

    // Each queues its notification when the value changes (setUartPassThrough always).
    void setSystemPower(bool on);
    void setChannel(int input); // 1..4, others ignored
    void setInputAlias(int input, const QString &alias);
    void setUartAlias(const QString &alias);
    void setSinkMode(const QString &mode);
    void setPowerSync(const QString &value);
    void setAutoSwitch(bool on);
    void setLampHours(int hours);
    void setUartPassThrough(const QString &text);
    void setBuilding(const QString &building);
    void setFloor(const QString &floor);
    void setHostName(const QString &hostName);
    void setPosition(const QString &building, const QString &floor, const QString &room);
    void notifyUpdate(const QString &value);
    void notifyLampHours(); // the lamp-hours query changed: the value is announced again
    void setDisplayPower(const QString &value) { m_displayPower = value; }
    // Silent ones.
    void setRunTime(qint64 seconds);
    void restartRunTime(); // powered on now
    void setVersions(const QString &core, const QString &inVideo, const QString &extra);
    void setProfileExtra(const QJsonObject &extra) { m_profileExtra = extra; }

    QList<Notification> takeNotifications();
    void resetToDefaults(); // every value and setting as created; nothing notified

    // The older parameter tool: "param s" values wait for "param save".
    void keepOldParam(const QString &name, const QString &value);
    void saveOldParams();

    // ---- documents ----------------------------------------------------------------------------
    QByteArray banner() const;
    QByteArray versionJson() const;
    QJsonObject profile() const;
    QByteArray discoveryReply() const; // faults applied; empty: no answer
    QString webPage() const;

    // ---- power, faults, habits -----------------------------------------------------------------
    bool isOnline() const { return m_online; }
    void setOnline(bool online) { m_online = online; }
    UnitFaults faults() const { return m_faults; }
    UnitFaults &faultsRef() { return m_faults; }
    UnitHabits habits() const { return m_habits; }
    void setHabits(const UnitHabits &habits) { m_habits = habits; }

    // ---- firmware -----------------------------------------------------------------------------
    bool acceptFirmware(const QString &field, const QString &fileName, qint64 size);
    bool beginInstall(const QString &parameter); // "arm" / "mcu_core" after a matching upload
    bool installing() const { return m_installStep >= 0; }
    // One step of 20 percent ("notify dev update 40%" queued); true once the new version is in.
    bool advanceInstall();
    void abortInstall() { m_installStep = -1; }
    QString installPart() const { return m_installPart; }
    QString installVersion() const { return m_installVersion; }

    // ---- record ---------------------------------------------------------------------------------
    QStringList receivedLines() const { return m_received; }
    void clearReceivedLines() { m_received.clear(); }
    QList<QByteArray> malformedLines() const { return m_malformed; }
    void recordMalformed(const QByteArray &raw) { keep(m_malformed, raw); }
    QStringList loginInputs() const { return m_loginInputs; }
    QList<QByteArray> negotiationReplies() const { return m_negotiationReplies; }
    QStringList errors() const { return m_errors; }
    QStringList uploads() const { return m_uploads; }
    QStringList httpRequests() const { return m_httpRequests; }
    QList<UnitSimUpload> uploadRecords() const { return m_uploadRecords; }
    QList<UnitSimAction> actionRecords() const { return m_actionRecords; }
    void recordUpload(const UnitSimUpload &upload) { keep(m_uploadRecords, upload); }
    void recordAction(const UnitSimAction &action) { keep(m_actionRecords, action); }
    void recordReceived(const QString &line) { keep(m_received, line); }
    void recordLoginInput(const QString &line) { keep(m_loginInputs, line); }
    void recordNegotiationReply(const QByteArray &bytes) { keep(m_negotiationReplies, bytes); }
    void recordError(const QString &error);
    void recordHttpRequest(const QString &request) { keep(m_httpRequests, request); }
    void setRecordLimit(int entries) { m_recordLimit = qMax(1, entries); }

    int connectionCount() const { return m_connections; }
    void countConnection() { ++m_connections; }
    int rebootCount() const { return m_reboots; }
    void countReboot() { ++m_reboots; }
    int edidResetCount() const { return m_edidResets; }
    void countEdidReset() { ++m_edidResets; }
    int factoryResetCount() const { return m_factoryResets; }
    void countFactoryReset() { ++m_factoryResets; }

private:
    void notify(const QString &key, const QString &value);
    void initSettings();
    QString versionFromFileName(const QString &fileName, const QString &current) const;

    template <typename List, typename T> void keep(List &list, const T &entry)
    {
        list << entry;
        while (list.size() > m_recordLimit)
            list.removeFirst();
    }

    UnitSetup m_spec;
    UnitSimClock *m_clock;
    QHostAddress m_address;
    QString m_mac, m_hostName, m_building, m_floor, m_display;
    bool m_systemPower = true;
    int m_channel = 1;
    QStringList m_inputAliases;
    QString m_uartAlias, m_sinkMode, m_powerSync;
    bool m_autoSwitch = false;
    int m_lampHours = 0;
    QString m_uartPassThrough;
    QString m_displayPower; // "on", "off" or "" (never switched)
    QDateTime m_poweredOnAt;
    QString m_coreVersion, m_inVideoVersion, m_extraVersion;
    QJsonObject m_settings; // the remaining settings of the profile, flat keys
    QJsonObject m_profileExtra;
    QStringList m_oldParams; // "name=value" of "param s" not yet saved
    QList<Notification> m_notifications;

    bool m_online = true;
    UnitFaults m_faults;
    UnitHabits m_habits;

    QString m_pendingPart; // uploaded, waiting for the install request
    QString m_pendingFileName;
    QString m_installPart; // being installed
    QString m_installVersion;
    int m_installStep = -1;

    QStringList m_received, m_loginInputs, m_errors, m_uploads, m_httpRequests;
    QList<QByteArray> m_malformed, m_negotiationReplies;
    QList<UnitSimUpload> m_uploadRecords;
    QList<UnitSimAction> m_actionRecords;
    int m_connections = 0, m_reboots = 0, m_edidResets = 0, m_factoryResets = 0;
    int m_recordLimit = 10000;
};
