// What the TOML parser of this Debian release cannot be handed safely, found in the
// text before it reads it. A scenario file is the user's own text: where the parser
// would reach undefined behaviour, overflow its stack or assert, the file is refused
// with the line and the reason instead.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace devices {

// The line (from 1) where tables, keys, arrays and inline tables first nest more than
// `max` levels, each part of a dotted key or table header a level; 0 if they never do.
// It reads only as much TOML as that takes: strings and comments are skipped, the rest
// is left to the parser.
size_t TomlDeeperThan(std::string_view text, size_t max);

// The first line of `text` that the parser must not be handed, its reason in `reason`;
// 0 when it may read all of it. Nesting deeper than `max_nesting` is refused too.
size_t TomlUnsafeLine(std::string_view text, size_t max_nesting, std::string* reason);

}  // namespace devices
