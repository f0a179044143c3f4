/*
 * Writes timing and device-state lines for a benchmark run to a file named by the environment. A
 * probe exists only through FromEnvironment. Watch hooks it to the registry and its searcher and
 * starts a 50 ms timer, whose ticks write lateness lines and, about once a second, a status line.
 * Online states live in one hash, which both the registry's notifications and the status sweep
 * update, so a drop to offline is caught by whichever sees it first.
 */
#include "ui/shell/stallprobe.h"

#include "core/device/hoidev.h"
#include "core/discovery/qdevicesearcher.h"
#include "core/registry/hoidevmgr.h"

#include <QDateTime>

namespace {
// Resident memory in kB and user plus system CPU in clock ticks, from /proc.
void ReadProcess(qint64 *rssKb, qint64 *cpuTicks)
{
    *rssKb = 0;
    *cpuTicks = 0;
    // A line such as "VmRSS:    12345 kB" yields 12345; a file that cannot be read leaves 0.
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray &line : status.readAll().split('\n'))
            if (line.startsWith("VmRSS:"))
                *rssKb = line.mid(6).simplified().split(' ').value(0).toLongLong();
    }
    QFile stat(QStringLiteral("/proc/self/stat"));
    if (stat.open(QIODevice::ReadOnly)) {
        const QByteArray text = stat.readAll();
        // Fields after the command name, which ends with the last ')': state is field 3,
        // utime field 14 and stime field 15.
        const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
        // The +2 skips the ')' and the space after it, so index 0 is field 3 and utime and stime
        // sit at indexes 11 and 12.
        if (fields.size() > 12)
            *cpuTicks = fields.at(11).toLongLong() + fields.at(12).toLongLong();
    }
}
} // namespace

std::unique_ptr<CStallProbe> CStallProbe::FromEnvironment()
{
    const QString path = qEnvironmentVariable("ORVIX_PROBE");
    if (path.isEmpty())
        return nullptr;
    std::unique_ptr<CStallProbe> probe(new CStallProbe(path));
    if (!probe->m_file.isOpen())
        return nullptr;
    return probe;
}

CStallProbe::CStallProbe(const QString &strPath) : m_file(strPath)
{
    m_clock.start();
    // Unbuffered: a program stalled at the end of a run and then killed keeps its lines.
    m_file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered);
    m_timer.setTimerType(Qt::PreciseTimer);
    m_timer.setInterval(kIntervalMs);
    connect(&m_timer, &QTimer::timeout, this, &CStallProbe::onTick);
    Mark("start");
}

void CStallProbe::Mark(const char *name)
{
    write(QByteArray("M ") + name + ' ' + QByteArray::number(QDateTime::currentMSecsSinceEpoch()) + ' ' +
          QByteArray::number(m_clock.elapsed()));
    m_file.flush();
}

void CStallProbe::Watch(CHOIDevMgr *pDevMgr)
{
    m_pDevMgr = pDevMgr;
    // A statistics signal counts as the start of a check; one that arrives before a searcher stop
    // has cleared the flag is logged as a restart.
    connect(pDevMgr, &CHOIDevMgr::OnDeviceStateStatistics, this, [this] {
        write(QByteArray("C ") + QByteArray::number(m_clock.elapsed()) +
              (m_bCycleRunning ? " restart" : " start"));
        m_bCycleRunning = true;
    });
    if (auto *searcher = pDevMgr->findChild<QDeviceSearcher *>()) {
        connect(searcher, &QDeviceSearcher::OnStop, this, [this] {
            // Every stop clears the flag, but only the stop of a background cycle is logged.
            if (m_pDevMgr->IsBackgroundCycle())
                write(QByteArray("C ") + QByteArray::number(m_clock.elapsed()) + " stop");
            m_bCycleRunning = false;
        });
    }
    connect(pDevMgr, &CHOIDevMgr::OnDeviceNotify, this,
            [this](CHOIDev *pDev, E_DeviceNotify eNotify) { onDeviceNotify(pDev, int(eNotify)); });
    // Seeding the current states means the first notification is compared with a real earlier
    // state, not the default false.
    for (CHOIDev *pDev : pDevMgr->GetDevices())
        m_hashWasOnline.insert(pDev, pDev->IsOnline());
    m_timer.start();
}

void CStallProbe::onDeviceNotify(CHOIDev *pDev, int eNotify)
{
    if (eNotify == E_DN_DELETED) {
        m_hashWasOnline.remove(pDev);
        return;
    }
    if (eNotify != E_DN_STATE_CHANGED && eNotify != E_DN_ADDED)
        return;
    const bool online = pDev->IsOnline();
    // A device not yet seen counts as offline, so a newly added device never produces an "F" line.
    const bool was = m_hashWasOnline.value(pDev, false);
    if (was && !online)
        write(QByteArray("F ") + QByteArray::number(m_clock.elapsed()) + ' ' + pDev->GetMac().toLatin1());
    m_hashWasOnline.insert(pDev, online);
}

void CStallProbe::onTick()
{
    const qint64 now = m_clock.elapsed();
    // Lateness is the gap beyond the 50 ms interval: ticks at 1000 and 1080 give 30. An early tick
    // gives 0, and the first tick only sets the reference.
    if (m_nLastTickMs >= 0)
        write(QByteArray("L ") + QByteArray::number(now) + ' ' +
              QByteArray::number(qMax<qint64>(0, now - m_nLastTickMs - kIntervalMs)));
    m_nLastTickMs = now;
    // m_nLastStatusMs starts at 0, so the first status line comes on the first tick at or after
    // 1000 ms on the probe's clock.
    if (now - m_nLastStatusMs >= 1000) {
        m_nLastStatusMs = now;
        writeStatus();
    }
}

void CStallProbe::writeStatus()
{
    int online = 0;
    int total = 0;
    if (m_pDevMgr) {
        for (CHOIDev *pDev : m_pDevMgr->GetDevices()) {
            ++total;
            const bool isOnline = pDev->IsOnline();
            online += isOnline ? 1 : 0;
            // A device that went offline without the registry telling it.
            auto it = m_hashWasOnline.find(pDev);
            if (it != m_hashWasOnline.end() && *it && !isOnline)
                write(QByteArray("F ") + QByteArray::number(m_clock.elapsed()) + ' ' +
                      pDev->GetMac().toLatin1());
            m_hashWasOnline.insert(pDev, isOnline);
        }
    }
    qint64 rss = 0;
    qint64 cpu = 0;
    ReadProcess(&rss, &cpu);
    write(QByteArray("S ") + QByteArray::number(m_clock.elapsed()) + ' ' + QByteArray::number(online) + ' ' +
          QByteArray::number(total) + ' ' + QByteArray::number(rss) + ' ' + QByteArray::number(cpu));
    m_file.flush();
}

void CStallProbe::write(const QByteArray &line)
{
    m_file.write(line + '\n');
}
