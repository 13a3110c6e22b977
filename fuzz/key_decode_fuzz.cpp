// The terminal's bytes as keys: whatever a terminal (or a paste, or line noise) sends,
// the decoder gives the same keys however the bytes are split between reads, and
// after the escape delay nothing is left pending.
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "host/terminal/key_decode.h"

static void Check(bool ok) {
  if (!ok) std::abort();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  host::KeyDecoder whole, piecewise;
  std::vector<uint16_t> at_once, byte_by_byte;
  whole.Feed(bytes, &at_once);
  for (size_t i = 0; i < bytes.size(); i++) piecewise.Feed(bytes.substr(i, 1), &byte_by_byte);
  Check(at_once == byte_by_byte);
  Check(whole.Pending() == piecewise.Pending());
  whole.Timeout(&at_once);
  piecewise.Timeout(&byte_by_byte);
  Check(at_once == byte_by_byte);
  Check(!whole.Pending());
  for (uint16_t key : at_once) Check(key != 0);
  return 0;
}
