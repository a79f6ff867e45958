// The program's own key repeat: when it fires, what it repeats, and what ends it.
#include "shell/key_repeat.h"

#include <gtest/gtest.h>

namespace shell {
namespace {

SDL_KeyboardEvent key(Uint32 type, SDL_Keycode sym) {
  SDL_KeyboardEvent e{};
  e.type = type;
  e.keysym.sym = sym;
  return e;
}

TEST(KeyRepeat, FiresAfterTheDelayThenEveryInterval) {
  KeyRepeat r;
  note_key(r, key(SDL_KEYDOWN, SDLK_a), "a", 1000);
  // The rows share one KeyRepeat, so their order matters. The press at 1000 is due at 1500, then
  // every 30 ms: the poll at 1565 answers for 1560, and the next is due at 1590, not 1595.
  struct Case {
    uint32_t now;
    bool due;
  } cases[] = {{1000, false}, {1499, false}, {1500, true}, {1500, false}, {1529, false},
               {1530, true},  {1565, true},  {1589, false}, {1590, true}};
  for (const Case& c : cases) EXPECT_EQ(repeat_due(r, c.now), c.due) << c.now;
  EXPECT_EQ(r.key.keysym.sym, SDLK_a);
  EXPECT_EQ(r.key.repeat, 1);
  EXPECT_EQ(r.text, "a");
}

TEST(KeyRepeat, AStalledLoopRepeatsOnceNotInABurst) {
  KeyRepeat r;
  note_key(r, key(SDL_KEYDOWN, SDLK_UP), nullptr, 0);
  // After a long stall the missed repeats are dropped and the interval counts from now, so 3030 is
  // next.
  EXPECT_TRUE(repeat_due(r, 3000));
  EXPECT_FALSE(repeat_due(r, 3000));
  EXPECT_FALSE(repeat_due(r, 3029));
  EXPECT_TRUE(repeat_due(r, 3030));
  EXPECT_EQ(r.text, "");
}

TEST(KeyRepeat, OnlyTheHeldKeysReleaseEndsIt) {
  KeyRepeat r;
  note_key(r, key(SDL_KEYDOWN, SDLK_a), "a", 0);
  note_key(r, key(SDL_KEYUP, SDLK_b), nullptr, 10);
  // Releasing b at 10 left a held, so a still fires at 500.
  EXPECT_TRUE(repeat_due(r, 500));
  note_key(r, key(SDL_KEYUP, SDLK_a), nullptr, 510);
  EXPECT_FALSE(repeat_due(r, 5000));
}

TEST(KeyRepeat, ANewPressRestartsTheDelayForThatKey) {
  KeyRepeat r;
  note_key(r, key(SDL_KEYDOWN, SDLK_a), "a", 0);
  note_key(r, key(SDL_KEYDOWN, SDLK_b), "b", 400);
  // The press of a would be due at 500, but b's press at 400 moves that to 900.
  EXPECT_FALSE(repeat_due(r, 600));
  EXPECT_TRUE(repeat_due(r, 900));
  EXPECT_EQ(r.key.keysym.sym, SDLK_b);
  EXPECT_EQ(r.text, "b");
}

TEST(KeyRepeat, SurvivesTheClockWrappingRound) {
  KeyRepeat r;
  // The counter wraps 256 ms after this press, so the repeat falls due at 244. Comparing the raw
  // numbers would fire early, at 0xFFFFFFF0, only 240 ms in.
  note_key(r, key(SDL_KEYDOWN, SDLK_a), "a", 0xFFFFFF00u);
  EXPECT_FALSE(repeat_due(r, 0xFFFFFFF0u));
  EXPECT_FALSE(repeat_due(r, 0x00000010u));
  EXPECT_TRUE(repeat_due(r, 0xFFFFFF00u + 500));
}

TEST(KeyRepeat, NothingHeldNothingDue) {
  KeyRepeat r;
  EXPECT_FALSE(repeat_due(r, 0));
  EXPECT_FALSE(repeat_due(r, 100000));
}

}  // namespace
}  // namespace shell
