/*
 * A single-shot timer marks the quiet interval after each run. A request inside that interval only
 * sets a pending flag, which the timeout or Flush turns into one more run.
 */
#include "ui/common/uithrottle.h"

#include <utility>

UiThrottle::UiThrottle(int nIntervalMs, std::function<void()> fnRun, QObject *parent)
    : QObject(parent), m_fnRun(std::move(fnRun)), m_timer(this)
{
    m_timer.setSingleShot(true);
    m_timer.setInterval(nIntervalMs);
    connect(&m_timer, &QTimer::timeout, this, &UiThrottle::slotOnTimer);
}

void UiThrottle::Request()
{
    if (m_timer.isActive()) {
        m_bPending = true;
        return;
    }
    m_bPending = false;
    m_timer.start();
    m_fnRun();
}

void UiThrottle::Flush()
{
    if (!m_bPending)
        return;
    m_bPending = false;
    // Flush starts a new interval too, so a request right after it waits.
    m_timer.start();
    m_fnRun();
}

void UiThrottle::slotOnTimer()
{
    if (m_bPending) {
        m_bPending = false;
        m_timer.start();
        m_fnRun();
    }
}
