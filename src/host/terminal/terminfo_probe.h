// Whether the terminal description of a type exists, asked without newterm, which
// does not give back all it took when it fails. A file of its own: <term.h> defines
// the capability names (lines, columns, ...) as macros.
#pragma once

#include <string>

namespace host {

// `term`: a type name, or null for $TERM; `fd`: the terminal's output.
bool TerminalTypeKnown(const char* term, int fd);

// The terminal library counts rows and columns in a short: a terminal larger than that
// cannot be drawn on.
constexpr int kLargestTerminalSide = 32767;
bool TooLargeToDraw(int height, int width);
// The size of the terminal on `fd` ("80x40000") when it is too large to draw on; "" when
// it is not, or when it says no size.
std::string TerminalTooLarge(int fd);

}  // namespace host
