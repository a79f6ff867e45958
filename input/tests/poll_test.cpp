// The poll runs every frame: after the first it allocates nothing, in this code or in SDL.
#include <SDL.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "input/input.h"

namespace {
// One count for both SDL's allocator and operator new; atomic, so that allocations on several
// threads add up.
std::atomic<long> allocations{0};

void* counted_malloc(size_t n) {
  ++allocations;
  return std::malloc(n);
}
void* counted_calloc(size_t count, size_t n) {
  ++allocations;
  return std::calloc(count, n);
}
void* counted_realloc(void* p, size_t n) {
  ++allocations;
  return std::realloc(p, n);
}
}  // namespace

// Replaces operator new for the whole test program, so growth of the tables' vectors is counted
// too. The deletes use std::free to match its malloc.
void* operator new(std::size_t n) {
  ++allocations;
  // malloc may return null for size 0, which is no failure, so one byte is asked for.
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace input {
namespace {

TEST(Poll, AllocatesNothingAfterTheFirst) {
  // Set before SDL_Init, so that SDL's blocks come from and return to the same allocator.
  ASSERT_EQ(SDL_SetMemoryFunctions(counted_malloc, counted_calloc, counted_realloc, std::free), 0);
  ASSERT_EQ(SDL_Init(SDL_INIT_JOYSTICK | SDL_INIT_EVENTS), 0) << SDL_GetError();
  const int joystick = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, 4, 8, 1);
  ASSERT_GE(joystick, 0) << SDL_GetError();
  build_key_names();
  build_devices();
  // This poll may allocate: it grows the key scratch to 323 entries, which later polls reuse.
  poll_devices();
  const long before = allocations;
  for (int i = 0; i < 100; ++i) poll_devices();
  EXPECT_EQ(allocations - before, 0);
  destroy_devices();
  clear_key_names();
  SDL_JoystickDetachVirtual(joystick);
  SDL_Quit();
}

}  // namespace
}  // namespace input
