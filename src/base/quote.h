// Values from outside (environment, files, devices, scenario texts) as they are shown
// in an error line: no control byte reaches the terminal raw, and a huge value does
// not bury the reason.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Bytes of a value shown before it is cut with "...".
constexpr size_t kQuotedMax = 200;

// `value` between quotes: printable ASCII and well-formed UTF-8 (above the C1
// controls) as they are, a backslash and the quote behind a backslash, every other
// byte as \xNN; cut after kQuotedMax bytes, the quote closed and "..." after it.
std::string Quoted(std::string_view value, char quote = '\'');

// `value` as it is when it is short and has nothing that needs quoting (no blank, no
// quote, no backslash, no control byte); Quoted() otherwise.
std::string QuotedIfNeeded(std::string_view value);

// A text made elsewhere that already quotes what it echoes (a parser's message):
// control bytes and malformed UTF-8 as \xNN, cut after kQuotedMax bytes with "...".
std::string Escaped(std::string_view text);
