#pragma once

// Every protocol interval of the program in one place. The product runs with these
// values; tests shorten them through Timing::instance() and nothing else.
struct Timing
{
    int responseTimeoutMs = 15000; // a unit's answer to the command in flight
    int connectRetryMs = 3000;     // pause between two connection attempts
    int connectAttempts = 3;       // attempts before E_CR_CONNECT_TIMEOUT
    int positionFoldMs = 1000;     // several position notifications folded into one
    int scheduleCheckMs = 1000;    // the schedule checks (one timer for every device)
    int scheduleRecordMs = 1000;   // schedules fired in this time are recorded together,
                                   //   before their commands go out
    int onlineCheckMs = 5000;      // the registry's online check
    int onlineFirstRunMs = 1000;   // first online check after construction
    int searchBurstMs = 1000;      // pause between two multicast request bursts
    int detectorStartMs = 1000;    // direct detection: delay before connecting
    int detectorResultMs = 5000;   // direct detection: time allowed for an answer
    int writeWaitMs = 30000;       // longest wait for bytes to leave the socket

    static Timing &instance();
    static void restoreDefaults();
};
