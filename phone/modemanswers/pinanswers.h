// What the SIM waits for and how many tries it has left.
//   AT+CPIN?  +CPIN: READY | SIM PIN | SIM PUK | SIM PIN2 | SIM PUK2 |
//             PH-SIM PIN | ... (TS 27.007 8.3; also written "+CPIN:READY")
//             or a refusal that says it: +CME ERROR: 10 (SIM not inserted),
//             14 (SIM busy), +CMS ERROR: 310, 314 (TS 27.007 9.2, 27.005 3.2.5)
//   tries     +CPINR: SIM PIN,3,3              TS 27.007 8.65, a line a code
//             +QPINC: "SC",3,10                Quectel: PIN, PUK
//             ^CPIN: SIM PIN,3,10,3,10,3       Huawei, see ReadPinTries
//             +CPINC: 3,3,10,10                Sierra: PIN, PIN2, PUK, PUK2
//             +XPINCNT: 3,3,10,10              Intel: PIN, PIN2, PUK, PUK2
// Plain C++, no Qt.
#pragma once

#include <string>
#include <vector>

enum class TPinState {
    Unknown,      // not an answer that says
    Ready,        // nothing to enter
    SimPin,       // SIM PIN
    SimPuk,       // SIM PUK: three wrong PINs
    SimPin2,      // SIM PIN2
    SimPuk2,      // SIM PUK2
    PhoneSimPin,  // PH-SIM PIN: the phone locked to a SIM
    Locked,       // another lock of TS 27.007 8.3 (PH-NET PIN, PH-FSIM PUK, ...): see lock
    NotInserted,  // no SIM
    Busy,         // SIM busy (still being read after power-on)
    Failed,       // SIM failure, SIM wrong
};

struct TPinAnswer {
    TPinState state = TPinState::Unknown;
    std::string lock;  // the code as the phone gave it: "SIM PIN", "PH-NET PIN"; empty for a refusal
};

// One line: the +CPIN: or ^CPIN: line of the answer, or its final when that
// is a refusal that names the SIM's state. Any other line: Unknown.
TPinAnswer ReadPinState(const std::string &line);

// "ready", "PIN", "PUK", "PIN2", "PUK2", "PH-SIM PIN", "not inserted",
// "busy", "failure", the lock's code for another lock, "unknown".
std::string PinStateName(const TPinAnswer &answer);

// The tries left, -1 where no line said.
struct TPinTries {
    int pin = -1, puk = -1, pin2 = -1, puk2 = -1;

    // Those of the code the state waits for (pin for SimPin, puk for
    // SimPuk, ...), -1 for other states or when unknown.
    int For(TPinState state) const;
};

// Every line of the answers that gives tries, in any of the forms above; a
// later line fills what an earlier one left unknown. Huawei's ^CPIN is
// <code>,[<times>],<puk_times>,<pin_times>,<puk2_times>,<pin2_times>: the
// PUK's before the PIN's, and <times> those of the code asked for (empty
// when READY), so "^CPIN: SIM PIN,3,10,3,10,3" is PIN 3, PUK 10, PIN2 3,
// PUK2 10. +QPINC "SC" is the SIM's PIN and PUK, "P2" PIN2 and PUK2. A
// count above 99 or not a number is left unknown.
TPinTries ReadPinTries(const std::vector<std::string> &lines);
