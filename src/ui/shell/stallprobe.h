#pragma once

#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QObject>
#include <QTimer>

#include <memory>

class CHOIDev;
class CHOIDevMgr;

// A measuring probe for the district benchmark (bench/district), off unless the environment
// variable ORVIX_PROBE names a file. It writes one line per event, times in milliseconds:
//   "M <name> <epoch ms> <ms since probe start>"   a moment of the start-up (start, login, window)
//   "L <ms> <lateness ms>"                          each firing of a 50 ms timer on the GUI thread
//   "S <ms> <online> <total> <rss kB> <cpu ticks>"  once a second: devices online, resident memory,
//                                                   user plus system CPU of the process
//   "C <ms> start|stop|restart"                     an online check starts, its search ends, or a
//                                                   check starts while the last one's search runs
//   "F <ms> <mac>"                                  a device that was online is shown offline
// The benchmark's units all keep answering, so every "F" is a false offline.
class CStallProbe : public QObject
{
    Q_OBJECT
public:
    // A probe when ORVIX_PROBE is set and its file can be written, else none.
    static std::unique_ptr<CStallProbe> FromEnvironment();

    void Mark(const char *name);
    // Starts the timer and follows the registry's online checks and its devices' states.
    void Watch(CHOIDevMgr *pDevMgr);

private:
    explicit CStallProbe(const QString &strPath);
    void onTick();
    void onDeviceNotify(CHOIDev *pDev, int eNotify);
    void writeStatus();
    void write(const QByteArray &line);

    static constexpr int kIntervalMs = 50;
    QFile m_file;
    QElapsedTimer m_clock;
    QTimer m_timer;
    qint64 m_nLastTickMs = -1;
    qint64 m_nLastStatusMs = 0;
    bool m_bCycleRunning = false;
    CHOIDevMgr *m_pDevMgr = nullptr;
    QHash<CHOIDev *, bool> m_hashWasOnline;
};
