/*
 * Checks how a slice's change log is recorded, stepped through, cleared and written out as text.
 * Each test builds a fresh world, runs store operations that append records, then moves
 * `log_position` with undo and redo and compares the cells with what they were. Undo and redo
 * return the record they step over, or null at either end of the log. Undone records stay in the
 * log, and the next logged operation redoes them before it adds its own. Records go to the log of
 * the slice whose cell is changed, so the tests with two slices also cover nodes that another
 * slice's log still names.
 */
#include "cellstore/tests/helpers.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace cellstore {
namespace {

using namespace cellstore::testing;
using Cells = std::vector<Cell*>;

// Binary mode keeps line ends as written, so the text can be compared exactly. A file that cannot
// be opened reads as an empty string.
std::string read_file(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

std::string slice_log(const Slice* s) {
  // A file per test: the tests run as processes side by side.
  std::string path = ::testing::TempDir() + "/log_test." +
                     ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".slicelog";
  // EXPECT rather than ASSERT, because a failed ASSERT returns without a value and this function
  // has to return one.
  EXPECT_TRUE(write_slice_log(s, &path));
  return read_file(path);
}

TEST(ChangeLog, CreatingWithAValueLogsCreateThenEdit) {
  World w = world();
  Slice* s = w.slice("fresh");
  Cell* c = create_cell(s, -1, "abc");
  ASSERT_EQ(s->log.size(), 2u);
  EXPECT_EQ(s->log[0].kind, RecordKind::create);
  EXPECT_EQ(s->log[1].kind, RecordKind::edit);
  // Records are undone newest first: the edit leaves a live cell with no value, and only the
  // create then destroys it.
  EXPECT_EQ(undo(s), &s->log[1]);
  EXPECT_EQ(c->value, "");
  EXPECT_FALSE(c->destroyed);
  EXPECT_EQ(undo(s), &s->log[0]);
  EXPECT_TRUE(c->destroyed);
  EXPECT_EQ(find_cell(s, c->id), nullptr);
  EXPECT_EQ(undo(s), nullptr);
  EXPECT_EQ(redo(s), &s->log[0]);
  EXPECT_EQ(redo(s), &s->log[1]);
  EXPECT_EQ(redo(s), nullptr);
  EXPECT_EQ(find_cell(s, c->id), c);
  EXPECT_EQ(c->value, "abc");
  EXPECT_EQ(slice_log(s), "CREATE 1\nEDIT 0 (abc)\n");
}

TEST(ChangeLog, ReplacingAValueUndoesInTwoSteps) {
  World w = world();
  Cell* c = w.cell("old");
  // Logs the removal of "old" and then the entry of "new", so one undo stops between the two with
  // an empty value.
  set_value(c, "new");
  undo(w.main);
  EXPECT_EQ(c->value, "");
  undo(w.main);
  EXPECT_EQ(c->value, "old");
  redo(w.main);
  redo(w.main);
  EXPECT_EQ(c->value, "new");
}

TEST(ChangeLog, LoggingAfterUndoRedoesFirstSoHistoryNeverBranches) {
  World w = world();
  Cell* c = w.cell("v1");
  set_value(c, "v2");
  undo(w.main);
  undo(w.main);
  ASSERT_EQ(c->value, "v1");
  std::size_t records = w.main->log.size();
  // Creating this cell first redoes the two records that bring back "v2", then adds its own create
  // and edit: the log grows from 6 records to 8, not to 10, and nothing undone is dropped.
  Cell* d = w.cell("other");
  EXPECT_EQ(c->value, "v2");
  EXPECT_EQ(w.main->log.size(), records + 2);
  EXPECT_EQ(w.main->log_position, w.main->log.size());
  EXPECT_EQ(d->value, "other");
}

TEST(ChangeLog, SetValueAfterUndoRemovesTheValueThatIsRedone) {
  World w = world();
  Cell* c = w.cell("abc");
  set_value(c, "x");
  undo(w.main);
  undo(w.main);
  ASSERT_EQ(c->value, "abc");
  set_value(c, "y");  // first brings back "x", then replaces it
  EXPECT_EQ(c->value, "y");
  undo(w.main);
  undo(w.main);
  EXPECT_EQ(c->value, "x");
  undo(w.main);
  undo(w.main);
  EXPECT_EQ(c->value, "abc");
}

TEST(ChangeLog, MarkRules) {
  World w = world();
  Slice* s = w.slice("marks");
  mark(s);
  ASSERT_EQ(s->log.size(), 1u);
  mark(s);
  EXPECT_EQ(s->log.size(), 1u);
  undo(s);
  mark(s);  // the last record is a mark, though undone: nothing, not even a redo
  EXPECT_EQ(s->log.size(), 1u);
  EXPECT_EQ(s->log_position, 0u);
  // With the mark applied again, the create and edit below follow it; mark, create, edit and the
  // final mark make the four records expected.
  redo(s);
  Cell* c = create_cell(s, -1, "x");
  undo(s);
  undo(s);
  EXPECT_TRUE(c->destroyed);
  mark(s);  // redoes both, then marks
  ASSERT_EQ(s->log.size(), 4u);
  EXPECT_EQ(s->log.back().kind, RecordKind::mark);
  EXPECT_EQ(s->log_position, 4u);
  EXPECT_EQ(c->value, "x");
  EXPECT_EQ(undo(s)->kind, RecordKind::mark);  // undo steps over marks doing nothing
  EXPECT_EQ(c->value, "x");
}

TEST(ChangeLog, UndoOnAnEmptyLogChangesNothing) {
  World w = world();
  Slice* s = w.slice("empty");
  EXPECT_EQ(undo(s), nullptr);
  EXPECT_EQ(redo(s), nullptr);
  EXPECT_EQ(undo(nullptr), nullptr);
  EXPECT_EQ(s->log_position, 0u);
}

// Every record kind, undone and redone: the store goes back and forth between the two states.
TEST(ChangeLog, EveryRecordKindUndoesAndRedoesExactly) {
  struct Case {
    const char* name;
    void (*act)(World&, Cells&);
  };
  // cells: a b c chained along dim, d alone
  const Case cases[] = {
      {"create", [](World& w, Cells&) { create_cell(w.main, -1); }},
      {"destroy", [](World& w, Cells& c) { destroy_cell(w.main, c[1]->id); }},
      {"edit", [](World&, Cells& c) { set_value(c[3], "more"); }},
      {"unedit", [](World&, Cells& c) { set_value(c[0], {}); }},
      {"link", [](World& w, Cells& c) { hang(c[3], c[2], w.dim); }},
      {"unlink", [](World& w, Cells& c) { unlink(position_of(c[2], w.dim)); }},
      {"insert", [](World& w, Cells& c) { insert_before(at(c[3], w.dim), at(c[1], w.dim)); }},
      {"extract", [](World& w, Cells& c) { detach(position_of(c[1], w.dim)); }},
      {"ring", [](World& w, Cells& c) { hang(c[0], c[2], w.dim); }},
      {"mark", [](World& w, Cells&) { mark(w.main); }},
  };
  auto state = [](World& w, Cells& c) {
    std::string out;
    // One "+" for each live cell of the main slice. The cell that the "create" case makes is not
    // among the four in `c`, so this is the only place where it shows.
    w.main->cells.visit([&](int32_t, Cell*& x) { out += x->destroyed ? "" : "+"; });
    for (Cell* x : c) {
      out += std::to_string(x->id) + (x->destroyed ? "x" : "") + "=" + x->value + ":";
      for (Cell* y : rank_of(x, w.dim)) out += std::to_string(y->id) + ",";
      RankNode* n = position_of(x, w.dim);
      out += n && n->ring ? "r" : "";
      out += n ? "h" + std::to_string(n->rank->head->cell->id) + "t" + std::to_string(n->rank->tail->cell->id) : "";
      out += ";";
    }
    return out;
  };
  for (const Case& k : cases) {
    World w = world();
    Cells c = {w.cell("a"), w.cell("b"), w.cell("c"), w.cell("d")};
    hang(c[1], c[0], w.dim);
    hang(c[2], c[1], w.dim);
    // Gives d its node before the first snapshot. Making a node is not logged, so if the "link" or
    // "insert" case made it, undo would leave it there and the state would not match `before`.
    position_for(c[3], w.dim);
    std::string before = state(w, c);
    std::size_t position = w.main->log_position;
    k.act(w, c);
    ASSERT_GT(w.main->log_position, position) << k.name;
    std::string after = state(w, c);
    // A mark adds a record but changes no cell, so its two states are equal.
    if (std::string(k.name) != "mark") {
      EXPECT_NE(before, after) << k.name;
    }
    while (w.main->log_position > position) undo(w.main);
    EXPECT_EQ(state(w, c), before) << k.name;
    while (redo(w.main)) {
    }
    EXPECT_EQ(state(w, c), after) << k.name;
  }
}

TEST(ClearSlice, DestroysCellsDiscardsTheLogAndFreesUnnamedPositions) {
  World w = world();
  Slice* s = w.slice("cleared");
  Slice* keep = w.slice("kept");
  Cell* a = create_cell(s, -1, "a");
  Cell* b = create_cell(s, -1, "b");
  Cell* k = create_cell(keep, -1, "k");
  hang(b, a, w.dim);
  // Clearing `s` later cuts k from b, and that cut is logged in the kept slice, where k lives. The
  // undo at the end therefore hangs k under b again.
  hang(k, b, w.dim);  // logged in the kept slice: it names b's node
  int32_t a_refs = a->refs;
  ASSERT_GT(a_refs, 0);
  clear_slice(s);
  EXPECT_TRUE(s->log.empty());
  EXPECT_EQ(s->log_position, 0u);
  EXPECT_EQ(s->last_id, 0);
  EXPECT_TRUE(a->destroyed && b->destroyed);
  EXPECT_EQ(undo(s), nullptr);
  EXPECT_EQ(a->refs, 0);
  EXPECT_EQ(position_of(a, w.dim), nullptr);  // nothing names it any more: freed
  EXPECT_NE(position_of(b, w.dim), nullptr);  // the kept slice's records still name it
  EXPECT_EQ(next_cell(b, w.dim), nullptr);
  EXPECT_EQ(previous_cell(k, w.dim), nullptr);
  // Automatic ids start again at 1 and revive the same records.
  EXPECT_EQ(create_cell(s, -1), a);
  // The revived record starts without the "a" it held before the clear.
  EXPECT_EQ(a->value, "");
  // Undoing in the kept slice may still use b's node.
  undo(keep);
  EXPECT_EQ(next_cell(b, w.dim), k);
}

TEST(SliceLogFile, WritesOneLinePerRecord) {
  World w = world();
  Slice* s = w.slice("lines");
  Slice* other = w.slice("other");
  Cell* d = create_cell(other, -1, "d.lines");
  Cell* p = create_cell(other, -1, "p");
  Cell* a = create_cell(s, -1, "a\nb");
  Cell* b = create_cell(s, -1);
  // A link is written with the parent first. A cell of the slice being written appears as its id
  // alone; p is in another slice, so it appears as server, account, slice and id.
  link(at(a, d), at(p, d));
  link(at(b, d), at(a, d));
  mark(s);
  Cell* c = create_cell(s, -1);
  insert_before(at(c, d), at(b, d));
  // Puts b directly under a again, which is why destroying b below logs UNLINK 1,2 before DESTROY
  // 2.
  detach(position_of(c, d));
  unlink(position_of(a, d));
  set_value(a, "z");
  destroy_cell(s, b->id);
  undo(s);  // undone records are written too
  std::string server = w.server->name;
  EXPECT_EQ(slice_log(s),
            "CREATE 1\nEDIT 0 (a\nb)\nCREATE 2\n"
            "LINK d.lines,(" + server + ",a,other,2),1\n"
            "LINK d.lines,1,2\n"
            "\n"
            "CREATE 3\n"
            "INSERT d.lines,3,2\n"
            "EXTRACT d.lines,3,2\n"
            "UNLINK d.lines,(" + server + ",a,other,2),1\n"
            "UNEDIT 0 (a\nb)\nEDIT 0 (z)\n"
            "UNLINK d.lines,1,2\n"
            "DESTROY 2\n");
}

TEST(SliceLogFile, DefaultsToTheSliceNameAndReportsUnwritablePaths) {
  World w = world();
  Slice* s = w.slice("default_name_test");
  create_cell(s, -1, "v");
  // A null path writes to the slice's name plus ".slicelog" in the working directory, so the test
  // removes that file itself.
  ASSERT_TRUE(write_slice_log(s, nullptr));
  EXPECT_EQ(read_file("default_name_test.slicelog"), "CREATE 1\nEDIT 0 (v)\n");
  std::remove("default_name_test.slicelog");
  std::string bad = ::testing::TempDir() + "/missing/dir/x.slicelog";
  EXPECT_FALSE(write_slice_log(s, &bad));
}

}  // namespace
}  // namespace cellstore
