// quivelan-elmsim: the simulated ELM32x chip and car on a pty or a TCP port, so that
// other OBD software can be tried against them. The chip runs on the real clock; bytes
// go both ways at the chip's line speed, as through a real serial adapter.
#pragma once

namespace host {

// All of the simulator's main(): its options, the chip or the replay, the line served
// until a stop signal; the exit code.
int RunElmSim(int argc, char** argv);

}  // namespace host
