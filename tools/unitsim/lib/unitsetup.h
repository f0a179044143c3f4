#pragma once
// Description of one simulated unit: its identity, its initial state, its faults and habits.
// Plain value types; see unitsimfleet.h for how a fleet is built from them.

#include "unitfaults.h"
#include "unithabits.h"

#include <QHostAddress>
#include <QString>
#include <QStringList>

namespace UnitSimDefaults {
constexpr quint16 kTelnetPort = 5559;
constexpr quint16 kHttpPort = 80;
constexpr quint16 kDiscoveryPort = 3333;      // requests arrive here (group 227.1.0.0)
constexpr quint16 kDiscoveryReplyPort = 3334; // replies go to the sender's address, this port
constexpr int kRebootDelayMs = 3000;
constexpr int kPieceSize = 1460; // "real network" delivery: bytes per piece
constexpr int kPiecePauseMs = 2; // pause between pieces
inline QString txModel()
{
    return QStringLiteral("OVT400");
}
inline QString rxModel()
{
    return QStringLiteral("OVR400");
}
inline QString discoveryGroup()
{
    return QStringLiteral("227.1.0.0");
}
inline QString telnetUser()
{
    return QStringLiteral("root");
}
inline QString shellPrompt()
{
    return QStringLiteral("/ # ");
}
inline QString webUser()
{
    return QStringLiteral("admin");
}
inline QString webPassword()
{
    return QStringLiteral("qelm");
}
} // namespace UnitSimDefaults

struct UnitSetup
{
    enum class Type { TX, RX };
    enum class LoginVariant {
        Standard, // "login: " then "Password: "
        Ubuntu    // as Standard, then the "ubuntu@" prompt, "sudo su" and its password prompt
    };

    // Identity and place. Empty address: the fleet picks the next free 127.0.x.y.
    QHostAddress address;
    QString mac;      // empty: derived from the address (02:00:7f:00:x:y)
    QString hostName; // "<model prefix>-<room>"; empty: "OVT400-U<n>" / "OVR400-U<n>" (n from the address)
    QString building;
    QString floor;
    QString display; // display (room) text of the discovery reply; empty: the host name
    Type type = Type::TX;

    // Transport
    int negotiation = 1; // which of the six option negotiations opens a connection (1..6)
    LoginVariant login = LoginVariant::Standard;
    QString loginUser = UnitSimDefaults::telnetUser();
    QString webUser = UnitSimDefaults::webUser(); // web interface login; the password is "qelm"
    QString loginPassword;                        // empty, as every unit ships
    int rebootDelayMs = UnitSimDefaults::kRebootDelayMs;

    // State
    bool systemPower = true;
    int channel = 1; // 1..4
    QStringList inputAliases = {QStringLiteral("HDMI1"), QStringLiteral("HDMI2"), QStringLiteral("HDMI3"),
                                QStringLiteral("HDMI4")};
    QString uartAlias = QStringLiteral("Projector"); // display alias (display model)
    QString sinkMode = QStringLiteral("cec");        // "cec", "uart" or "ir"
    QString powerSync = QStringLiteral("on");
    bool autoSwitch = false;
    int lampHours = 1200;
    QString uartPassThrough;
    qint64 runTimeSeconds = 0;                        // run time at creation
    QString coreVersion = QStringLiteral("1.4.2");    // ARM image
    QString inVideoVersion = QStringLiteral("2.0.7"); // MCU image (input video)
    QString extraVersion = QStringLiteral("1.1.0");   // TX-WallBoard or RX-Scaler

    UnitFaults faults;
    UnitHabits habits;
};
