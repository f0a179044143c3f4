#pragma once

#include "core/comm/basecomm.h"
#include "core/common/shareddeadlinetimer.h"

#include <QObject>
#include <QTimer>

class CHOIDev;

// The connection and retry state of one device: one state value, the attempts made to reach
// the unit, and the retry timer that paces them. Every change of state goes through
// SetState, which logs it. The device owns one of these and hands it its connection
// operations and its channel's events (TryConnect, EnsureConnected, slotConnectToDev,
// slotOnDevConnect, ...); the device's signals are emitted from here, in the order the
// device has always emitted them.
//
// The policy follows how the unit was found: one found by the multicast search gets
// Timing::connectAttempts attempts, Timing::connectRetryMs apart, and then the owner hears
// E_CR_CONNECT_TIMEOUT once; a directly detected one is watched without end, the retry timer
// ticking on quietly while the unit is there and going on after a final failure.
//
// A final failure (the attempts ran out, going offline, a refused login) ends every line
// still queued with that failure: nothing reported failed is carried out later. A unit the
// search still sees after its attempts ran out stays GivenUp (not online) and is tried again
// by the online check, after a pause that doubles with each failed round (see SetOnline).
class CDevConnection : public QObject
{
    Q_OBJECT
public:
    enum class State {
        Offline,      // no link, and no attempt made since it was lost
        Connecting,   // an attempt was made and no link stands yet
        Online,       // the link stands, or the registry saw the unit answer its search
        GivenUp,      // the attempts ran out and the owner was told: the command port cannot be
                      // reached (the unit may still answer the search)
        Rejected,     // the unit failed verification: never tried again (final)
        LoginRefused, // the unit refused the login: tried again only for a new command
    };
    Q_ENUM(State)

    explicit CDevConnection(CHOIDev &dev);

    State GetState() const { return m_eState; }
    bool IsOnline() const { return m_eState == State::Online; }
    // Rounds of attempts that failed since the link last stood.
    int GetFailedRounds() const { return m_nFailedRounds; }
    static constexpr int kMaxReconnectPause = 12; // online checks between two rounds, at most
    bool IsVerified() const { return m_eState != State::Rejected; }
    int GetAttempts() const { return m_nAttempts; }
    int GetMaxAttempts() const { return m_nMaxAttempts; }
    bool IsRetryTimerActive() const { return m_retryTimer.isActive(); }

    // The device's operations and channel events of the same names.
    bool TryConnect();
    bool EnsureConnected();
    void ConnectToDev(bool bFromTimer);
    void OnSendQueueReturn(E_CommResult eResult);
    void OnLinkUp();
    void OnLinkDown();
    void OnVerdict(bool bSucceed, E_CommResult eResult);
    void OnLoginRefused();
    // Online: the unit answered the search. From GivenUp this is a reconnection (at most
    // one round of attempts per call, and only every 1, 2, 4, ... kMaxReconnectPause-th
    // call after rounds that failed); the state turns Online only once the link stands.
    // Offline: the link goes, and every line queued or in flight fails.
    void SetOnline(bool bOnline);
    void Disconnect();
    void RestartDirectConnect();

signals:
    void OnStateChanged(CDevConnection::State eFrom, CDevConnection::State eTo);

private:
    // The one place the state changes. Nothing leaves Rejected.
    void SetState(State eNext);
    // The attempts ran out: the retry stops, the queue goes, the owner hears of it once.
    void GiveUp();
    // Out of attempts: unless a link stands, the device is GivenUp and no longer online.
    void MarkGivenUp();
    // A final failure: every line still queued ends with eResult.
    void FailQueue(E_CommResult eResult);
    bool IsMulticast() const;
    bool IsDirect() const;
    void LogTimeOut();

    CHOIDev &m_dev;
    State m_eState = State::Offline;
    int m_nAttempts = 0; // since the last reset (multicast: each EnsureConnected)
    int m_nMaxAttempts;
    // Repeating; timeout() -> ConnectToDev(true). Shared with the thread's other
    // devices: a whole fleet connecting at once must not mean a timer each.
    CSharedDeadlineTimer m_retryTimer;
    // The registry calls RestartDirectConnect after every search; only the first call
    // starts the watch of a directly detected unit.
    bool m_bWatchNotStarted = true;
    int m_nFailedRounds = 0;   // rounds that ended GivenUp since the link last stood
    int m_nReconnectPause = 0; // online checks still to let pass before the next round
};
