// Built twice: as the tests are (release checks keep the fallback branch) and with asserts on
// (a broken belief stops the program).
#include <gtest/gtest.h>

#include "base/base.h"

namespace {

int taken(bool condition) {
  if (NEVER(condition)) return 1;
  return 0;
}

TEST(Checks, HeldBeliefsPassTheirValueThrough) {
  int evaluated = 0;
  EXPECT_TRUE(ALWAYS(++evaluated == 1));
  EXPECT_FALSE(NEVER(++evaluated == 3));
  EXPECT_EQ(evaluated, 2);  // each condition runs once
  EXPECT_EQ(taken(false), 0);
}

#ifdef NDEBUG
TEST(Checks, ReleaseBuildsKeepTheFallback) {
  EXPECT_FALSE(ALWAYS(1 + 1 == 3));
  EXPECT_EQ(taken(true), 1);
}
#else
TEST(ChecksDeathTest, DebugBuildsStopOnABrokenBelief) {
  EXPECT_DEATH(taken(true), "believed never true.*condition");
  EXPECT_DEATH((void)ALWAYS(1 + 1 == 3), "believed always true");
}
#endif

}  // namespace
