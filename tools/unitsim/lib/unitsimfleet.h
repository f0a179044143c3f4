#pragma once
// Simulated TX/RX units for tests, benchmarks and the demo.
//
// A fleet serves many units in one process, each on its own loopback address 127.0.x.y
// (inside the private network namespace of scripts/netns-run): the command service on TCP
// 5559, the web server on TCP 80, and one fleet-wide multicast responder on UDP 3333
// (group 227.1.0.0) that answers from each unit's own address to the requester's port 3334.
// The protocol as the units speak it is written down in tools/unitsim/README.md.
//
// In a QtTest:
//
//     #include "unitsimfleet.h"
//
//     UnitSimFleet fleet;                                   // discovery responder starts with it
//     UnitSetup spec;                                        // defaults: TX, negotiation 1, standard login
//     spec.hostName = "TXE-101"; spec.building = "North"; spec.floor = "1F";
//     UnitSim* u = fleet.addUnit(spec);                     // listening at once on 127.0.1.1
//     // ... the code under test connects to u->ip() : 5559 ...
//     u->setSystemPower(false);                             // pushes "notify dev syspwr off"
//     QTRY_VERIFY(u->receivedLines().contains("get dev syspwr"));
//     u->setSilentAfterLogin(true);                         // faults: see UnitFaults in unitsetup.h
//     u->setOnline(false);                                  // powered off: nothing answers
//     fleet.clock().setNow(QDateTime(...));                 // run-time counters follow this clock
//
// Classes: UnitSimFleet (this file), UnitSim (one unit: state, run-time changes, faults,
// record of received command lines; unitsim.h, with UnitSimState, UnitSimInterpreter and the
// servers behind it), UnitSimDiscoveryResponder (the multicast responder), UnitSetup / UnitFaults
// (unitsetup.h), UnitSimClock (unitsimclock.h), UnitSimFleetFile (fleet description files and the generator;
// unitsimfleetfile.h).

#include "unitsetup.h"
#include "unitsim.h"
#include "unitsimclock.h"

#include <QList>
#include <QObject>

class UnitSimDiscoveryResponder;

class UnitSimFleet : public QObject
{
    Q_OBJECT
public:
    explicit UnitSimFleet(QObject *parent = nullptr);
    ~UnitSimFleet() override;

    // Adds a unit and starts it (listening at once unless its faults say otherwise). An empty
    // spec.address takes the next address not used by any fleet of this process:
    // 127.0.1.1, 127.0.1.2, ... 127.0.1.254, 127.0.2.1, ... 127.0.254.254 (nullptr beyond).
    UnitSim *addUnit(UnitSetup spec = UnitSetup());
    UnitSim *addUnit(UnitSetup::Type type, const QString &hostName, const QString &building = QString(),
                     const QString &floor = QString());
    void removeUnit(UnitSim *unit);

    QList<UnitSim *> units() const { return m_units; }
    int size() const { return m_units.size(); }
    UnitSim *unit(int index) const { return m_units.value(index); }
    UnitSim *unitByAddress(const QString &ip) const;
    UnitSim *unitByMac(const QString &mac) const; // case-insensitive
    UnitSim *unitByHostName(const QString &hostName) const;

    UnitSimClock &clock() { return m_clock; }

    // Multicast responder. Started by the constructor; false when port 3333 could not be bound.
    bool discoveryListening() const;
    int discoveryRequests() const; // valid 8-byte requests seen
    int invalidDiscoveryRequests() const;
    // Replies go out in batches of `batch` every `intervalMs` (a large fleet would otherwise
    // overrun the requester's receive buffer in one burst).
    void setDiscoveryPacing(int batch, int intervalMs);

    static constexpr int kMaxUnits = 254 * 254;
    static QHostAddress addressForIndex(int index); // 0 -> 127.0.1.1; null beyond kMaxUnits

signals:
    void discoveryRequest(const QHostAddress &from);
    void unitAdded(UnitSim *unit);

private:
    UnitSimClock m_clock;
    QList<UnitSim *> m_units;
    int m_nextIndex = 0;
    UnitSimDiscoveryResponder *m_discovery;
};
