/*
 * Holds the constant table of protocol names, looked up by protocol number.
 */
#include "base/protocol_names.h"

// A row's position is its number, so order matters: index 10 is A, SAE J1939. A dropped row would
// still compile, leaving null names at the end.
const ProtocolNaming kProtocolNaming[kProtocolNumbers] = {
    {"AUTO", "auto"},
    {"SAE J1850 PWM", "J1850 PWM"},
    {"SAE J1850 VPW", "J1850 VPW"},
    {"ISO 9141-2", "ISO 9141"},
    {"ISO 14230-4 (KWP 5BAUD)", "KWP 5BAUD"},
    {"ISO 14230-4 (KWP FAST)", "KWP FAST"},
    {"ISO 15765-4 (CAN 11/500)", "CAN 11/500"},
    {"ISO 15765-4 (CAN 29/500)", "CAN 29/500"},
    {"ISO 15765-4 (CAN 11/250)", "CAN 11/250"},
    {"ISO 15765-4 (CAN 29/250)", "CAN 29/250"},
    {"SAE J1939 (CAN 29/250)", "J1939"},
    {"USER1 CAN (11/125)", "USER1 CAN"},
    {"USER2 CAN (11/50)", "USER2 CAN"},
};
