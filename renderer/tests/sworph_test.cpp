// Transition records between two scenes that real scripts build through `kr`: which old and new
// vunits are matched, in which mode and in which order.
#include <gtest/gtest.h>


#include "cellstore/cellstore.h"
#include "cellstore/python/kr.h"
#include "renderer/renderer.h"
#include "renderer/scene.h"
#include "renderer/camera.h"
#include "renderer/sworph.h"
#include "renderer/tests/script_suite.h"
#include "renderer/transition.h"
#include "scripting/interpreter.h"

namespace renderer {
namespace {

using cellstore::Cell;

// Builds an old and a new scene from short Python scripts and checks the records that match_scenes
// makes from them, then the frame step that decides whether such records are played. The prelude
// gives the scripts their helpers; SetUp puts a fresh slice in the global s, which cell() reads
// when it is called. In the first fixture change() runs both scripts in turn and returns the
// records. The second builds on it and calls advance() with clock times of its own, so nothing
// depends on real time. Scenes, sworph and camera outlive a test, so the set-ups bring them back
// to a known start.
const char* const prelude = R"(
import kr
for d in ('d.2', 'd.size', 'd.color', 'd.translate', 'd.rotate', 'd.continuity', 'd.represents',
          'd.representstype', 'd.text', 'd.points'):
    kr.createdimkey(d)
def cell(value=''):
    return kr.createcell(s, value)
def unit(shape, represents=None, kind=None, continuity=None, x=0, text=None):
    c = cell(shape)
    if represents is not None:
        kr.brek(c, 'd.represents', represents)
    if kind is not None:
        kr.brek(c, 'd.representstype', kind)
    if continuity is not None:
        kr.brek(c, 'd.continuity', continuity)
    if text is not None:
        kr.brek(c, 'd.text', text)
    kr.brek(c, 'd.translate', str(x), '0', '0')
    return c
def scene(*cells):
    if len(cells) > 1:
        kr.brek(cells[0], 'd.2', *cells[1:])
    return cells[0]
)";

struct Record {
  Cell* from;  // the cell of the from unit, or null
  Cell* to;
  // 0 for a lone record, whether it morphs or only fades one vunit; 1 for the old and 2 for the
  // new half when the shape types differ.
  int mode;
};

class SworphRecords : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    suite_.start("renderer_sworph", prelude);
  }
  static void TearDownTestSuite() {
    suite_.stop();
  }
  void SetUp() override {
    // Numbered names keep each test's slice apart from the ones before.
    static int slice = 0;
    std::string line = "s = kr.createslice('', '', 'sworph" + std::to_string(++slice) + "')\n";
    ASSERT_EQ(PyRun_SimpleString(line.c_str()), 0);
    // Drops the scenes of the test before, so its vunits cannot be matched as old ones.
    destroy_scenes();
  }

  // Shows the scene the first script leaves in `root`, then builds the second one's and matches.
  std::vector<Record> change(const std::string& before, const std::string& after) {
    // EXPECT and not ASSERT, because ASSERT returns without a value and this method returns one.
    EXPECT_EQ(PyRun_SimpleString(before.c_str()), 0) << before;
    lookup_scene_dimensions();
    rebuild_scene(named("root"));
    // Makes the first scene the shown one, the old side of the match; the second is built but not
    // committed.
    commit(named("root"));
    EXPECT_EQ(PyRun_SimpleString(after.c_str()), 0) << after;
    rebuild_scene(named("root"));
    Scenes& s = scenes();
    match_scenes(s.shown, s.new_scene, s.transitions);
    std::vector<Record> records;
    for (const VUnit& r : s.transitions) {
      // Every record points into the two lists it came from.
      if (r.from_unit) {
        EXPECT_TRUE(r.from_unit >= s.shown.data() && r.from_unit < s.shown.data() + s.shown.size());
      }
      if (r.to_unit) {
        EXPECT_TRUE(r.to_unit >= s.new_scene.data() && r.to_unit < s.new_scene.data() + s.new_scene.size());
      }
      records.push_back({r.from_unit ? r.from_unit->cell.get() : nullptr, r.to_unit ? r.to_unit->cell.get() : nullptr,
                         r.transition_mode});
    }
    return records;
  }
  static Cell* named(const char* variable) { return ScriptSuite::named(variable); }
  static void expect_records(const std::vector<Record>& got, const std::vector<Record>& expected) {
    ASSERT_EQ(got.size(), expected.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
      SCOPED_TRACE(testing::Message() << "record " << i);
      EXPECT_EQ(got[i].from, expected[i].from);
      EXPECT_EQ(got[i].to, expected[i].to);
      EXPECT_EQ(got[i].mode, expected[i].mode);
    }
  }
  static inline ScriptSuite suite_;
};

TEST_F(SworphRecords, TheSameCellMovedMorphsAlongTheWay) {
  // The second script changes the cell in place, so the expected start of -20 can only come from
  // the vunit kept in the shown scene.
  auto records = change("r = cell('thing')\nroot = scene(unit('slab', r, 'item', x=-20))\nold = root\n",
                        "kr.setvalue(kr.next(root, 'd.translate'), '20')\n");
  expect_records(records, {{named("root"), named("root"), 0}});
  VUnit& v = scenes().transitions[0];
  interpolate(v, 0.5f);
  EXPECT_NEAR(v.world_position.x, 0, 1e-4);
  // Going back from 0.5 to 0.25 gives -20 + 0.25 * 40 = -10: each call starts from the two ends
  // and not from the last result.
  interpolate(v, 0.25f);
  EXPECT_NEAR(v.world_position.x, -10, 1e-4);
  // A new record takes the to unit's cells and represents type.
  EXPECT_EQ(v.cell.get(), named("root"));
  EXPECT_EQ(v.represents_head.get(), named("r"));
  EXPECT_EQ(v.represents_type, "item");
}

TEST_F(SworphRecords, ADifferentShapeFadesOutAndInAlongTheSamePath) {
  auto records = change(R"(
r = cell('thing')
a = unit('slab', r, 'item')
q = cell('other')
b = unit('slab', q, 'item')
root = scene(a, b)
)",
                        R"(
a2 = unit('tetroid', kr.createclone(r), 'item', text='hello', x=10)
b2 = unit('polygon', kr.createclone(q), 'item')
root = scene(a2, b2)
)");
  // Each pair gives its two records side by side, out before in, and the pairs keep the old
  // scene's order.
  expect_records(records, {{named("a"), named("a2"), 1},
                           {named("a"), named("a2"), 2},
                           {named("b"), named("b2"), 1},
                           {named("b"), named("b2"), 2}});
  VUnit& out = scenes().transitions[0];
  VUnit& in = scenes().transitions[1];
  interpolate(out, 0.5f);
  interpolate(in, 0.5f);
  EXPECT_EQ(out.shape_type, shape_slab);
  EXPECT_EQ(in.shape_type, shape_tetroid);
  EXPECT_EQ(in.text, "hello");
  EXPECT_NEAR(out.world_position.x, 5, 1e-4);
  EXPECT_NEAR(in.world_position.x, 5, 1e-4);
}

TEST_F(SworphRecords, TheSameShapeNameWithADeformationIsOneMorph) {
  // A spheroid is a slab bent round: no change of shape type, so the box bends into the ball.
  auto records = change("r = cell('x')\nroot = scene(unit('slab', r, 't'))\n",
                        "root = scene(unit('spheroid', kr.createclone(r), 't'))\n");
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].mode, 0);
  VUnit& v = scenes().transitions[0];
  interpolate(v, 0.5f);
  EXPECT_EQ(v.deformation, 0);
  EXPECT_EQ(v.target_deformation, 1);
  EXPECT_EQ(v.morph_fraction, 0.5f);
}

TEST_F(SworphRecords, UnmatchedOldVunitsFadeOutNewOnesFadeInTextLast) {
  auto records = change(R"(
k = cell('kept'); g = cell('gone')
kept = unit('slab', k, 'item'); gone = unit('slab', g, 'item')
root = scene(kept, gone)
)",
                        R"(
t = cell('text'); n = cell('new')
kept2 = unit('slab', kr.createclone(k), 'item')
text = unit('tetroid', t, 'item', text='words')
new = unit('slab', n, 'item')
invisible = unit('', cell('none'), 'item')
root = scene(kept2, text, new, invisible)
)");
  // Old vunits come first, in their own order. Of the new ones the text goes behind the slab
  // although the scene lists it before, and the vunit with an empty shape gets no record.
  expect_records(records, {{named("kept"), named("kept2"), 0},
                           {named("gone"), nullptr, 0},
                           {nullptr, named("new"), 0},
                           {nullptr, named("text"), 0}});
  VUnit& fading = scenes().transitions[1];
  interpolate(fading, 0.25f);
  // A quarter of the way, an alpha of 1 has fallen to 0.75 here and risen to 0.25 in the record
  // below.
  EXPECT_FLOAT_EQ(fading.color.w, 0.75f);
  VUnit& appearing = scenes().transitions[2];
  interpolate(appearing, 0.25f);
  EXPECT_FLOAT_EQ(appearing.color.w, 0.25f);
}

TEST_F(SworphRecords, OnlyTheLastOfEqualKeysGetsARecord) {
  // No represents cells anywhere: all three share one key, and the old scene has no such vunit.
  auto records = change("r = cell('x')\nfirst = unit('slab', r, 'item')\nroot = scene(first)\n",
                        "one = unit('slab'); two = unit('slab'); three = unit('slab')\nroot = scene(one, two, three)\n");
  // The vunit first has a head and a type of its own, so it fades out; one and two get no record
  // at all.
  expect_records(records, {{named("first"), nullptr, 0}, {nullptr, named("three"), 0}});
}

TEST_F(SworphRecords, EqualKeysMatchTheFirstOldVunitToTheLastNewOne) {
  auto records = change("a = unit('slab'); b = unit('slab')\nroot = scene(a, b)\n",
                        "c = unit('slab'); d = unit('slab')\nroot = scene(c, d)\n");
  // c shares the key but is passed over, and b finds no partner left, so it fades out.
  expect_records(records, {{named("a"), named("d"), 0}, {named("b"), nullptr, 0}});
}

TEST_F(SworphRecords, ContinuityIsMatchedBeforeTheOwnKey) {
  auto records = change(R"(
p = cell('page'); c = cell('chapter')
old = unit('slab', p, 'page', continuity=c)
other = unit('slab', cell('o'), 'page', continuity=cell('nothing new stands for this'))
root = scene(old, other)
)",
                        R"(
# what stood for the page now stands for the chapter, with an empty type
follower = unit('slab', c, '')
same_page = unit('slab', kr.createclone(p), 'page')
root = scene(follower, same_page)
)");
  // old goes to follower through its continuity, so same_page has no partner and fades in;
  // other's continuity finds nothing and its own key nothing either.
  expect_records(records, {{named("old"), named("follower"), 0},
                           {named("other"), nullptr, 0},
                           {nullptr, named("same_page"), 0}});
}

TEST_F(SworphRecords, AContinuityWithoutPartnerFallsBackToTheOwnKey) {
  // No vunit of the new scene represents the continuity cell, but new has a clone of p and the
  // same type 'page'.
  auto records = change("p = cell('page')\nold = unit('slab', p, 'page', continuity=cell('c'))\nroot = scene(old)\n",
                        "new = unit('slab', kr.createclone(p), 'page')\nroot = scene(new)\n");
  expect_records(records, {{named("old"), named("new"), 0}});
}

TEST_F(SworphRecords, TypesAndHeadsBothMakeTheKey) {
  auto records = change(R"(
r = cell('r')
a = unit('slab', r, 'alpha')
b = unit('slab', kr.createclone(r), 'beta')
root = scene(a, b)
)",
                        R"(
# a clone of r has r as its head: the same key as r itself (a cell has one place along a
# dimension, so every further vunit that stands for r names a clone)
b2 = unit('slab', kr.createclone(r), 'beta')
a2 = unit('slab', kr.createclone(r), 'alpha')
c2 = unit('slab', kr.createclone(r), 'Alpha')
root = scene(b2, a2, c2)
)");
  // The records follow the old scene, a before b, though the new one lists b2 first. Types are
  // compared with their case, so 'Alpha' finds nothing and c2 fades in.
  expect_records(records, {{named("a"), named("a2"), 0}, {named("b"), named("b2"), 0}, {nullptr, named("c2"), 0}});
}

TEST_F(SworphRecords, UndrawnVunitsTakePartInNoRecord) {
  auto records = change("root = scene(unit('', cell('r'), 'x'), unit('slab', cell('s'), 'x'))\n",
                        "root = scene(unit('', cell('r2'), 'x'))\n");
  // The one record is the old slab fading out; the undrawn vunits on both sides leave none.
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].to, nullptr);
}

// The frame's choice between a sworph and taking the new scene at once, with the clock handed in.
class SworphAdvance : public SworphRecords {
 protected:
  void SetUp() override {
    // The base set-up must come first, since the script below makes its cells in the new slice.
    SworphRecords::SetUp();
    ASSERT_EQ(PyRun_SimpleString("r = cell('thing')\nroot = scene(unit('slab', r, 'item', x=0))\n"), 0);
    lookup_scene_dimensions();
    camera() = Camera{};
    sworph().last_rebuild = 0;
    set_duration(500);
    advance(0, true, named("root"), 10);  // the first scene, at once: 10 ms after the start
    ASSERT_FALSE(sworph_running());
    ASSERT_EQ(scenes().shown.size(), 1u);
  }
  // The duration outlives the test, and some tests set it to 0 or infinity.
  void TearDown() override { set_duration(500); }
  // Moves the slab and asks for the new scene at clock time `now`.
  bool move_to(float x, std::uint32_t now, int frame_ms = 0) {
    std::string line = "kr.setvalue(kr.next(root, 'd.translate'), '" + std::to_string(x) + "')\n";
    EXPECT_EQ(PyRun_SimpleString(line.c_str()), 0);
    return advance(frame_ms, true, named("root"), now);
  }
  // NAN fails the comparisons, so an empty shown scene cannot pass for a position.
  float shown_x() const { return scenes().shown.empty() ? NAN : scenes().shown[0].world_position.x; }
};

TEST_F(SworphAdvance, TAdvancesByFrameTimeOverTheDurationAndCommitsAtTheEnd) {
  // The last rebuild was at 10 ms, so 990 ms have passed, more than the duration of 500, and the
  // change is played as a sworph.
  EXPECT_TRUE(move_to(100, 1000));
  ASSERT_TRUE(sworph_running());
  EXPECT_EQ(sworph().t, 0);
  ASSERT_EQ(scenes().transitions.size(), 1u);
  EXPECT_FLOAT_EQ(scenes().transitions[0].world_position.x, 0);
  EXPECT_FALSE(advance(125, false, named("root"), 1125));
  // t grows by frame time over duration: 125 / 500 = 0.25, then 250 / 500 more makes 0.75 and the
  // last 125 ms reach 1. The position goes through ease(), t itself does not.
  EXPECT_FLOAT_EQ(sworph().t, 0.25f);
  EXPECT_NEAR(scenes().transitions[0].world_position.x, 100 * ease(0.25f), 1e-3);
  advance(250, false, named("root"), 1375);
  EXPECT_FLOAT_EQ(sworph().t, 0.75f);
  EXPECT_NEAR(scenes().transitions[0].world_position.x, 100 * ease(0.75f), 1e-3);
  EXPECT_FLOAT_EQ(shown_x(), 0);  // the old scene is shown until the commit
  advance(125, false, named("root"), 1500);
  EXPECT_FALSE(sworph_running());
  EXPECT_TRUE(scenes().transitions.empty());
  EXPECT_FLOAT_EQ(shown_x(), 100);
  EXPECT_EQ(sworph().shown_root.get(), named("root"));
}

TEST_F(SworphAdvance, TheFirstSceneShowsAtOnceHoweverLongStartUpTook) {
  // With the flag cleared the 60 seconds since last_rebuild do not count; judged by time alone
  // this rebuild would sworph.
  sworph().rebuilt = false;
  sworph().last_rebuild = 0;
  EXPECT_TRUE(move_to(100, 60000));  // a minute after the clock started
  EXPECT_FALSE(sworph_running());
  EXPECT_FLOAT_EQ(shown_x(), 100);
  move_to(200, 120000);  // the next one, later than the duration, sworphs
  EXPECT_TRUE(sworph_running());
}

TEST_F(SworphAdvance, DurationZeroCommitsEveryRebuildAtOnce) {
  set_duration(0);
  EXPECT_TRUE(move_to(100, 5000));
  EXPECT_FALSE(sworph_running());
  EXPECT_TRUE(scenes().transitions.empty());
  EXPECT_FLOAT_EQ(shown_x(), 100);
}

TEST_F(SworphAdvance, TwoRebuildsOneHundredMillisecondsApartTheSecondShowsAtOnce) {
  move_to(100, 1000);
  ASSERT_TRUE(sworph_running());
  advance(50, false, named("root"), 1050);
  move_to(200, 1100, 50);  // commits the running sworph, then the new scene at once
  EXPECT_FALSE(sworph_running());
  EXPECT_TRUE(scenes().transitions.empty());
  EXPECT_FLOAT_EQ(shown_x(), 200);
  // A whole duration later a rebuild sworphs again.
  move_to(300, 1600);
  // 1600 - 1100 is exactly 500, so a gap equal to the duration is enough.
  EXPECT_TRUE(sworph_running());
}

TEST_F(SworphAdvance, NegativeAndNanDurationsCountAsZero) {
  for (float bad : {-100.0f, -1e30f, NAN}) {
    set_duration(bad);
    EXPECT_EQ(sworph().duration, 0) << bad;
    // NAN is not equal to itself, so the slab then goes to 7. The clock stands at 100000 in every
    // round: neither a long gap nor none starts a sworph at duration 0.
    move_to(bad == bad ? bad : 7, 100000);
    EXPECT_FALSE(sworph_running()) << bad;
  }
  set_duration(INFINITY);  // as slow as can be: every rebuild comes sooner, and shows at once
  move_to(5, 200000);
  EXPECT_FALSE(sworph_running());
}

TEST_F(SworphAdvance, ADurationOfZeroSetDuringASworphEndsIt) {
  move_to(100, 1000);
  ASSERT_TRUE(sworph_running());
  set_duration(0);
  advance(16, false, named("root"), 1016);
  EXPECT_FALSE(sworph_running());
  EXPECT_FLOAT_EQ(shown_x(), 100);
}

TEST_F(SworphAdvance, ACameraVunitStartsAFlightThatLandsAtTheCommit) {
  ASSERT_EQ(PyRun_SimpleString("eye = unit('camera', x=40)\nkr.brek(eye, 'd.rotate', '0', '30', '0')\n"
                               "kr.brek(root, 'd.2', eye)\n"),
            0);
  // The slab stays at 0; what matters is the rebuild, which finds the camera vunit.
  move_to(0, 1000);
  ASSERT_TRUE(camera().flight);
  EXPECT_FLOAT_EQ(camera().target_position.x, 40);
  // The vunit's turn of 30 degrees becomes -30 for the camera.
  EXPECT_NEAR(camera().target_angles.y, -30, 1e-4);
  advance(250, false, named("root"), 1250);
  EXPECT_NEAR(camera().position.x, 40 * ease(0.5f), 1e-3);
  // The camera starts at z = 50 and flies to 0, so z is 50 times what remains of the eased
  // fraction.
  EXPECT_NEAR(camera().position.z, 50 * (1 - ease(0.5f)), 1e-3);
  advance(250, false, named("root"), 1500);
  EXPECT_FALSE(camera().flight);
  EXPECT_FLOAT_EQ(camera().position.x, 40);
  EXPECT_NEAR(camera().angles.y, -30, 1e-4);
  // An immediate commit, 10 ms after the previous rebuild, has no flight.
  camera() = Camera{};
  // 1600 - 1590 is 10 ms, under the duration, so the scene is taken at once; the camera vunit is
  // still in it, yet the camera stays at its start.
  sworph().last_rebuild = 1590;
  move_to(1, 1600);
  EXPECT_FALSE(camera().flight);
  EXPECT_EQ(camera().position, (Vec3{0, 0, 50}));
}

}  // namespace
}  // namespace renderer
