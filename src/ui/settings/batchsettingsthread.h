#pragma once

#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QThread>

#include <atomic>

class CCommandHandOver;
class CHOIDev;

// Hands a profile's command lines to every target unit, one unit after the other, from a
// thread of its own; the lines of one unit go over together. Its targets, each with its
// lines, are copied in on the GUI thread when the run is made (in tree order), so the worker
// reads nothing of the window or the panel; it never touches a device either: the lines go
// through a CCommandHandOver, which the device's thread carries out. What it reports reaches
// the panel through its signals.
//
// Each line only enters the unit's send queue (which then sends the lines one at a time):
// "completed" means that all lines of the unit were queued.
class BatchSettingsThread : public QThread
{
    Q_OBJECT
public:
    // Result states of sig_onSettingResult.
    enum E_SettingState {
        E_SS_STARTED = 0,   // unit reached, handing over starts
        E_SS_PROGRESS = 1,  // part of the lines handed over: the running percentage (not sent:
                            // a unit's lines go over in one hand-over)
        E_SS_COMPLETED = 2, // every line handed over
        E_SS_OFFLINE = 3,   // unit offline (or gone): skipped
    };
    struct T_tagTarget
    {
        QPointer<CHOIDev> pDev;
        QString strIP;
        QString strName;
        bool bOnline = false;     // when the run was made
        QStringList listCommands; // what this unit gets, in order
    };
    // Taken on the GUI thread.
    static T_tagTarget TargetOf(CHOIDev *pDev, const QStringList &listCommands);

    explicit BatchSettingsThread(const QList<T_tagTarget> &targets, QObject *parent = nullptr);
    ~BatchSettingsThread() override; // stops and waits

    int TargetCount() const { return m_targets.size(); }
    // The user's CANCEL: the run ends once the unit being served has its lines.
    void RequestCancel() { m_bCancelRequested = true; }
    bool IsCancelRequested() const { return m_bCancelRequested; }
    // Ends the run at once: a line not yet taken is never queued. Then wait().
    void Stop();

signals:
    void sig_onSettingResult(QString strIP, float fProgress, int nState);
    void sig_onMessage(QString strMsg);
    void sig_onComplete(int nComplete);
    // The lines of target nTarget (its position in the list given) went over: each line's
    // ticket, 0 for a line the unit's queue refused. Sent before that target's state 2, so
    // whoever follows the lines' outcomes (CHOIDev::OnCommandResult) knows which are its own.
    void sig_onLinesQueued(int nTarget, QList<quint64> tickets);

protected:
    void run() override;

private:
    enum class E_Outcome { Done, Skipped, Stopped };
    E_Outcome SendTo(int nTarget);

    const QList<T_tagTarget> m_targets;
    CCommandHandOver *m_pHandOver; // child, on the devices' thread
    std::atomic<bool> m_bCancelRequested{false};
    std::atomic<bool> m_bStopped{false};
    int m_nDone = 0;
};
