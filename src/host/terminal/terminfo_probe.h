// Whether the terminal description of a type exists, asked without newterm, which
// does not give back all it took when it fails. A file of its own: <term.h> defines
// the capability names (lines, columns, ...) as macros.
#pragma once

namespace host {

// `term`: a type name, or null for $TERM; `fd`: the terminal's output.
bool TerminalTypeKnown(const char* term, int fd);

}  // namespace host
