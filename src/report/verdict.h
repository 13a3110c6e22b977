// Whether the car is ready for an emissions test, as OBD-II inspections judge it: no
// lamp, no permanent code, and few enough monitors not complete for its model year.
#pragma once

#include "base/str255.h"
#include "report/read.h"

constexpr int kMaxReasons = 4;

struct VerdictFacts {
  bool status_read;      // every unit's lamp and monitors are known
  Str255 lamp_units;     // the units with the lamp on, "7E8 engine"
  Str255 permanent;      // the permanent codes as printed, "P0420 P0171"
  int not_complete;      // monitors not complete, every unit's
  Str255 monitor_names;  // their names, "Catalyst, Evaporative system"
  int model_year;        // 0: not known
};

struct Verdict {
  bool ready;
  int allowed;  // monitors that may be not complete
  bool year_known;
  int model_year;
  int not_complete;
  int reason_count;
  Str255 reasons[kMaxReasons];
};

Verdict Judge(const VerdictFacts& facts);
// The facts as the report read them.
VerdictFacts ReportFacts(int model_year);
// The same after the clear, from the status read again: the permanent codes stay.
VerdictFacts ReportFactsAfterClear(int model_year);
// "Ready for an emissions test: yes", or no and the reasons.
Str255 VerdictLine(const Verdict& verdict);
