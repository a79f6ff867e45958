// The pieces of a scene change that need no window: easing, angles, text morph and the
// interpolation of one transition record.
#include "renderer/transition.h"

#include <gtest/gtest.h>

#include <cmath>

#include "cellstore/cellstore.h"
#include "renderer/scene.h"

namespace renderer {
namespace {

void expect_near(Vec3 a, Vec3 b, float tolerance = 1e-5f) {
  EXPECT_NEAR(a.x, b.x, tolerance);
  EXPECT_NEAR(a.y, b.y, tolerance);
  EXPECT_NEAR(a.z, b.z, tolerance);
}

TEST(Ease, ClampsAndFollowsTheCosineWithItsOwnConstant) {
  EXPECT_EQ(ease(0), 0);
  EXPECT_EQ(ease(-3), 0);
  EXPECT_EQ(ease(1), 1);  // the formula would give 0.99999999785 at t = 1
  EXPECT_EQ(ease(7), 1);
  EXPECT_EQ(ease(NAN), 0);
  for (float t : {0.1f, 0.25f, 0.5f, 0.75f, 0.9f})
    EXPECT_EQ(ease(t), static_cast<float>((1 - std::cos(t * 3.1415)) * 0.5)) << t;
  // 3.1415 is short of pi: the middle lies a little below one half.
  EXPECT_LT(ease(0.5f), 0.5f);
  EXPECT_GT(ease(0.5f), 0.49997f);
  // A window a..b: the same curve stretched over it.
  EXPECT_EQ(ease(0.2f, 0.6f, 0.2f), 0);
  EXPECT_EQ(ease(0.2f, 0.6f, 0.6f), 1);
  EXPECT_FLOAT_EQ(ease(0.2f, 0.6f, 0.4f), ease(0.5f));
}

struct AngleCase {
  float from, to, s, expected;
};

TEST(ShortWay, AnglesTurnTheShorterWayRound) {
  const AngleCase cases[] = {
      {170, -170, 0.5f, 180},  {170, -170, 0.25f, 175}, {-170, 170, 0.5f, -180}, {-170, 170, 0.75f, -185},
      {10, 30, 0.5f, 20},      {0, 90, 1, 90},          {350, 10, 0.5f, 360},    {-90, 90, 0.5f, 0},
      {45, 45, 0.3f, 45},      {0, 720, 0.5f, 0},       {0, 190, 0.5f, -85},
  };
  for (const AngleCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.from << " -> " << c.to << " at " << c.s);
    EXPECT_NEAR(short_way(c.from, c.to, c.s), c.expected, 1e-4f);
  }
}

struct MorphCase {
  const char* from;
  const char* to;
  float s;
  const char* expected;
};

TEST(TextMorph, EraseTheOldMiddleFromItsEndThenTypeTheNewOne) {
  const MorphCase cases[] = {
      {"same text", "same text", 0.5f, "same text"},
      // six bytes in common, five differing at the end
      {"shared12345", "sharedABCDE", 0.0f, "shared12345"},
      {"shared12345", "sharedABCDE", 0.3f, "shared12"},
      {"shared12345", "sharedABCDE", 0.5f, "shared"},
      {"shared12345", "sharedABCDE", 0.8f, "sharedABC"},
      {"shared12345", "sharedABCDE", 1.0f, "sharedABCDE"},
      // both middles under five bytes: the new text at once
      {"cat", "dog", 0.1f, "dog"},
      {"abcXYZW", "abcQ", 0.01f, "abcQ"},
      // an end in common is kept on both sides
      {"one AAAAA end", "one BBBBBBB end", 0.25f, "one AA end"},
      {"one AAAAA end", "one BBBBBBB end", 0.5f, "one B end"},
      // the end in common is counted only while it leaves the beginning alone
      {"aaaa", "aaaaaaaaaa", 0.5f, "aaaaaaa"},
      {"", "hello world", 0.5f, "hello"},
      {"hello world", "", 0.5f, "hello "},
      // outside 0..1 the morph stops at its two ends
      {"shared12345", "sharedABCDE", 1.5f, "sharedABCDE"},
      {"shared12345", "sharedABCDE", -1.0f, "shared12345"},
      {"shared12345", "sharedABCDE", NAN, "shared12345"},
  };
  std::string out = "left over from before";
  for (const MorphCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.from << " -> " << c.to << " at " << c.s);
    EXPECT_EQ(text_morph(c.from, c.to, c.s), c.expected);
    text_morph(c.from, c.to, c.s, out);
    EXPECT_EQ(out, c.expected);
  }
}

TEST(TextMorph, BytesOfEveryValueAndNulMorphLikeAnyOther) {
  std::string a(300, '\0'), b(300, '\0');
  for (int i = 0; i < 300; ++i) a[static_cast<std::size_t>(i)] = static_cast<char>(i), b[static_cast<std::size_t>(i)] = static_cast<char>(255 - i % 256);
  for (float s = 0; s <= 1; s += 0.125f) {
    std::string m = text_morph(a, b, s);
    EXPECT_LE(m.size(), std::max(a.size(), b.size()));
  }
  EXPECT_EQ(text_morph(a, b, 0), a);
  EXPECT_EQ(text_morph(a, b, 1), b);
}

class Interpolate : public testing::Test {
 protected:
  void SetUp() override {
    cellstore::Slice* slice = cellstore::default_chain_slice("interpolate");
    cell_a = cellstore::create_cell(slice, -1, "a");
    cell_b = cellstore::create_cell(slice, -1, "b");
    from.shape_type = shape_slab;
    from.size = {1, 2, 3};
    from.extent = {10, 20, 30};
    from.color = {1, 0, 0, 1};
    from.font_color = {0, 0, 0, 0.5f};
    from.font_size = {1, 10};
    from.world_position = {0, 0, 0};
    from.world_angles = {170, 0, -90};
    from.deformation = 0;
    from.texture = 7;
    from.text = "shared12345";
    from.cell = cellstore::CellRef(cell_a);
    from.represents = cellstore::CellRef(cell_a);
    from.single_sided = 1;
    to = from;
    to.shape_type = shape_polygon;
    to.size = {3, 4, 5};
    to.extent = {30, 40, 50};
    to.color = {0, 0, 1, 0.5f};
    to.font_color = {1, 1, 1, 1};
    to.font_size = {3, 20};
    to.world_position = {100, -50, 10};
    to.world_angles = {-170, 90, 0};
    to.deformation = 1;
    to.texture = 9;
    to.text = "sharedABCDE";
    to.cell = cellstore::CellRef(cell_b);
  }
  VUnit record(int mode) {
    VUnit r;
    r.from_unit = &from;
    r.to_unit = &to;
    r.transition_mode = mode;
    r.cell = to.cell;
    return r;
  }
  cellstore::Cell* cell_a = nullptr;
  cellstore::Cell* cell_b = nullptr;
  VUnit from, to;
};

TEST_F(Interpolate, MorphBlendsEveryFieldAndTurnsAnglesTheShortWay) {
  VUnit r = record(0);
  interpolate(r, 0.25f);
  expect_near(r.size, {1.5f, 2.5f, 3.5f});
  expect_near(r.extent, {15, 25, 35});
  EXPECT_FLOAT_EQ(r.color.x, 0.75f);
  EXPECT_FLOAT_EQ(r.color.z, 0.25f);
  EXPECT_FLOAT_EQ(r.color.w, 0.875f);
  EXPECT_FLOAT_EQ(r.font_color.w, 0.625f);
  EXPECT_FLOAT_EQ(r.font_size.y, 12.5f);
  expect_near(r.world_position, {25, -12.5f, 2.5f});
  expect_near(r.world_angles, {175, 22.5f, -67.5f});
  EXPECT_EQ(r.shape_type, shape_slab);
  EXPECT_EQ(r.texture, 7u);
  EXPECT_EQ(r.deformation, 0);
  EXPECT_EQ(r.target_deformation, 1);
  EXPECT_FLOAT_EQ(r.morph_fraction, 0.25f);
  EXPECT_EQ(r.text, "shared123");
  EXPECT_EQ(r.cell.get(), cell_b);  // different cells: the record's own stays
  EXPECT_EQ(r.represents.get(), cell_a);  // the same represents cell is taken over
  EXPECT_EQ(r.single_sided, 0);  // not a blended field: the record's default
  const Mat4 expected = angles_to_matrix(r.world_angles, r.world_position);
  for (int i = 0; i < 16; ++i) EXPECT_FLOAT_EQ(r.matrix[i], expected[i]) << i;

  interpolate(r, 0.75f);
  EXPECT_EQ(r.shape_type, shape_polygon);
  EXPECT_EQ(r.texture, 9u);
  EXPECT_EQ(r.text, "sharedAB");
  expect_near(r.world_angles, {185, 67.5f, -22.5f});  // no wrapping of the result
}

TEST_F(Interpolate, ShapeChangeFadesTheOldShapeOutAndTheNewOneIn) {
  to.cell = cellstore::CellRef(cell_a);
  VUnit out = record(1), in = record(2);
  interpolate(out, 0.25f);
  interpolate(in, 0.25f);
  EXPECT_EQ(out.shape_type, shape_slab);
  EXPECT_EQ(out.text, "shared12345");
  EXPECT_FLOAT_EQ(out.color.w, 0.75f);
  EXPECT_FLOAT_EQ(out.font_color.w, 0.375f);
  EXPECT_EQ(in.shape_type, shape_polygon);
  EXPECT_EQ(in.text, "sharedABCDE");
  EXPECT_FLOAT_EQ(in.color.w, 0.125f);
  EXPECT_FLOAT_EQ(in.font_color.w, 0.25f);
  // Both halves move along the same path.
  expect_near(out.world_position, in.world_position);
  EXPECT_EQ(out.cell.get(), cell_a);
}

TEST_F(Interpolate, FadesCopyTheirUnitAndScaleItsAlphas) {
  VUnit in;
  in.to_unit = &to;
  in.single_sided = 0;
  interpolate(in, 0.4f);
  EXPECT_EQ(in.to_unit, &to);
  EXPECT_EQ(in.from_unit, nullptr);
  EXPECT_EQ(in.shape_type, to.shape_type);
  EXPECT_EQ(in.text, to.text);
  EXPECT_EQ(in.single_sided, 1);  // a copy of the unit, not only the blended fields
  EXPECT_FLOAT_EQ(in.color.w, 0.5f * 0.4f);
  EXPECT_FLOAT_EQ(in.font_color.w, 0.4f);
  EXPECT_FALSE(in.buffers[positions]);

  VUnit out;
  out.from_unit = &from;
  interpolate(out, 0.4f);
  EXPECT_EQ(out.from_unit, &from);
  EXPECT_EQ(out.to_unit, nullptr);
  EXPECT_FLOAT_EQ(out.color.w, 0.6f);
  EXPECT_FLOAT_EQ(out.font_color.w, 0.3f);
  // Frame after frame from the unit, not from the last frame's record.
  interpolate(out, 0.9f);
  EXPECT_NEAR(out.color.w, 0.1f, 1e-6f);
}

}  // namespace
}  // namespace renderer
