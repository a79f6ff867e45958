// The change log: folding, undo and redo of every kind of action, marks and descriptions.
#include "documents/tests/fixture.h"

namespace documents::testing {
namespace {

struct Store {
  Registry r;
  Permascroll& p = scroll(r, "p");
  Edl& e = edl(r);
  Strand& s = get_or_create_strand(e, 0);

  const Action& last() const { return e.actions.back(); }
};

std::string name_of(const Action* a) { return a ? action_name(*a) : "none"; }

TEST(Fold, TypingJoinsInsertsOneAfterTheOther) {
  Store st;
  append(st.p, "abc");
  insert_one(st.r, st.s, 0, whole(st.p));
  Chunk* de = append(st.p, "de");
  insert_one(st.r, st.s, 3, span(st.p, de->start, de->length()));
  EXPECT_EQ(st.e.actions.size(), 2u);  // create, one insert
  EXPECT_EQ(st.last().length, 5);
  const Action* a = undo(st.e);
  EXPECT_EQ(name_of(a), "strand-insert");
  EXPECT_EQ(a->position, 0);
  EXPECT_EQ(a->start, 0);
  EXPECT_EQ(a->length, 5);
  EXPECT_EQ(value(st.s), "");
  redo(st.e);
  EXPECT_EQ(value(st.s), "abcde");
}

TEST(Fold, Table) {
  // Each case records two actions on the text abcdef shown at 0 and says whether they fold.
  struct Case {
    const char* name;
    std::function<void(Store&)> second;  // after the first action
    std::function<void(Store&)> first;
    size_t actions;  // after both, the creation and the first insert included
    std::string value;
    int32_t position, start, length;  // of the last action
  } cases[] = {
      {"InsertsNotContiguousInThePermascroll",
       [](Store& st) { insert_one(st.r, st.s, 2, span(st.p, 3, 1)); },
       [](Store& st) { insert_one(st.r, st.s, 0, span(st.p, 0, 2)); }, 3, "abd", 2, 3, 1},
      {"InsertsNotContiguousInTheStrand",
       [](Store& st) { insert_one(st.r, st.s, 0, span(st.p, 2, 1)); },
       [](Store& st) { insert_one(st.r, st.s, 0, span(st.p, 0, 2)); }, 3, "cab", 0, 2, 1},
      {"RemovingBackwards", [](Store& st) { remove(st.s, 3, 4); },
       [](Store& st) { remove(st.s, 4, 5); }, 3, "abcf", 3, 3, 2},
      {"RemovingAtOnePlace", [](Store& st) { remove(st.s, 3, 4); },
       [](Store& st) { remove(st.s, 3, 4); }, 3, "abcf", 3, 3, 2},
      {"RemovingForwardsWithAGap", [](Store& st) { remove(st.s, 4, 5); },
       [](Store& st) { remove(st.s, 2, 3); }, 4, "abde", 4, 5, 1},
  };
  for (const Case& c : cases) {
    Store st;
    append(st.p, "abcdef");
    if (std::string(c.name).rfind("Removing", 0) == 0) {
      insert_one(st.r, st.s, 0, whole(st.p));
    }
    c.first(st);
    c.second(st);
    EXPECT_EQ(st.e.actions.size(), c.actions) << c.name;
    EXPECT_EQ(value(st.s), c.value) << c.name;
    EXPECT_EQ(st.last().position, c.position) << c.name;
    EXPECT_EQ(st.last().start, c.start) << c.name;
    EXPECT_EQ(st.last().length, c.length) << c.name;
    expect_consistent(st.r);
  }
}

TEST(Fold, DifferentStrandsDoNotFold) {
  Store st;
  Strand& b = get_or_create_strand(st.e, 1);
  append(st.p, "abcde");
  insert_one(st.r, st.s, 0, span(st.p, 0, 3));
  insert_one(st.r, b, 3, span(st.p, 3, 2));
  EXPECT_EQ(st.e.actions.size(), 4u);
  EXPECT_EQ(value(b), "de");
}

// Every kind of action undone and redone: after each undo the store reads as it did before
// the action, after each redo as it did after it.
TEST(UndoRedo, EveryKindRoundTrips) {
  Store st;
  append(st.p, "abcdef");
  std::vector<std::string> seen;
  auto snapshot = [&] {
    std::string out;
    // Destroyed objects are hidden (and empty), whether or not they stay in their maps.
    for (auto& [id, s] : st.e.strands) {
      if (!s.destroyed) out += "S" + std::to_string(id) + "=" + value(s) + ";";
    }
    for (auto& [id, k] : st.e.clinks) {
      if (k.destroyed) continue;
      out += "K" + std::to_string(id) + "[" + k.type + "]";
      for (auto& r : describe(clink_ranges(k, Side::from, nullptr))) out += "f" + r;
      for (auto& r : describe(clink_ranges(k, Side::to, nullptr))) out += "t" + r;
      out += ";";
    }
    return out;
  };
  seen.push_back(snapshot());
  const size_t base = st.e.actions.size();
  std::vector<std::function<void()>> steps = {
      [&] { insert_one(st.r, st.s, 0, whole(st.p)); },
      [&] { remove(st.s, 1, 3); },
      [&] { get_or_create_clink(st.e, 3); },
      [&] { add_ends(st.r, *st.e.live_clink(3), Side::from, span(st.p, 0, 2)); },
      [&] { add_ends(st.r, *st.e.live_clink(3), Side::to, span(st.p, 4, 2)); },
      [&] { set_type(*st.e.live_clink(3), "link"); },
      [&] { set_type(*st.e.live_clink(3), "note"); },
      [&] { remove_ends(st.r, *st.e.live_clink(3), Side::to, span(st.p, 4, 2)); },
      [&] { mark(st.e); },
      [&] { destroy_clink(st.e, 3); },
      [&] { destroy_strand(st.e, 0); },
  };
  std::vector<size_t> counts;
  for (auto& step : steps) {
    step();
    counts.push_back(st.e.actions.size());
    seen.push_back(snapshot());
  }
  std::vector<std::string> names;
  for (size_t i = st.e.actions.size(); i > base; --i) {
    const Action* a = undo(st.e);
    ASSERT_NE(a, nullptr);
    names.push_back(action_name(*a));
    // Undone back to the start of a step: the store reads as before it.
    for (size_t k = 0; k < counts.size(); ++k) {
      if (counts[k] == i - 1) {
        EXPECT_EQ(snapshot(), seen[k + 1]) << "undo to just after step " << k + 1;
      }
    }
  }
  EXPECT_EQ(snapshot(), seen[0]);
  EXPECT_EQ(names, (std::vector<std::string>{
                       "strand-destroy", "strand-extract", "strand-extract", "clink-destroy",
                       "strand-edit", "clink-remove-from", "clink-remove-from", "mark",
                       "clink-remove-to", "strand-unedit", "strand-edit", "strand-unedit",
                       "clink-insert-to", "clink-insert-form", "clink-insert-form",
                       "clink-create", "strand-extract", "strand-insert"}));
  for (size_t i = base; i < st.e.actions.size(); ++i) {
    ASSERT_NE(redo(st.e), nullptr);
    for (size_t k = 0; k < counts.size(); ++k) {
      if (counts[k] == i + 1) {
        EXPECT_EQ(snapshot(), seen[k + 1]) << "redo of step " << k + 1;
      }
    }
  }
  EXPECT_EQ(redo(st.e), nullptr);
  expect_consistent(st.r);
}

TEST(UndoRedo, NothingAtEitherEnd) {
  Registry r;
  Edl& e = edl(r);
  EXPECT_EQ(undo(e), nullptr);
  EXPECT_EQ(redo(e), nullptr);
}

TEST(Mark, RedoesPendingAndNeverDoubles) {
  Store st;
  append(st.p, "abc");
  for (int i = 0; i < 3; ++i) insert_one(st.r, st.s, 0, span(st.p, i, 1));
  for (int i = 0; i < 3; ++i) undo(st.e);
  mark(st.e);
  EXPECT_EQ(value(st.s), "cba");
  EXPECT_EQ(redo(st.e), nullptr);
  mark(st.e);
  EXPECT_EQ(st.e.actions.size(), 5u);
  EXPECT_EQ(name_of(undo(st.e)), "mark");
  EXPECT_EQ(value(st.s), "cba");
}

TEST(UndoRedo, DestroyStrandComesBackFirstThenItsText) {
  Store st;
  Permascroll& q = scroll(st.r, "q");
  append(st.p, "ab");
  append(q, "cd");
  insert(st.r, st.s, 0, {whole(st.p), whole(q)});
  const size_t n = st.e.actions.size();
  destroy_strand(st.e, 0);
  EXPECT_EQ(st.e.actions.size(), n + 3);
  EXPECT_EQ(name_of(undo(st.e)), "strand-destroy");
  EXPECT_FALSE(st.s.destroyed);
  EXPECT_EQ(value(st.s), "");
  undo(st.e);
  undo(st.e);
  EXPECT_EQ(value(st.s), "abcd");
}

// Undoing an insert made where positions have a gap must take out only what it inserted.
TEST(UndoRedo, InsertsAtGapsUndoExactly) {
  struct Case {
    int32_t position;
    std::string after;
  } cases[] = {{-4, "xyzabcde"}, {9, "abcdexyz"}, {5, "abcdexyz"}, {-1, "xyzabcde"}};
  for (const Case& c : cases) {
    Store st;
    append(st.p, "abcde");
    Permascroll& q = scroll(st.r, "q");
    append(q, "xyz");
    insert_one(st.r, st.s, 0, whole(st.p));
    insert_one(st.r, st.s, c.position, whole(q));
    // A later insert that follows the gap, so the extract's end falls in it.
    insert_one(st.r, st.s, 40, span(st.p, 0, 1));
    undo(st.e);
    EXPECT_EQ(value(st.s), c.after) << c.position;
    undo(st.e);
    EXPECT_EQ(value(st.s), "abcde") << c.position;
    redo(st.e);
    EXPECT_EQ(value(st.s), c.after) << c.position;
    expect_consistent(st.r);
  }
}

TEST(UndoRedo, RemovingAfterUndosActsOnTheRedoneText) {
  Store st;
  append(st.p, "abcdef");
  insert_one(st.r, st.s, 0, span(st.p, 0, 3));
  remove(st.s, 0, 1);
  undo(st.e);
  undo(st.e);  // empty now; remove redoes both, then removes from "bc"
  EXPECT_EQ(value(st.s), "");
  insert_one(st.r, st.s, 0, span(st.p, 3, 3));
  EXPECT_EQ(value(st.s), "defbc");
  undo(st.e);
  undo(st.e);
  EXPECT_EQ(value(st.s), "abc");
  remove(st.s, 0, 1);  // redoes to "defbc" first
  EXPECT_EQ(value(st.s), "efbc");
  expect_consistent(st.r);
}

}  // namespace
}  // namespace documents::testing
