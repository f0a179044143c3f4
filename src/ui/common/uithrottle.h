#pragma once

#include <QObject>
#include <QTimer>

#include <functional>

// Runs a display update at most once an interval, however often it is asked for: the first
// request runs at once, the requests within the following interval run once, at its end.
// For updates that would otherwise follow every unit of a fleet (a page reloaded for each
// device a search adds, the status line for each line of the progress log).
class UiThrottle : public QObject
{
    Q_OBJECT
public:
    UiThrottle(int nIntervalMs, std::function<void()> fnRun, QObject *parent = nullptr);

    void Request();
    // Runs a waiting request now.
    void Flush();
    bool IsPending() const { return m_bPending; }

private:
    void slotOnTimer();

    std::function<void()> m_fnRun;
    QTimer m_timer; // single shot: the interval after a run
    bool m_bPending = false;
};
