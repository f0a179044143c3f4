#pragma once

#include <QObject>

class QSocketNotifier;

// Turns the signals by which a session ends the program (SIGTERM from a logout, a shutdown or
// a service manager, SIGHUP when the terminal goes, SIGINT from Ctrl+C) into a normal quit of
// the event loop, so everything that a closing window does (saving the device list among it)
// still happens. The signal handler only writes the signal number into a socket pair; the
// event loop reads it and emits sig_quitRequested. One watcher per process.
class CQuitSignalWatcher : public QObject
{
    Q_OBJECT
public:
    explicit CQuitSignalWatcher(QObject *parent = nullptr);
    ~CQuitSignalWatcher() override;

    // Whether the handlers are in place (false when the socket pair could not be made or
    // another watcher exists).
    bool IsInstalled() const { return m_pNotifier != nullptr; }
    // The last signal that arrived, 0 before any.
    int LastSignal() const { return m_nLastSignal; }

signals:
    void sig_quitRequested(int nSignal);

private:
    void slotOnReadable();

    QSocketNotifier *m_pNotifier = nullptr;
    int m_nLastSignal = 0;
};
