// How a section of the report came out, and why.
#pragma once

#include <cstdint>

#include "base/str255.h"

enum class Outcome : uint8_t {
  kNotAsked,      // not to be asked of this chip, or the car did not answer before
  kRead,          // read: what was asked is in the report
  kNotSupported,  // NO DATA, a negative answer, or support bits that say no: the car has no such service
  kFailed,        // no answer in time, an error word, an answer that could not be read
};

struct Section {
  Outcome outcome;
  Str255 message;  // kFailed: why; kRead: a remark, if any
};
