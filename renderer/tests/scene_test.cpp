// The scene built from cells that real scripts make through `kr`, in the embedded interpreter.
#include "renderer/scene.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "cellstore/cellstore.h"
#include "cellstore/python/kr.h"
#include "renderer/renderer.h"
#include "renderer/sworph.h"
#include "renderer/tests/script_suite.h"
#include "scripting/interpreter.h"

namespace renderer {
namespace {

using cellstore::Cell;

// Run once for the whole suite. cell() reads the global s at call time, and SetUp binds s anew
// before each test, so the prelude can define cell() before any slice exists. d.texture is left
// out of the list on purpose of one test below: lookup_scene_dimensions has to supply it.
const char* const prelude = R"(
import kr
for d in ('d.2', 'd.mastershape', 'd.size', 'd.color', 'd.parentcenter', 'd.translate', 'd.rotate',
          'd.center', 'd.singlesided', 'd.continuity', 'd.represents', 'd.representstype', 'd.text',
          'd.fontcolor', 'd.fontsize', 'd.reverse', 'd.currentposition', 'd.flowposition',
          'd.relativeposition', 'd.points', 'd.relativesize', 'd.parentrotate'):
    kr.createdimkey(d)
def cell(value=''):
    return kr.createcell(s, value)
)";

// The tests share one interpreter and its __main__ namespace, while each gets a slice of its own.
// A variable set by an earlier test stays bound, so a script has to assign each name that its test
// later looks up with named() or unit().
class SceneFromScripts : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    suite_.start("renderer_scene", prelude);
  }
  static void TearDownTestSuite() {
    suite_.stop();
  }
  // Removing the log first lets a test compare the whole text with what its own build wrote; a log
  // that does not exist is no error here. The static counter gives the slices distinct names:
  // scene1, scene2 and so on.
  void SetUp() override {
    std::filesystem::remove(suite_.dir / "log.txt");
    static int slice = 0;
    std::string line = "s = kr.createslice('', '', 'scene" + std::to_string(++slice) + "')\n";
    ASSERT_EQ(PyRun_SimpleString(line.c_str()), 0);
  }

  // Runs the script, which leaves its root cell in `root`, and rebuilds the scene from it.
  VUnitList& build(const std::string& script) {
    // EXPECT, because ASSERT returns without a value and cannot stand in a function that returns a
    // reference. After a failing script the rebuild therefore still runs, with whatever root is
    // bound to. The list returned is the live new scene, which a later build or commit changes.
    EXPECT_EQ(PyRun_SimpleString(script.c_str()), 0) << script;
    lookup_scene_dimensions();
    rebuild_scene(named("root"));
    return scenes().new_scene;
  }
  // The cell a script variable holds.
  static Cell* named(const char* variable) { return ScriptSuite::named(variable); }
  // The vunit of a script variable's cell, or null.
  static VUnit* unit(const char* variable) {
    // The index gives a position in new_scene, negative for a cell without a vunit. The pointer
    // made from it leads into the list, so it must not be kept across another build or a commit.
    const int at = scenes().index.find(named(variable));
    return at < 0 ? nullptr : &scenes().new_scene[static_cast<std::size_t>(at)];
  }
  // The relative name works because the suite's start made its temporary directory current. When
  // there is no log file the stream yields nothing and the result is an empty string, so comparing
  // with "" covers both no file and an empty one.
  static std::string log() {
    std::ifstream in("log.txt");
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // The search resumes one character after each hit, so overlapping matches count too: "aa" occurs
  // twice in "aaa".
  static int count(const std::string& text, const std::string& what) {
    int n = 0;
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
  }
  static inline ScriptSuite suite_;
};

// The value "spheroid" sets two fields: the shape is the slab's and deformation 1 makes the
// difference. Where 0 could be a real value, -1 stands for none, as in parent, target_deformation
// and current_position. The root is no clone, so its source cell, cell and cell head are the same
// cell.
TEST_F(SceneFromScripts, LoneRootIsOneVunitWithDefaults) {
  auto& scene = build("root = cell('spheroid')\n");
  ASSERT_EQ(scene.size(), 1u);
  const VUnit& v = scene[0];
  EXPECT_EQ(v.parent, -1);
  EXPECT_EQ(v.index, 0);
  EXPECT_EQ(v.shape_type, shape_slab);
  EXPECT_EQ(v.deformation, 1);
  EXPECT_EQ(v.size, (Vec3{1, 1, 1}));
  EXPECT_EQ(v.extent, (Vec3{1, 1, 1}));
  EXPECT_EQ(v.color.x, 1);
  EXPECT_EQ(v.color.w, 1);
  EXPECT_EQ(v.cell.get(), named("root"));
  EXPECT_EQ(v.source_cell.get(), named("root"));
  EXPECT_EQ(v.cell_head.get(), named("root"));
  EXPECT_EQ(v.texture, no_texture);
  EXPECT_EQ(v.target_deformation, -1);
  EXPECT_EQ(v.current_position, -1);
}

// The script binds root to None instead of leaving it out, since __main__ may still hold the root
// of an earlier test.
TEST_F(SceneFromScripts, NoRootGivesAnEmptyScene) {
  auto& scene = build("root = None\n");
  EXPECT_TRUE(scene.empty());
}

TEST_F(SceneFromScripts, ShapeNamesAndTheirSlabs) {
  auto& scene = build(R"(
root = cell('slab')
names = ['tube', 'bigbend', 'ring', 'cuboid', 'spacer', 'tetroid', 'trianglestrip', 'polygon', 'line',
         'camera', 'Slab', 'text', '']
kr.brek(root, 'd.2', *[cell(n) for n in names])
)");
  // Pairs of shape type and deformation in scene order, the root's slab first and then the 13
  // names, which makes 14. Tube, bigbend and ring share the slab's type 4 and differ in
  // deformation. Names match by exact case: "Slab" gets type 0, just like "text" and the empty
  // value.
  const int expected[][2] = {{4, 0}, {4, 2}, {4, 5}, {4, 6},  {3, 0}, {5, 0}, {6, 0},
                             {7, 0}, {8, 0}, {9, 0}, {10, 0}, {0, 0}, {0, 0}, {0, 0}};
  ASSERT_EQ(scene.size(), 14u);
  for (std::size_t i = 0; i < scene.size(); ++i) {
    EXPECT_EQ(scene[i].shape_type, expected[i][0]) << i;
    EXPECT_EQ(scene[i].deformation, expected[i][1]) << i;
    EXPECT_EQ(scene[i].parent, -1);
  }
}

// Only the exact value "ignore" hides a cell; a capital letter or a trailing space makes it an
// ordinary one. The hidden cell stands first in the rank, so the walk has to go on past it to
// reach the other two. Its child has no other way into the scene.
TEST_F(SceneFromScripts, IgnoredCellsAndTheirChildrenAreLeftOut) {
  auto& scene = build(R"(
root = cell('slab')
hidden, upper, blank = cell('ignore'), cell('Ignore'), cell('ignore ')
kr.brek(root, 'd.2', hidden, upper, blank)
child = cell('slab')
kr.brek(hidden, 'd.flowposition', child)
)");
  ASSERT_EQ(scene.size(), 3u);
  EXPECT_EQ(unit("hidden"), nullptr);
  EXPECT_EQ(unit("child"), nullptr);
  EXPECT_NE(unit("upper"), nullptr);
  EXPECT_NE(unit("blank"), nullptr);
  EXPECT_EQ(log(), "");
}

// Here x is the second cell of root's flow list and also the head of second's. Root's list is
// taken first, so x becomes a flowing child of root, and the later arrival from second adds the
// warning but no vunit.
TEST_F(SceneFromScripts, ACellReachedTwiceWarnsOnceAndStaysWithTheFirst) {
  auto& scene = build(R"(
root = cell('slab')
second = cell('slab')
kr.brek(root, 'd.2', second)
first_flow = cell('slab')
x = cell('slab')
kr.brek(root, 'd.flowposition', first_flow)
kr.brek(first_flow, 'd.2', x)
kr.brek(second, 'd.flowposition', x)
)");
  ASSERT_EQ(scene.size(), 4u);
  EXPECT_EQ(count(log(), "WARNING Recursive scene list\n"), 1);
  EXPECT_EQ(log(), "WARNING Recursive scene list\n");
  ASSERT_NE(unit("x"), nullptr);
  EXPECT_EQ(unit("x")->parent, unit("root")->index);
  EXPECT_EQ(unit("x")->flowing, 1);
}

// Root leads to a by its flow, and a leads back to root by its relative position. Meeting root
// again must end the descent, with two vunits and one warning.
TEST_F(SceneFromScripts, CyclesEnd) {
  auto& scene = build(R"(
root = cell('slab')
a = cell('slab')
kr.brek(root, 'd.flowposition', a)
kr.brek(a, 'd.relativeposition', root)
)");
  EXPECT_EQ(scene.size(), 2u);
  EXPECT_EQ(count(log(), "WARNING Recursive scene list\n"), 1);
}

TEST_F(SceneFromScripts, MastersApplyInOrderAndTheCellsOwnValuesWin) {
  auto& scene = build(R"(
root = cell('not a shape')
m1, m2 = cell('spheroid'), cell('slab')
kr.brek(root, 'd.mastershape', m1, m2)
kr.brek(m1, 'd.size', '10', '20', '30')
kr.brek(m1, 'd.color', '1', '0', '0', '0.5')
kr.brek(m2, 'd.size', '5')
kr.brek(m2, 'd.color', '0', '1', '0')
kr.brek(root, 'd.color', '0', '0', '1')
)");
  // The size goes from (10, 20, 30) by m1 to (5, 20, 30), as m2 has a single size cell and
  // replaces x alone. The colour goes from (1, 0, 0, 0.5) to (0, 1, 0, 0.5) to (0, 0, 1, 0.5):
  // neither m2 nor the root has a fourth cell, so m1's alpha lasts. The root's own value names no
  // shape and leaves the masters' shape alone.
  ASSERT_EQ(scene.size(), 1u);
  const VUnit& v = scene[0];
  // m2 comes last among the masters, then the cell itself, each over what came before.
  EXPECT_EQ(v.size, (Vec3{5, 20, 30}));
  EXPECT_EQ(v.color.x, 0);
  EXPECT_EQ(v.color.y, 0);
  EXPECT_EQ(v.color.z, 1);
  EXPECT_EQ(v.color.w, 0.5f);
  EXPECT_EQ(v.shape_type, shape_slab);  // m2's "slab" after m1's "spheroid", deformation stays
  EXPECT_EQ(v.deformation, 1);
}

// Root's master is a clone with nothing attached to it, so the colour and the tube's deformation
// must come from head, and the size from head's own master, base. Root's own "slab" then sets the
// shape but leaves deformation at 2.
TEST_F(SceneFromScripts, MastersThroughCloneHeadsBringTheirOwnMasters) {
  auto& scene = build(R"(
root = cell('slab')
head, base = cell('tube'), cell()
kr.brek(base, 'd.size', '7', '8', '9')
kr.brek(head, 'd.mastershape', base)
kr.brek(head, 'd.color', '0.25')
master = kr.createclone(head)
kr.brek(root, 'd.mastershape', master)
)");
  ASSERT_EQ(scene.size(), 1u);
  EXPECT_EQ(scene[0].size, (Vec3{7, 8, 9}));
  EXPECT_EQ(scene[0].color.x, 0.25f);
  EXPECT_EQ(scene[0].deformation, 2);
  EXPECT_EQ(scene[0].shape_type, shape_slab);
}

// The masters run from root to m1 to m2 and back to root. The walk has to stop there, and root's
// own size 4 must still be applied after m1's 3.
TEST_F(SceneFromScripts, AMasterRingEnds) {
  auto& scene = build(R"(
root = cell('slab')
m1, m2 = cell(), cell()
kr.brek(root, 'd.mastershape', m1, m2)
kr.brek(m2, 'd.mastershape', root)
kr.brek(m1, 'd.size', '3')
kr.brek(root, 'd.size', '4')
)");
  ASSERT_EQ(scene.size(), 1u);
  EXPECT_EQ(scene[0].size.x, 4);
}

// A missing third cell leaves z as it was, which is the default 1 for root and the master's 9 for
// other.
TEST_F(SceneFromScripts, SizeWithTwoCellsKeepsTheDepth) {
  auto& scene = build(R"(
root = cell('slab')
kr.brek(root, 'd.size', '40', '30')
other = cell('slab')
kr.brek(root, 'd.2', other)
master = cell()
kr.brek(master, 'd.size', '1', '2', '9')
kr.brek(other, 'd.mastershape', master)
kr.brek(other, 'd.size', '40', '30')
)");
  ASSERT_EQ(scene.size(), 2u);
  EXPECT_EQ(scene[0].size, (Vec3{40, 30, 1}));
  EXPECT_EQ(scene[1].size, (Vec3{40, 30, 9}));
}

// Leading blanks are skipped and trailing letters dropped, so "12.5abc" gives 12.5 and " -3e1"
// gives -30. Text without a number gives 0 and still counts as a value: "abc" replaces the default
// size 1, and the empty cell the default alpha 1. "1e400" is too large and becomes infinity.
TEST_F(SceneFromScripts, NumbersReadLikeAtofThroughCloneHeads) {
  auto& scene = build(R"(
root = cell('slab')
target = cell('12.5abc')
sizes = kr.brek(root, 'd.size', kr.createclone(target), 'abc', ' -3e1')
kr.brek(root, 'd.color', 'nan', '1e400', '-inf', '')
)");
  ASSERT_EQ(scene.size(), 1u);
  EXPECT_EQ(scene[0].size, (Vec3{12.5f, 0, -30}));
  // NaN is unequal even to itself, so EXPECT_EQ could not check it.
  EXPECT_TRUE(std::isnan(scene[0].color.x));
  EXPECT_EQ(scene[0].color.y, INFINITY);
  EXPECT_EQ(scene[0].color.z, -INFINITY);
  EXPECT_EQ(scene[0].color.w, 0);
}

// The clone takes its number 100 from its head, but the next number is the clone's own neighbour,
// 2. Going on from the head would give (100, 200, 300). With no third cell, z keeps its default 1.
TEST_F(SceneFromScripts, NumberWalksGoOnFromTheNeighbourNotItsHead) {
  auto& scene = build(R"(
root = cell('slab')
head = cell('100')
kr.brek(head, 'd.size', '200', '300')
clone = kr.createclone(head)
kr.brek(root, 'd.size', clone, '2')
)");
  ASSERT_EQ(scene.size(), 1u);
  EXPECT_EQ(scene[0].size, (Vec3{100, 2, 1}));
}

TEST_F(SceneFromScripts, NeighbourCellsAndValues) {
  auto& scene = build(R"(
root = cell('tetroid')
thing = cell('thing')
alias = kr.createclone(thing)
kr.brek(root, 'd.represents', alias)
kr.brek(root, 'd.representstype', kr.createclone(cell('content')))
kr.brek(root, 'd.text', 'hello')
kr.brek(root, 'd.fontsize', '12', '14')
kr.brek(root, 'd.fontcolor', '0.5', '0.25')
kr.brek(root, 'd.singlesided', '1')
kr.brek(root, 'd.reverse', '2')
kr.brek(root, 'd.currentposition', '3')
kr.brek(root, 'd.continuity', thing)
)");
  // The cells attached along these dimensions are read as properties of the root and make no
  // vunits of their own.
  ASSERT_EQ(scene.size(), 1u);
  const VUnit& v = scene[0];
  EXPECT_EQ(v.represents.get(), named("alias"));  // the neighbour itself
  EXPECT_EQ(v.represents_head.get(), named("thing"));
  EXPECT_EQ(v.represents_type, "content");  // the value through the clone head
  EXPECT_EQ(v.text, "hello");
  EXPECT_EQ(v.font_size.x, 12);
  EXPECT_EQ(v.font_size.y, 14);
  EXPECT_EQ(v.font_color.x, 0.5f);
  EXPECT_EQ(v.font_color.y, 0.25f);
  EXPECT_EQ(v.font_color.w, 1);
  EXPECT_EQ(v.single_sided, 1);
  EXPECT_EQ(v.reverse, 2);
  EXPECT_EQ(v.current_position, 3);
  EXPECT_EQ(v.continuity.get(), named("thing"));
  EXPECT_EQ(v.continuity_head.get(), named("thing"));
}

// The flow list is a, reached by d.flowposition, and then b and c along d.2 from it. They are
// siblings under root, not children of a, and their indices follow the order of the list.
TEST_F(SceneFromScripts, FlowListsMakeFlowingChildren) {
  auto& scene = build(R"(
root = cell('slab')
a, b, c = cell('tetroid'), cell('spacer'), cell('tetroid')
kr.brek(root, 'd.flowposition', a)
kr.brek(a, 'd.2', b, c)
)");
  ASSERT_EQ(scene.size(), 4u);
  for (const char* name : {"a", "b", "c"}) {
    ASSERT_NE(unit(name), nullptr) << name;
    EXPECT_EQ(unit(name)->parent, 0);
    EXPECT_EQ(unit(name)->flowing, 1);
  }
  EXPECT_LT(unit("a")->index, unit("b")->index);
  EXPECT_LT(unit("b")->index, unit("c")->index);
}

// The cell r lies in the flow list of owner, so it cannot be placed alone. Owner becomes root's
// child in its stead, not flowing itself, and relative_cell remembers that r was the cell pointed
// at. The list, r included, then flows in owner as usual.
TEST_F(SceneFromScripts, RelativePositionInAFlowListMakesTheFlowOwnerTheChild) {
  auto& scene = build(R"(
root = cell('slab')
owner, first, r = cell('slab'), cell('tetroid'), cell('tetroid')
kr.brek(owner, 'd.flowposition', first)
kr.brek(first, 'd.2', r)
kr.brek(root, 'd.relativeposition', r)
)");
  ASSERT_EQ(scene.size(), 4u);
  ASSERT_NE(unit("owner"), nullptr);
  EXPECT_EQ(unit("owner")->parent, 0);
  EXPECT_EQ(unit("owner")->flowing, 0);
  EXPECT_EQ(unit("owner")->relative_cell, named("r"));
  EXPECT_EQ(unit("first")->parent, unit("owner")->index);
  EXPECT_EQ(unit("r")->parent, unit("owner")->index);
  EXPECT_EQ(unit("r")->flowing, 1);
}

// No cell owns this rank by a flow, so r's neighbours before and after it come along, from the
// start a onward. They are plain children of root in rank order, and relative_cell stays null
// because none of them stands in for another.
TEST_F(SceneFromScripts, RelativePositionWithoutOwnerTakesTheWholeRank) {
  auto& scene = build(R"(
root = cell('slab')
a, b, r, d = cell('slab'), cell('slab'), cell('slab'), cell('slab')
kr.brek(a, 'd.2', b, r, d)
kr.brek(root, 'd.relativeposition', r)
)");
  ASSERT_EQ(scene.size(), 5u);
  const char* order[] = {"a", "b", "r", "d"};
  for (int i = 0; i < 4; ++i) {
    ASSERT_NE(unit(order[i]), nullptr);
    EXPECT_EQ(unit(order[i])->index, i + 1);
    EXPECT_EQ(unit(order[i])->parent, 0);
    EXPECT_EQ(unit(order[i])->flowing, 0);
    EXPECT_EQ(unit(order[i])->relative_cell, nullptr);
  }
}

TEST_F(SceneFromScripts, RelativePositionOnARingEnds) {
  auto& scene = build(R"(
root = cell('slab')
a, b, r = cell('slab'), cell('slab'), cell('slab')
kr.brek(a, 'd.2', b, r)
kr.brek(r, 'd.2', a)
kr.brek(root, 'd.relativeposition', b)
)");
  // The walk back to the rank's first cell stops where the ring was closed (a); all three once.
  ASSERT_EQ(scene.size(), 4u);
  EXPECT_EQ(unit("a")->index, 1);
  EXPECT_EQ(unit("b")->index, 2);
  EXPECT_EQ(unit("r")->index, 3);
  // Coming round a ring within one rank ends the walk silently, unlike a cell reached a second
  // time from elsewhere in the scene.
  EXPECT_EQ(log(), "");
}

TEST_F(SceneFromScripts, ParentsComeBeforeChildren) {
  auto& scene = build(R"(
root = cell('slab')
top2 = cell('slab')
kr.brek(root, 'd.2', top2)
def flow(owner, n, depth):
    if depth == 0:
        return
    cells = [cell('slab') for i in range(n)]
    kr.brek(owner, 'd.flowposition', cells[0])
    if n > 1:
        kr.brek(cells[0], 'd.2', *cells[1:])
    for c in cells:
        flow(c, n, depth - 1)
flow(root, 2, 3)
flow(top2, 3, 2)
)");
  // The two top cells, then 2 + 4 + 8 cells flowing under root in three levels, then 3 + 9 under
  // top2 in two levels: 28 vunits.
  ASSERT_EQ(scene.size(), 2u + 2 + 4 + 8 + 3 + 9);
  EXPECT_EQ(scene[0].parent, -1);
  EXPECT_EQ(scene[1].parent, -1);
  // With each parent at a lower index than its children, one forward pass over the list meets a
  // parent before anything that depends on it.
  for (std::size_t i = 2; i < scene.size(); ++i) {
    EXPECT_GE(scene[i].parent, 0);
    EXPECT_LT(scene[i].parent, static_cast<int>(i));
    EXPECT_EQ(scene[i].index, static_cast<int>(i));
  }
}

TEST_F(SceneFromScripts, PointsFindTheirVunitsThroughCloneHeads) {
  // The vunits are root, p1, p2, p3 and ring, which follow one another along d.2; outside is not
  // in that rank and gets none. The last brek links q, the end of the polygon's points, back to
  // ring and so closes the loop.
  auto& scene = build(R"(
root = cell('line')
p1, p2, p3 = cell('slab'), cell('slab'), cell('slab')
kr.brek(root, 'd.2', p1, p2, p3)
outside = cell('slab')
kr.brek(root, 'd.points', p1, kr.createclone(p3), outside, p2)
ring = cell('polygon')
kr.brek(p3, 'd.2', ring)
q = kr.brek(ring, 'd.points', kr.createclone(p1), kr.createclone(p2))
kr.brek(q, 'd.points', ring)
)");
  ASSERT_EQ(scene.size(), 5u);
  const VUnit& line = scene[0];
  ASSERT_EQ(line.points.size(), 3u);  // the cell without a vunit is skipped
  // The points are addresses inside new_scene, and a clone of p3 leads to p3's own vunit. They
  // hold good only as long as the list does not move its records.
  EXPECT_EQ(line.points[0], unit("p1"));
  EXPECT_EQ(line.points[1], unit("p3"));
  EXPECT_EQ(line.points[2], unit("p2"));
  // A ring of points ends when it comes back to the start.
  ASSERT_EQ(unit("ring")->points.size(), 2u);
}

TEST_F(SceneFromScripts, AbsentDimensionsReadNothing) {
  // A scene dimension that was never created: its reads find nothing.
  auto& scene = build(R"(
root = cell('slab')
kr.brek(root, 'd.1', '5', '5', '5')
)");
  ASSERT_EQ(scene.size(), 1u);
  // The three fives hang on d.1 and not on d.size, so the default size stays.
  EXPECT_EQ(scene[0].size, (Vec3{1, 1, 1}));
}

// An earlier build may already have made the dimension, so the test asks only that it exists after
// a lookup, whichever test ran first. A second lookup has to find the same cell and not make
// another.
TEST_F(SceneFromScripts, TextureDimensionIsCreatedWhenMissing) {
  lookup_scene_dimensions();
  Cell* d = cellstore::find_dimension("d.texture");
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(cellstore::value_of(d), "d.texture");
  EXPECT_EQ(d->slice, cellstore::dimension_slice());
  lookup_scene_dimensions();
  EXPECT_EQ(cellstore::find_dimension("d.texture"), d);
}

TEST_F(SceneFromScripts, VunitsHoldTheirCells) {
  build("root = cell('slab')\n");
  Cell* root = named("root");
  const int held = root->refs;
  destroy_scenes();
  // The root is no clone, so the three references a vunit takes all fall on this one cell.
  EXPECT_EQ(root->refs, held - 3);  // source cell, cell and cell head
}

// Emptying new_scene matters because commit takes an empty one as nothing to show; were it left
// full, the next commit would hand over the same scene again.
TEST_F(SceneFromScripts, CommitShowsTheNewSceneAndEmptiesIt) {
  build("root = cell('slab')\nkr.brek(root, 'd.2', cell('slab'))\n");
  commit(nullptr);
  EXPECT_TRUE(scenes().new_scene.empty());
  EXPECT_EQ(scenes().shown.size(), 2u);
  build("root = cell('slab')\n");
  commit(nullptr);
  EXPECT_EQ(scenes().shown.size(), 1u);
  commit(nullptr);  // nothing new: the shown scene stays
  EXPECT_EQ(scenes().shown.size(), 1u);
}

// The frame's motion: every frame without a running sworph commits (the shown root follows the
// root handed in, the shown scene stays); only an update rebuilds, and one within the duration of
// the previous rebuild, or with no duration, is shown at once.
TEST_F(SceneFromScripts, AdvanceCommitsEachFrameAndRebuildsOnlyOnAnUpdate) {
  // Root builds two vunits and other builds one, so the size of the shown scene tells which root
  // it came from.
  build("root = cell('slab')\nkr.brek(root, 'd.2', cell('slab'))\nother = cell('slab')\n");
  commit(nullptr);
  Cell* root = named("root");
  Cell* other = named("other");
  // This state is shared and outlives the test, so the duration and the time of the last rebuild
  // are set here instead of relying on what ran before.
  Sworph& s = sworph();
  s.duration = 500;
  s.last_rebuild = 0;
  // Time 1000 is well past the duration, yet without an update nothing is rebuilt and last_rebuild
  // stays 0.
  EXPECT_FALSE(advance(16, false, root, 1000));
  EXPECT_EQ(s.shown_root.get(), root);
  EXPECT_EQ(scenes().shown.size(), 2u);
  EXPECT_EQ(s.last_rebuild, 0u);
  // 400 ms after the previous rebuild, within the duration: shown at once (later ones sworph).
  EXPECT_TRUE(advance(16, true, other, 400));
  EXPECT_EQ(s.last_rebuild, 400u);
  EXPECT_EQ(s.shown_root.get(), other);
  EXPECT_TRUE(scenes().new_scene.empty());
  EXPECT_EQ(scenes().shown.size(), 1u);
  Cell* roots[] = {root, other};
  // The comparison picks the root: 500 gives roots[0], root, and 0 gives roots[1], other. So each
  // pass changes what is shown. The first comes 100 ms after the rebuild at 400, within the
  // duration; the second has no duration at all. Both must finish at once, with t at 1.
  for (float duration : {500.0f, 0.0f}) {
    s.duration = duration;
    Cell* next = roots[duration == 0];
    EXPECT_TRUE(advance(16, true, next, 500));
    EXPECT_EQ(s.t, 1.0f);
    EXPECT_FALSE(sworph_running());
    EXPECT_EQ(s.shown_root.get(), next);
    EXPECT_EQ(scenes().shown.size(), next == root ? 2u : 1u);
  }
  // The loop leaves the shared duration at 0, so it is put back to the 500 this test began with.
  s.duration = 500;
}

}  // namespace
}  // namespace renderer
