#pragma once
// What goes wrong with a unit. Every field off by default. Set at creation (UnitSetup::faults),
// at run time (UnitSim::setFaults / the single setters on UnitSim), in a fleet file ("faults")
// or through the control interface ("set <unit> fault.<key> <value>").

struct UnitFaults
{
    enum class Discovery {
        None,         // correct 872-byte reply
        BadMac,       // MAC slot holds text that is not a MAC
        Short,        // reply cut after the MAC slot (72 bytes)
        NoTerminator, // every slot filled to its end without a zero byte
        Silent        // no reply at all
    };

    bool refuseTelnet = false;      // nothing listens on the command port: connection refused
    bool silentOnConnect = false;   // accepts the connection, never sends or answers anything
    bool silentAfterLogin = false;  // negotiates and logs in, then never answers a command
    bool incorrectPassword = false; // login always ends with "incorrect password"
    int answerDelayMs = 0;          // every answer (and its notifications) sent this much later
    int dropAfterCommands = -1;     // the connection is closed after this many command lines (-1 off)
    int overlongLineBytes = 0;      // before each answer, this many bytes without CR LF (0 off)
    Discovery discovery = Discovery::None;
    int httpUploadStatus = 200;           // status answered to the firmware upload
    int httpInstallStatus = 200;          // status answered to the install request
    bool realNetwork = false;             // deliver every write in pieces of at most kPieceSize bytes
    bool refuseHttp = false;              // nothing listens on the web port: connection refused
    long long stallUploadAfterBytes = -1; // an upload body stops being read after this many bytes
                                          //   and is never answered (-1 off)
};
