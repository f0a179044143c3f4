#pragma once
// The awkward habits of real telnet services, per unit. Each off by default (the unit then
// behaves as tools/unitsim/README.md describes). Set at creation (UnitSetup::habits), at run
// time (UnitSim::setHabits and the single setters), in a fleet file ("habits") or through the
// control interface ("set <unit> habit.<key> <value>").

struct UnitHabits
{
    bool echo = false;              // echoes every line it receives (the user name, commands; not passwords)
    bool promptAfterAnswer = false; // the shell prompt "/ # " after the login banner and after each answer
    int negotiationPieceBytes = 0;  // the negotiation written in pieces of this many bytes (0: one write)
    int secondNegotiation = 0;      // 1..6: a second negotiation round of this variant (0 none)
    bool loginIncorrect = false;    // a failed login: "Login incorrect" and "login: " again (closes after 3)
    bool strictFraming = false;     // a command line must end with CR LF and carry no NUL byte
    bool quietRedirects = false;    // a command with its output redirected ("> /dev/null") prints nothing
};
