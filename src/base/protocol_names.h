// The bus protocols by the ELM327's numbers (AT SP n, AT DPN 0-C), with the names AT DP
// gives them: one table for the simulated chip, which says them, and the report, which
// reads them.
#pragma once

constexpr int kProtocolNumbers = 13;  // 0 automatic, 1-9 the OBD-II buses, A-C J1939 and user CAN

struct ProtocolNaming {
  const char* name;        // as AT DP gives it; "AUTO" for 0
  const char* short_name;  // what a scenario may write besides the name and the number
};
extern const ProtocolNaming kProtocolNaming[kProtocolNumbers];
