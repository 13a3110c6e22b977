// Keys from the terminal as the BIOS keyboard would have stored them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace host {

// One key as ncurses names it: a KEY_ code when `function_key`, else a character.
// 0 for keys the PC keyboard has no code for.
uint16_t BiosKeyFromCurses(bool function_key, uint32_t code);

// The bytes a terminal sends for keys, as BIOS keys: UTF-8 characters; the escape
// sequences of the cursor block, Home, End and the function keys in the forms terminals
// use (CSI and SS3, normal and application mode, with or without modifiers); the
// application keypad as the keys it stands for with Num Lock off (Enter, the cursor
// block); Alt+key (Esc before the key) as the PC's Alt key, with no Esc. An Esc is
// only known as a key once nothing has followed it within the escape delay: Pending()
// says input ends inside a sequence, and Timeout() takes it as it stands.
class KeyDecoder {
 public:
  static constexpr int kEscapeDelayMs = 25;

  void Feed(std::string_view bytes, std::vector<uint16_t>* keys);
  bool Pending() const { return !pending_.empty(); }
  void Timeout(std::vector<uint16_t>* keys);
  // The start of a sequence typed before is forgotten with it.
  void Forget() { pending_.clear(); }

 private:
  void Decode(bool at_end, std::vector<uint16_t>* keys);
  std::string pending_;
};

}  // namespace host
