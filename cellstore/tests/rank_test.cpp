/*
 * Builds small structures of linked cells in a fresh world, changes them, and checks the order in
 * which walks read them and the rank and ring data on their nodes. A link puts a child under a
 * parent in one dimension; reading a rank goes depth first, through a cell's children before its
 * next sibling. The slice of a cell matters throughout: it decides where a child sorts, whether a
 * new link displaces an old child, and which log undo steps back through. Later tests cover
 * placing and detaching cells, clones, the rank list kept for each dimension, and the stamps that
 * walks leave on nodes.
 */
#include "cellstore/tests/helpers.h"

#include <gtest/gtest.h>

#include <limits>

namespace cellstore {
namespace {

using namespace cellstore::testing;
using Cells = std::vector<Cell*>;

// A rank is read from the given cell onward, so it starts with that cell and not with the head.
// Where nothing lies in the asked direction, last gives back the cell itself, while the neighbour
// lookups give null.
TEST(Ranks, LinkMakesAChainReadBothWays) {
  World w = world();
  Cell* a = w.cell("a");
  Cell* b = w.cell("b");
  hang(b, a, w.dim);
  EXPECT_EQ(next_cell(a, w.dim), b);
  EXPECT_EQ(previous_cell(b, w.dim), a);
  EXPECT_EQ(previous_cell(a, w.dim), nullptr);
  EXPECT_EQ(rank_of(a, w.dim), (Cells{a, b}));
  EXPECT_EQ(last(a, w.dim, Dir::pos), b);
  EXPECT_EQ(last(a, w.dim, Dir::neg), a);
  EXPECT_EQ(last(b, w.dim, Dir::neg), a);
  Cell* lone = w.cell();
  EXPECT_EQ(last(lone, w.dim, Dir::pos), lone);
  EXPECT_EQ(rank_of(lone, w.dim), (Cells{lone}));
  // A null dimension is a legal question with no neighbour as its answer.
  EXPECT_EQ(next_cell(lone, nullptr), nullptr);
}

// The first value names an existing cell, which already holds the highest id an int32_t can
// express; the other two ask for new cells. No higher id exists, so placing ends after the first
// value and returns it as the last cell placed. All three operations must do this in both
// directions.
TEST(Ranks, PlacingStopsWhereNoIdIsLeftForANewCell) {
  using Op = Cell* (*)(Cell*, Cell*, Dir, std::span<const RankValue>);
  for (Op op : {Op(&brek), Op(&insert), Op(&append)}) {
    for (Dir dir : {Dir::pos, Dir::neg}) {
      World w = world();
      Cell* a = w.cell("a");
      Cell* top = create_cell(w.main, std::numeric_limits<int32_t>::max(), "top");
      std::vector<RankValue> values{{top, ""}, {nullptr, "new"}, {nullptr, "newer"}};
      std::size_t cells = w.main->cells.size();
      Cell* last = op(a, w.dim, dir, values);
      // An unchanged count shows that no cell was created and then left unplaced.
      EXPECT_EQ(w.main->cells.size(), cells);
      EXPECT_EQ(last, top);
      EXPECT_EQ(step_cell(a, w.dim, dir), top);
      EXPECT_EQ(step_cell(top, w.dim, dir), nullptr);
    }
  }
}

// A parent has room for one child of its own slice. Linking b under a therefore pushes c out, and
// c takes its subtree along: a, c, d becomes the two ranks a, b and c, d.
TEST(Ranks, LinkingUnderAParentWithAChildOfTheSameSliceCutsThatChildLoose) {
  World w = world();
  Cell* a = w.cell("a");
  Cell* c = w.cell("c");
  Cell* d = w.cell("d");
  hang(c, a, w.dim);
  hang(d, c, w.dim);
  Cell* b = w.cell("b");
  hang(b, a, w.dim);
  EXPECT_EQ(rank_of(a, w.dim), (Cells{a, b}));
  EXPECT_EQ(rank_of(c, w.dim), (Cells{c, d}));
  RankNode* cn = position_of(c, w.dim);
  // The displaced child must head a rank of its own, and d below it must point to that new rank
  // too, or later lookups through d would reach the rank of a.
  EXPECT_EQ(cn->rank->head, cn);
  EXPECT_NE(cn->rank, position_of(a, w.dim)->rank);
  EXPECT_EQ(position_of(d, w.dim)->rank, cn->rank);
  EXPECT_EQ(last(c, w.dim, Dir::pos), d);
}

// The server decides first, then the account, then the slice: acc0 sits in slice z yet precedes
// s0, because its account sorts lower. The child of the parent's own slice goes last whatever its
// container.
TEST(Ranks, ChildrenOfOtherSlicesComeFirstInContainerOrderOwnSliceLast) {
  World w = world();
  Cell* p = w.cell("p");
  Cell* own = w.cell("own");
  Cell* s0 = w.cell("s0", w.slice("s0"));
  Cell* s2 = w.cell("s2", w.slice("s2"));
  Cell* acc0 = w.cell("acc0", create_slice(create_account(w.server, "0"), "z"));
  Cell* low_server = w.cell("aaa", create_slice(create_account(create_server(" low"), "a"), "s1"));
  Cell* high_server = w.cell("zzz", create_slice(create_account(create_server("zzz"), "a"), "s1"));
  // The linking order is deliberately mixed, so the expected order can only come from sorting.
  for (Cell* c : {s2, own, high_server, s0, low_server, acc0}) hang(c, p, w.dim);
  EXPECT_EQ(children_of(p, w.dim), (Cells{low_server, acc0, s0, s2, high_server, own}));
  EXPECT_EQ(rank_of(p, w.dim), (Cells{p, low_server, acc0, s0, s2, high_server, own}));
  EXPECT_EQ(last(p, w.dim, Dir::pos), own);
}

// The cell before c is its sibling b, not its parent a, because b has no children and reading
// passes straight from it to the next sibling.
TEST(Ranks, ABranchOfAnotherSliceIsReadBeforeTheOwnSliceChild) {
  World w = world();
  Cell* a = w.cell("a");
  Cell* c = w.cell("c");
  Cell* b = w.cell("b", w.slice("s2"));
  hang(c, a, w.dim);
  hang(b, a, w.dim);
  EXPECT_EQ(children_of(a, w.dim), (Cells{b, c}));
  EXPECT_EQ(next_cell(a, w.dim), b);
  EXPECT_EQ(next_cell(b, w.dim), c);
  EXPECT_EQ(previous_cell(c, w.dim), b);
  EXPECT_EQ(previous_cell(b, w.dim), a);
}

// The far end of a rank has to be right after each link and unlink: it moves from the foreign
// child to the own child, and back once that one is gone.
TEST(Ranks, TheTailFollowsAnOwnSliceChildLinkedAfterAForeignBranch) {
  World w = world();
  Cell* p = w.cell("p");
  Cell* foreign = w.cell("f", w.slice("s0"));
  hang(foreign, p, w.dim);
  EXPECT_EQ(last(p, w.dim, Dir::pos), foreign);
  Cell* own = w.cell("own");
  hang(own, p, w.dim);
  EXPECT_EQ(last(p, w.dim, Dir::pos), own);
  unlink(position_of(own, w.dim));
  EXPECT_EQ(last(p, w.dim, Dir::pos), foreign);
}

// The world is declared first because the cell initializers use it, and members are initialized in
// declaration order.
struct Ring {
  World w = world();
  Cell* a = w.cell("a");
  Cell* b = w.cell("b");
  Cell* c = w.cell("c");
  Ring() {
    hang(b, a, w.dim);
    hang(c, b, w.dim);
    hang(a, c, w.dim);  // the head under its own tail closes the ring
  }
};

// A non-null ring pointer marks a node as part of a ring; the one on c leads to a, the child that
// follows it. A ring has no real end, so the rank's tail equals its head.
TEST(Rings, ClosingMarksEveryNodeAndWalksListTheRingOnce) {
  Ring r;
  for (Cell* x : {r.a, r.b, r.c}) EXPECT_NE(position_of(x, r.w.dim)->ring, nullptr);
  EXPECT_EQ(position_of(r.c, r.w.dim)->ring, position_of(r.a, r.w.dim));
  RankNode* head = position_of(r.a, r.w.dim)->rank->head;
  EXPECT_EQ(head, position_of(r.a, r.w.dim));
  EXPECT_EQ(position_of(r.a, r.w.dim)->rank->tail, head);
  // Starting at b gives b, c, a: the walk stops before it would repeat its start. following_of
  // leaves the start out, and its last argument caps how many cells come back, with 0 giving none.
  EXPECT_EQ(rank_of(r.b, r.w.dim), (Cells{r.b, r.c, r.a}));
  EXPECT_EQ(following_of(r.a, r.w.dim, Dir::pos), (Cells{r.b, r.c}));
  EXPECT_EQ(following_of(r.a, r.w.dim, Dir::neg), (Cells{r.c, r.b}));
  EXPECT_EQ(following_of(r.a, r.w.dim, Dir::pos, 1), (Cells{r.b}));
  EXPECT_EQ(following_of(r.a, r.w.dim, Dir::pos, 0), (Cells{}));
  EXPECT_EQ(next_cell(r.c, r.w.dim), r.a);
  EXPECT_EQ(previous_cell(r.a, r.w.dim), r.c);
}

// Cutting a node from its parent makes that node the head and its former parent the tail. The
// nodes stay in the same Rank object, which a single undo then closes again.
TEST(Rings, UnlinkingAnyNodeOpensTheRingThereAndKeepsOneRank) {
  for (int which = 0; which < 3; ++which) {
    Ring r;
    Cell* cells[] = {r.a, r.b, r.c};
    Cell* cut = cells[which];
    Rank* rank = position_of(r.a, r.w.dim)->rank;
    unlink(position_of(cut, r.w.dim));
    for (Cell* x : cells) {
      EXPECT_EQ(position_of(x, r.w.dim)->ring, nullptr);
      EXPECT_EQ(position_of(x, r.w.dim)->rank, rank);
    }
    EXPECT_EQ(rank->head, position_of(cut, r.w.dim));
    // The indexes wrap modulo 3. With which = 1 the cut is at b, giving b, c, a; with which = 2 it
    // is at c, giving c, a, b.
    EXPECT_EQ(rank_of(cut, r.w.dim), (Cells{cut, cells[(which + 1) % 3], cells[(which + 2) % 3]}));
    EXPECT_EQ(last(cut, r.w.dim, Dir::pos), cells[(which + 2) % 3]);
    // Undoing closes it again.
    undo(r.w.main);
    for (Cell* x : cells) EXPECT_NE(position_of(x, r.w.dim)->ring, nullptr);
    EXPECT_EQ(rank_of(r.a, r.w.dim).size(), 3u);
  }
}

// A ring a, b, c across two slices with a leaf y of a third slice under b: b's children are
// c (slice s0) and then y (s2). Walking from y enters the ring without passing y again.
TEST(Rings, WalksFromABranchIntoARingEnd) {
  World w = world();
  Cell* a = w.cell("a");
  Cell* b = w.cell("b");
  Cell* c = w.cell("c", w.slice("s0"));
  Cell* y = w.cell("y", w.slice("s2"));
  hang(b, a, w.dim);
  hang(c, b, w.dim);
  hang(a, c, w.dim);
  hang(y, b, w.dim);
  // The walks below depend on this order: c is the child that carries the ring on and y is a later
  // sibling hanging off it.
  ASSERT_EQ(children_of(b, w.dim), (Cells{c, y}));
  // Climbing from y meets the ring at b, above which every node is on the ring: no successor.
  EXPECT_EQ(next_cell(y, w.dim), nullptr);
  EXPECT_EQ(following_of(y, w.dim, Dir::pos), (Cells{}));
  // Negward the walk goes round the ring and stops at b, the first node it meets twice.
  EXPECT_EQ(following_of(y, w.dim, Dir::neg), (Cells{b, a, c}));
  EXPECT_EQ(following_of(y, w.dim, Dir::neg, 2), (Cells{b, a}));
  EXPECT_EQ(rank_of(a, w.dim), (Cells{a, b, y}));  // the ring child c is passed over, as read
}

// The cell is its own successor, yet a listing shows it once. One undo leaves it without a
// neighbour.
TEST(Rings, ALinkUnderItselfIsARingOfOne) {
  World w = world();
  Cell* a = w.cell("a");
  hang(a, a, w.dim);
  EXPECT_EQ(next_cell(a, w.dim), a);
  EXPECT_EQ(rank_of(a, w.dim), (Cells{a}));
  undo(w.main);
  EXPECT_EQ(next_cell(a, w.dim), nullptr);
}

// The open counterpart of Ring: a heads the rank, b is below it and c is the tail.
struct Chain {
  World w = world();
  Cell* a = w.cell("a");
  Cell* b = w.cell("b");
  Cell* c = w.cell("c");
  Chain() {
    hang(b, a, w.dim);
    hang(c, b, w.dim);
  }
};

TEST(Detach, MiddleJoinsItsNeighboursEndIsCutOffBothUndoneExactly) {
  struct Case {
    int cut;  // 0 a, 1 b, 2 c
    std::vector<int> rest;
  };
  // Each case gives the index of the removed cell, then the remaining ones in order. Cutting 1
  // joins a to c; cutting 0 leaves b as the new head.
  const Case cases[] = {{1, {0, 2}}, {2, {0, 1}}, {0, {1, 2}}};
  for (const Case& k : cases) {
    Chain ch;
    Cell* cells[] = {ch.a, ch.b, ch.c};
    // The log length before the removal is the mark to undo back to, so the test does not depend
    // on how many records one removal writes.
    std::size_t records = ch.w.main->log.size();
    remove(cells[k.cut], ch.w.dim);
    Cells rest;
    for (int i : k.rest) rest.push_back(cells[i]);
    EXPECT_EQ(rank_of(rest[0], ch.w.dim), rest);
    EXPECT_EQ(rank_of(cells[k.cut], ch.w.dim), (Cells{cells[k.cut]}));
    while (ch.w.main->log_position > records) undo(ch.w.main);
    EXPECT_EQ(rank_of(ch.a, ch.w.dim), (Cells{ch.a, ch.b, ch.c}));
    EXPECT_EQ(last(ch.a, ch.w.dim, Dir::pos), ch.c);
    EXPECT_EQ(last(ch.c, ch.w.dim, Dir::neg), ch.a);
  }
}

// Removing b hands only its own-slice child c to a; the foreign f stays below b. disconnect also
// drops that link, and reports whether there was anything to cut.
TEST(Detach, ChildrenOfOtherSlicesStayUnderTheDetachedCell) {
  Chain ch;
  Cell* f = ch.w.cell("f", ch.w.slice("s0"));
  hang(f, ch.b, ch.w.dim);
  remove(ch.b, ch.w.dim);
  EXPECT_EQ(rank_of(ch.a, ch.w.dim), (Cells{ch.a, ch.c}));
  EXPECT_EQ(rank_of(ch.b, ch.w.dim), (Cells{ch.b, f}));
  EXPECT_TRUE(disconnect(ch.b, ch.w.dim));
  EXPECT_EQ(rank_of(ch.b, ch.w.dim), (Cells{ch.b}));
  EXPECT_FALSE(disconnect(ch.w.cell(), ch.w.dim));
}

// The new cell takes b's place under p and b moves below it, so p keeps one child. Being from
// another slice must not split the rank.
TEST(InsertBefore, ACellOfAnotherSliceGoesBetweenTheCellAndItsParent) {
  World w = world();
  Cell* p = w.cell("p");
  Cell* b = w.cell("b");
  hang(b, p, w.dim);
  Cell* n = w.cell("n", w.slice("s2"));
  insert_before(at(n, w.dim), at(b, w.dim));
  EXPECT_EQ(children_of(p, w.dim), (Cells{n}));
  EXPECT_EQ(children_of(n, w.dim), (Cells{b}));
  EXPECT_EQ(rank_of(p, w.dim), (Cells{p, n, b}));
  EXPECT_EQ(position_of(n, w.dim)->rank, position_of(p, w.dim)->rank);
}

TEST(InsertBefore, SameSliceUsesOneInsertRecordAndARootGetsAParent) {
  World w = world();
  Cell* p = w.cell("p");
  Cell* b = w.cell("b");
  hang(b, p, w.dim);
  Cell* n = w.cell("n");
  // The count taken here proves that the insertion adds exactly one record, so the last record in
  // the log is the one it wrote.
  std::size_t records = w.main->log.size();
  insert_before(at(n, w.dim), at(b, w.dim));
  ASSERT_EQ(w.main->log.size(), records + 1);
  EXPECT_EQ(w.main->log.back().kind, RecordKind::insert);
  EXPECT_EQ(rank_of(p, w.dim), (Cells{p, n, b}));
  // p has no parent to go between, so r simply becomes its parent and the new head.
  Cell* r = w.cell("r");
  insert_before(at(r, w.dim), at(p, w.dim));
  EXPECT_EQ(rank_of(r, w.dim), (Cells{r, p, n, b}));
}

TEST(Insert, ClosingARingThroughAnInsertMarksItAndUndoOpensIt) {
  Chain ch;  // a, b, c
  // x heads a rank whose foreign branch leads to b: placing x between b and c closes a ring.
  World& w = ch.w;
  Cell* x = w.cell("x");
  Cell* f = w.cell("f", w.slice("s0"));
  hang(f, x, w.dim);
  hang(ch.a, f, w.dim);  // x, f, a, b, c
  ASSERT_EQ(rank_of(x, w.dim), (Cells{x, f, ch.a, ch.b, ch.c}));
  // Since f still hangs under x, putting x under b closes x, f, a, b into a ring. c moves below x
  // and stays outside it, which is why its ring pointer must be null.
  insert_before(at(x, w.dim), at(ch.c, w.dim));  // x between b and c: x is above b already
  for (Cell* k : {x, f, ch.a, ch.b}) EXPECT_NE(position_of(k, w.dim)->ring, nullptr);
  EXPECT_EQ(position_of(ch.c, w.dim)->ring, nullptr);
  // x's first child f is its ring successor and has a sibling, c, which the walk takes.
  EXPECT_EQ(rank_of(x, w.dim), (Cells{x, ch.c}));
  // Placing x was a single insert record, so one undo restores the whole former chain and clears
  // the ring marks.
  undo(w.main);
  EXPECT_EQ(rank_of(x, w.dim), (Cells{x, f, ch.a, ch.b, ch.c}));
  for (Cell* k : {x, f, ch.a, ch.b, ch.c}) EXPECT_EQ(position_of(k, w.dim)->ring, nullptr);
}

// From a, b, c with values x and y, brek gives a, x, y and leaves b, c as a separate rank, while
// insert gives a, x, y, b, c. Both return the last cell placed.
TEST(RankOperations, BrekCutsTheContinuationInsertKeepsIt) {
  {
    Chain ch;
    RankValue v[] = {{nullptr, "x"}, {nullptr, "y"}};
    Cell* last_placed = brek(ch.a, ch.w.dim, Dir::pos, v);
    Cells r = rank_of(ch.a, ch.w.dim);
    ASSERT_EQ(r.size(), 3u);
    EXPECT_EQ(r[1]->value, "x");
    EXPECT_EQ(r[2]->value, "y");
    EXPECT_EQ(last_placed, r[2]);
    EXPECT_EQ(rank_of(ch.b, ch.w.dim), (Cells{ch.b, ch.c}));
    // Without values brek only cuts: x and y fall away, and the starting cell is returned because
    // nothing was placed.
    EXPECT_EQ(brek(ch.a, ch.w.dim, Dir::pos, {}), ch.a);
    EXPECT_EQ(rank_of(ch.a, ch.w.dim), (Cells{ch.a}));
  }
  {
    Chain ch;
    RankValue v[] = {{nullptr, "x"}, {nullptr, "y"}};
    Cell* last_placed = insert(ch.a, ch.w.dim, Dir::pos, v);
    Cells r = rank_of(ch.a, ch.w.dim);
    ASSERT_EQ(r.size(), 5u);
    EXPECT_EQ(r[1]->value, "x");
    EXPECT_EQ(r[2]->value, "y");
    EXPECT_EQ(last_placed, r[2]);
    EXPECT_EQ(r[3], ch.b);
    EXPECT_EQ(r[4], ch.c);
  }
}

// Values are laid outward from the starting cell, so in the negative direction they read in
// reverse: inserting x, y before b gives a, y, x, b, c.
TEST(RankOperations, NegwardFormsPlaceBeforeTheCell) {
  {
    Chain ch;
    RankValue v[] = {{nullptr, "x"}, {nullptr, "y"}};
    insert(ch.b, ch.w.dim, Dir::neg, v);
    Cells r = rank_of(ch.a, ch.w.dim);
    ASSERT_EQ(r.size(), 5u);
    EXPECT_EQ(r[1]->value, "y");  // the last value furthest from b
    EXPECT_EQ(r[2]->value, "x");
    EXPECT_EQ(r[3], ch.b);
  }
  {
    Chain ch;
    RankValue v[] = {{nullptr, "x"}};
    brek(ch.b, ch.w.dim, Dir::neg, v);
    // Ranks are listed forward only, so the walk first goes to the negative end to include the
    // cell placed before b.
    Cells r = rank_of(last(ch.b, ch.w.dim, Dir::neg), ch.w.dim);
    ASSERT_EQ(r.size(), 3u);
    EXPECT_EQ(r[0]->value, "x");
    EXPECT_EQ(r[1], ch.b);
    EXPECT_EQ(rank_of(ch.a, ch.w.dim), (Cells{ch.a}));
  }
  {
    Chain ch;
    RankValue v[] = {{nullptr, "x"}};
    // Append goes past a to the head of the rank, although it is started from c at the other end.
    Cell* placed = append(ch.c, ch.w.dim, Dir::neg, v);
    EXPECT_EQ(rank_of(placed, ch.w.dim), (Cells{placed, ch.a, ch.b, ch.c}));
  }
}

// Unlike brek, append without values still adds something: one new cell with empty text. Given an
// existing cell, it links that cell after the tail c, even when started from a.
TEST(RankOperations, AppendAddsAtTheEndAndWithoutValuesOneEmptyCell) {
  World w = world();
  Cell* a = w.cell("a");
  Cell* placed = append(a, w.dim, Dir::pos, {});
  ASSERT_NE(placed, a);
  EXPECT_EQ(placed->value, "");
  EXPECT_EQ(rank_of(a, w.dim), (Cells{a, placed}));
  Chain ch;
  Cell* existing = ch.w.cell("e");
  RankValue v[] = {{existing, ""}};
  EXPECT_EQ(append(ch.a, ch.w.dim, Dir::pos, v), existing);
  EXPECT_EQ(rank_of(ch.a, ch.w.dim), (Cells{ch.a, ch.b, ch.c, existing}));
}

TEST(RankOperations, DimensionsOfListsPositionsThenTheCloneDimension) {
  World w = world();
  Cell* d2 = w.cell("d.two");
  Cell* a = w.cell("a");
  Cell* b = w.cell("b");
  hang(b, a, w.dim);
  hang(b, a, d2);
  set_clone_head(b, a);
  Cells dims;
  dimensions_of(b, dims);
  ASSERT_EQ(dims.size(), 3u);
  EXPECT_EQ(dims[2], clone_dimension());
  // The first two dimensions come in address order. std::less is used because comparing unrelated
  // pointers with < has no guaranteed order.
  EXPECT_EQ(std::less<Cell*>()(dims[0], dims[1]), true);
}

// A clone keeps its own text hidden while it shows the head's, and writing through it changes the
// head. Once x is detached, its untouched text appears again.
TEST(Clones, ACloneShowsAndWritesItsHead) {
  World w = world();
  Cell* h = w.cell("head");
  Cell* x = w.cell("own");
  set_clone_head(x, h);
  EXPECT_EQ(value_of(x), "head");
  EXPECT_EQ(clone_head_of(x), h);
  set_value(x, "changed");
  EXPECT_EQ(h->value, "changed");
  EXPECT_EQ(value_of(x), "changed");
  // The family lists its head first, even when asked through a clone.
  Cells family;
  clone_family(x, family);
  EXPECT_EQ(family, (Cells{h, x}));
  Cell* y = w.cell();
  set_clone_head(y, x);  // a clone of a clone shows the family's head
  EXPECT_EQ(value_of(y), "changed");
  family.clear();
  clone_family(h, family);
  EXPECT_EQ(family.size(), 3u);
  set_clone_head(x, nullptr);
  EXPECT_EQ(value_of(x), "own");
  Cell* plain = w.cell();
  EXPECT_EQ(clone_head_of(plain), plain);
}

// Positions made in two dimensions by turns: each dimension lists its own ranks, newest first,
// and a rank that a link takes away leaves its own list only.
TEST(Ranks, EachDimensionListsItsOwnRanksNewestFirst) {
  World w = world();
  Cell* other = w.cell("d.other");
  Cell* a = w.cell("a");
  Cell* b = w.cell("b");
  Cell* c = w.cell("c");
  // Collects the head cell of each rank in list order and checks the links both ways: the first
  // rank must have no predecessor, and each later one must point back to the rank just visited.
  auto heads = [](const Cell* dim) {
    Cells out;
    for (const Rank* r = ranks_of(dim); r; r = r->next) {
      EXPECT_EQ(r->dimension, dim);
      EXPECT_EQ(r->previous, out.empty() ? nullptr : position_of(out.back(), dim)->rank);
      out.push_back(r->head->cell);
    }
    return out;
  };
  for (Cell* x : {a, b, c}) {
    position_for(x, w.dim);
    position_for(x, other);
  }
  EXPECT_EQ(heads(w.dim), (Cells{c, b, a}));
  EXPECT_EQ(heads(other), (Cells{c, b, a}));
  // Linking b under a merges two ranks into one, so b's rank leaves this dimension's list. The
  // list of the other dimension must not change.
  hang(b, a, w.dim);
  EXPECT_EQ(heads(w.dim), (Cells{c, a}));
  EXPECT_EQ(heads(other), (Cells{c, b, a}));
  hang(a, c, other);
  EXPECT_EQ(heads(other), (Cells{c, b}));
  EXPECT_EQ(heads(w.dim), (Cells{c, a}));
  undo(w.main);
  EXPECT_EQ(heads(other), (Cells{a, c, b}));  // unlinked: a heads a new rank at the front
  EXPECT_EQ(ranks_of(a), nullptr);            // never a dimension
  EXPECT_EQ(ranks_of(nullptr), nullptr);
}

// position_of only looks and may return null, while position_for creates the node on first use and
// returns the same one afterwards. A new node heads a rank of its own, listed at once in its
// dimension.
TEST(Positions, AreMadeOnDemand) {
  World w = world();
  Cell* a = w.cell();
  EXPECT_EQ(position_of(a, w.dim), nullptr);
  RankNode* n = position_for(a, w.dim);
  EXPECT_EQ(position_for(a, w.dim), n);
  EXPECT_EQ(n->rank->head, n);
  EXPECT_EQ(ranks_of(w.dim), n->rank);
  EXPECT_EQ(position_for(a, nullptr), nullptr);
  // The clone dimension's node is held in a field of the cell, so the lookup must lead there.
  EXPECT_EQ(position_for(a, clone_dimension()), a->clone_position);
}

// Walk stamps are 32 bits. When the counter wraps round, a stamp given out before must not pass
// for a new one, and a node never walked must not look seen.
TEST(Walks, StampsWrappingRoundLeaveNoNodeLookingSeen) {
  World w = world();
  Cell* a = w.cell("a");
  Cell* b = w.cell("b");
  Cell* c = w.cell("c");
  hang(b, a, w.dim);
  hang(c, b, w.dim);
  Cell* h = w.cell("h");
  Cell* x = w.cell("x");
  set_clone_head(x, h);
  // Listing a clone family draws its stamp from the same counter as the rank walks, so both kinds
  // have to survive the wrap.
  auto family = [&] {
    Cells out;
    clone_family(x, out);
    return out;
  };
  space().walk_stamp = 0;
  ASSERT_EQ(following_of(a, w.dim, Dir::pos), (Cells{b, c}));  // stamp 1
  ASSERT_EQ(family(), (Cells{h, x}));                         // stamp 2
  // The next walks pass the top of the range and reach low numbers again, while a, b, c and h, x
  // still carry the low stamps from above. If an old stamp counted as seen, these lists would come
  // back short.
  space().walk_stamp = UINT32_MAX;
  EXPECT_EQ(following_of(a, w.dim, Dir::pos), (Cells{b, c}));
  EXPECT_EQ(family(), (Cells{h, x}));
  EXPECT_EQ(following_of(c, w.dim, Dir::neg), (Cells{b, a}));

  Cell* d = w.cell("d");
  Cell* e = w.cell("e");
  hang(e, d, w.dim);  // never walked
  // The wrap is forced a second time so that the first walk over d and e is the one that crosses
  // it. The rank of a is read last to show that nodes with older stamps still list in full.
  space().walk_stamp = UINT32_MAX;
  EXPECT_EQ(following_of(d, w.dim, Dir::pos), (Cells{e}));
  EXPECT_EQ(rank_of(a, w.dim), (Cells{a, b, c}));
}

}  // namespace
}  // namespace cellstore
