/*
 * Checks the size arithmetic alone, with hand-written limits in place of a driver's. The table
 * sends each size through the steps in their order: shrink to the maximum, make square, round up
 * to powers of two. The second test covers the rounding by itself, with 0 and the top bit as its
 * ends.
 */
#include <gtest/gtest.h>

#include "renderer/texture.h"

namespace renderer {
namespace {

TEST(TextureSize, DriverRulesInOrder) {
  struct Case {
    int w, h;
    // Maximum side, rectangle, npot. With 1024 x 4096 and a maximum of 2048, shrinking gives 512 x
    // 2048 and squaring 2048 x 2048.
    TextureLimits limits;
    int expected_w, expected_h;
  };
  const Case cases[] = {
      {300, 200, {16384, true, true}, 300, 200},
      {300, 200, {16384, false, false}, 512, 512},  // squared to 300 x 300, then 512
      {300, 200, {16384, true, false}, 512, 256},
      {300, 200, {16384, false, true}, 300, 300},
      {4096, 1024, {2048, true, true}, 2048, 512},
      {4096, 1024, {2048, true, false}, 2048, 512},
      {1024, 4096, {2048, false, false}, 2048, 2048},
      {20000, 1, {16384, true, true}, 16384, 1},  // a sliver keeps one row
      {1, 1, {16384, false, false}, 1, 1},
      {3, 5, {16384, true, false}, 4, 8},
  };
  for (const Case& c : cases) {
    auto [w, h] = texture_size(c.w, c.h, c.limits);
    EXPECT_EQ(w, c.expected_w) << c.w << "x" << c.h;
    EXPECT_EQ(h, c.expected_h) << c.w << "x" << c.h;
  }
}

TEST(TextureSize, PowersOfTwoRoundUp) {
  EXPECT_EQ(round_up_power_of_two(0), 0u);
  EXPECT_EQ(round_up_power_of_two(1), 1u);
  EXPECT_EQ(round_up_power_of_two(2), 2u);
  EXPECT_EQ(round_up_power_of_two(3), 4u);
  EXPECT_EQ(round_up_power_of_two(300), 512u);
  EXPECT_EQ(round_up_power_of_two(1024), 1024u);
  EXPECT_EQ(round_up_power_of_two(1u << 31), 1u << 31);
}

}  // namespace
}  // namespace renderer
