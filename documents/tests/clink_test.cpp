// Clink ends, types, destruction and the queries in both directions.
#include "documents/tests/fixture.h"

namespace documents::testing {
namespace {

// The references after r point into it, so r must be declared, and so built, first.
struct Store {
  Registry r;
  Permascroll& p = scroll(r, "p");
  Edl& e = edl(r);
  Clink& k = get_or_create_clink(e, -1);
};

std::vector<std::string> texts(const std::vector<Chunk*>& chunks) {
  std::vector<std::string> out;
  for (const Chunk* c : chunks) out.push_back(std::string(c->text()));
  return out;
}

// Adding chunks that are already at an end, or removing chunks that are not there, must leave the
// action count alone; otherwise undo would gain steps that change nothing.
TEST(Clink, AddingAPresentChunkRecordsNothing) {
  Store st;
  append(st.p, "abcdef");
  add_ends(st.r, st.k, Side::from, span(st.p, 0, 6));
  const size_t n = st.e.actions.size();
  add_ends(st.r, st.k, Side::from, span(st.p, 0, 6));
  EXPECT_EQ(st.e.actions.size(), n);
  remove_ends(st.r, st.k, Side::to, span(st.p, 0, 6));  // not there
  EXPECT_EQ(st.e.actions.size(), n);
}

TEST(Clink, AChunkMayBeAtBothEnds) {
  Store st;
  Chunk* c = append(st.p, "abc");
  add_ends(st.r, st.k, Side::from, whole(st.p));
  add_ends(st.r, st.k, Side::to, whole(st.p));
  EXPECT_EQ(clinks_of(*c, Side::from, nullptr), std::vector<Clink*>{&st.k});
  EXPECT_EQ(clinks_of(*c, Side::to, nullptr), std::vector<Clink*>{&st.k});
  expect_consistent(st.r);
}

TEST(Clink, EndsFollowSplitsMadeByStrandEdits) {
  Store st;
  append(st.p, "abcdef");
  Strand& s = get_or_create_strand(st.e, 0);
  insert_one(st.r, s, 0, whole(st.p));
  add_ends(st.r, st.k, Side::from, span(st.p, 0, 6));
  Permascroll& q = scroll(st.r, "q");
  append(q, "X");
  // Position 2 falls inside the entry for abcdef, so the insert cuts the chunk itself, and the
  // clink end that held it must then hold both ab and cdef.
  insert_one(st.r, s, 2, whole(q));
  EXPECT_EQ(texts(ends(st.k, Side::from)), (std::vector<std::string>{"ab", "cdef"}));
  // The two halves continue each other in p, so they still read as one range of 0 + 6.
  EXPECT_EQ(describe(clink_ranges(st.k, Side::from, nullptr)),
            (std::vector<std::string>{"s,a,p,0,6"}));
  // Undoing the add takes both halves, redoing it brings both back.
  undo(st.e);  // the insert
  undo(st.e);  // the add
  EXPECT_TRUE(st.k.from.empty());
  redo(st.e);
  // Still two chunks although the insert of X is undone: undo takes the text out but does not join
  // the cut chunk again.
  EXPECT_EQ(st.k.from.size(), 2u);
  expect_consistent(st.r);
}

TEST(Clink, TypeSetAndClearAreSeparateActions) {
  Store st;
  size_t n = st.e.actions.size();
  set_type(st.k, "link");
  EXPECT_EQ(st.e.actions.size(), n + 1);
  set_type(st.k, "note");
  // Replacing a type that is set takes two actions, a clear and a set, so the count goes from n +
  // 1 to n + 3. That is why the first undo below shows an empty type and the second shows link.
  EXPECT_EQ(st.e.actions.size(), n + 3);
  EXPECT_EQ(st.k.type, "note");
  undo(st.e);
  EXPECT_EQ(st.k.type, "");
  undo(st.e);
  EXPECT_EQ(st.k.type, "link");
  // Each name is stored with its closing null and stays in the pool after undo. The length of 10
  // is 4 + 1 + 4 + 1, and must be given because the literal has a null inside.
  EXPECT_EQ(st.e.type_pool, std::string("link\0note\0", 10));
  set_type(st.k, "");  // redoes both, then only clears
  EXPECT_EQ(st.k.type, "");
  EXPECT_EQ(st.e.actions.size(), n + 4);
}

TEST(Clink, RangesFilterOnTheWholeClink) {
  Store st;
  append(st.p, "abc");
  add_ends(st.r, st.k, Side::to, whole(st.p));
  const std::string link = "link", empty;
  // A null filter accepts any type, while a filter holding the empty string accepts only a clink
  // with no type.
  struct Case {
    const char* type;
    const std::string* filter;
    size_t ranges;
  } cases[] = {{"", &empty, 1}, {"", nullptr, 1}, {"link", &empty, 0}, {"link", &link, 1},
               {"link", nullptr, 1}, {"", &link, 0}};
  for (const Case& c : cases) {
    set_type(st.k, c.type);
    EXPECT_EQ(clink_ranges(st.k, Side::to, c.filter).size(), c.ranges) << c.type;
  }
}

TEST(Clink, RangesSortByServerAccountPermascrollAndStart) {
  Store st;
  Permascroll& late = scroll(st.r, "a", "b", "t");   // server t
  Permascroll& early = scroll(st.r, "z", "b", "s");  // server s, account b
  Permascroll& first = scroll(st.r, "y", "a", "s");  // server s, account a
  for (Permascroll* p : {&late, &early, &first}) append(*p, "abcd");
  for (Permascroll* p : {&late, &early, &first}) {
    // The back half goes in first, so the single range 0,4 expected below needs sorting by start
    // before merging. The names are chosen so that sorting by permascroll name first would wrongly
    // put server t ahead.
    add_ends(st.r, st.k, Side::from, span(*p, 2, 2));
    add_ends(st.r, st.k, Side::from, span(*p, 0, 2));
  }
  EXPECT_EQ(describe(clink_ranges(st.k, Side::from, nullptr)),
            (std::vector<std::string>{"s,a,y,0,4", "s,b,z,0,4", "t,b,a,0,4"}));
}

TEST(Clink, QueriesListNewestFirstAndFilterByType) {
  Store st;
  Chunk* c = append(st.p, "abc");
  Clink& typed = get_or_create_clink(st.e, -1);
  set_type(typed, "t");
  Edl& other = edl(st.r, "f", "b");
  Clink& far = get_or_create_clink(other, -1);
  for (Clink* k : {&st.k, &typed, &far}) add_ends(st.r, *k, Side::from, whole(st.p));
  // The ends were added in the order k, typed, far, and come back reversed. far belongs to another
  // EDL, so the query is not confined to one.
  EXPECT_EQ(clinks_of(*c, Side::from, nullptr), (std::vector<Clink*>{&far, &typed, &st.k}));
  const std::string t = "t";
  EXPECT_EQ(clinks_of(*c, Side::from, &t), std::vector<Clink*>{&typed});
  EXPECT_TRUE(clinks_of(*c, Side::to, nullptr).empty());
}

TEST(Clink, DestroyAndUndoRestoresEndsAndType) {
  Store st;
  append(st.p, "abcdef");
  add_ends(st.r, st.k, Side::from, span(st.p, 0, 2));
  add_ends(st.r, st.k, Side::to, span(st.p, 3, 3));
  set_type(st.k, "link");
  const size_t n = st.e.actions.size();
  EXPECT_TRUE(destroy_clink(st.e, st.k.id));
  // A second destroy reports false and records nothing, as the count below confirms.
  EXPECT_FALSE(destroy_clink(st.e, st.k.id));
  // remove-to, remove-from, type clear, destroy
  EXPECT_EQ(st.e.actions.size(), n + 4);
  // The destroyed clink remains as an object, marked and emptied, so the reference k stays usable;
  // only live_clink hides it.
  EXPECT_TRUE(st.k.destroyed);
  EXPECT_EQ(st.k.type, "");
  EXPECT_TRUE(st.k.from.empty() && st.k.to.empty());
  EXPECT_EQ(st.e.live_clink(st.k.id), nullptr);
  EXPECT_EQ(std::string(action_name(*undo(st.e))), "clink-destroy");
  EXPECT_FALSE(st.k.destroyed);
  // Undoing the destroy gives back an empty clink. These three undos then restore the type, the
  // from end and the to end, in that order.
  for (int i = 0; i < 3; ++i) undo(st.e);
  EXPECT_EQ(st.k.type, "link");
  EXPECT_EQ(describe(clink_ranges(st.k, Side::from, nullptr)),
            (std::vector<std::string>{"s,a,p,0,2"}));
  EXPECT_EQ(describe(clink_ranges(st.k, Side::to, nullptr)),
            (std::vector<std::string>{"s,a,p,3,3"}));
  expect_consistent(st.r);
}

}  // namespace
}  // namespace documents::testing
