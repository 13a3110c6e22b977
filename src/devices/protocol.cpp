/*
 * Translates between Protocol values and their names by using the enum's number as the index into
 * kProtocolNaming, so the table's order and the enum's numbers must change together.
 */
#include "devices/protocol.h"

#include <cctype>

#include "base/protocol_names.h"

namespace devices {

namespace {

bool SameWords(std::string_view one, std::string_view other) {
  if (one.size() != other.size()) return false;
  for (size_t i = 0; i < one.size(); i++) {
    if (std::toupper(static_cast<unsigned char>(one[i])) != std::toupper(static_cast<unsigned char>(other[i])))
      return false;
  }
  return true;
}

}  // namespace

const char* ProtocolName(Protocol p) {
  int i = static_cast<int>(p);
  return i < kProtocolCount ? kProtocolNaming[i].name : "?";
}

bool IsInitProtocol(Protocol p) {
  return p == Protocol::kIso9141 || p == Protocol::kKwp5Baud || p == Protocol::kKwpFast;
}

// Holds because the CAN protocols have the highest numbers, 6 to 9.
bool IsCanProtocol(Protocol p) { return static_cast<int>(p) >= static_cast<int>(Protocol::kCan11x500); }

bool ProtocolFromName(std::string_view name, bool allow_auto, Protocol* out) {
  // Entry 0 is the automatic protocol, so starting at 1 leaves it unmatched.
  for (int i = allow_auto ? 0 : 1; i < kProtocolCount; i++) {
    if (SameWords(name, kProtocolNaming[i].name) || SameWords(name, kProtocolNaming[i].short_name)) {
      *out = static_cast<Protocol>(i);
      return true;
    }
  }
  return false;
}

}  // namespace devices
