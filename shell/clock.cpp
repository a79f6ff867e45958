/*
 * Measures milliseconds since start_clock, or since static initialisation until that is called.
 */
#include "shell/clock.h"

#include <chrono>

namespace shell {
namespace {
std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
}

void start_clock() { start = std::chrono::steady_clock::now(); }

uint32_t ticks() {
  auto elapsed = std::chrono::steady_clock::now() - start;
  // The cast wraps to 0 after 2^32 ms, about 49.7 days.
  return static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
}

}  // namespace shell
