// The millisecond clock of the program, counted from the start of the window system. A monotonic
// clock read without a system call: scripts read it in their inner loops.
#pragma once

#include <cstdint>

namespace shell {

void start_clock();
uint32_t ticks();

}  // namespace shell
