// Splitting, inserting, removing and the views of strands and sources.
#include <functional>

#include "documents/tests/fixture.h"

namespace documents::testing {
namespace {

// A store with permascrolls p and q of account a on server s, and strand 0 of EDL e.
struct Store {
  // The references below point into r, so it has to be built before them.
  Registry r;
  Permascroll& p = scroll(r, "p");
  Permascroll& q = scroll(r, "q");
  Edl& e = edl(r);
  Strand& s = get_or_create_strand(e, 0);

  // Appends each text as its own chunk of p and shows them in s, one after the other.
  void show(std::initializer_list<const char*> texts) {
    for (const char* t : texts) {
      Chunk* c = append(p, t);
      // The size of the shown text is the next free position only while s starts at 0 and has no
      // gaps. Texts shown in a row continue each other in p and in s, so their inserts fold into
      // one action.
      insert_one(r, s, static_cast<int32_t>(value(s).size()), span(p, c->start, c->length()));
    }
  }
};

TEST(PermascrollSplit, CutsTheChunkAndEveryStrandThatShowsIt) {
  Store st;
  st.show({"abcdef"});
  // An entry shows one whole chunk, so cutting a chunk has to cut the entries that show it as
  // well.
  EXPECT_EQ(split(st.p, 2)->text(), "cdef");
  EXPECT_EQ(chunk_layout(st.p), (std::vector<std::string>{"0:ab", "2:cdef"}));
  EXPECT_EQ(layout(st.s), (std::vector<std::string>{"0:ab", "2:cdef"}));
  EXPECT_EQ(value(st.s), "abcdef");
  expect_consistent(st.r);
}

TEST(PermascrollSplit, OutsideTheTextChangesNothing) {
  Store st;
  EXPECT_EQ(split(st.p, 0), nullptr);  // no chunks
  st.show({"abc", "de"});
  // Offsets 0 and 3 already start a chunk, which is returned without a cut. The end of the text,
  // at 5, starts none and gives null, like the offsets outside it.
  struct Case {
    int64_t offset;
    bool found;
  } cases[] = {{-1, false}, {0, true}, {3, true}, {5, false}, {99, false}};
  for (const Case& c : cases) {
    Chunk* got = split(st.p, c.offset);
    EXPECT_EQ(got != nullptr, c.found) << c.offset;
    if (got) {
      EXPECT_EQ(got->start, c.offset);
    }
  }
  EXPECT_EQ(chunk_layout(st.p), (std::vector<std::string>{"0:abc", "3:de"}));
}

TEST(PermascrollSplit, CopiesGoToTheNewHalfInReverseOrder) {
  Store st;
  Chunk* c = append(st.p, "abcdef");
  Edl& other = edl(st.r, "f", "b");
  Strand& s1 = get_or_create_strand(other, -1);
  Strand& s2 = get_or_create_strand(st.e, -1);
  insert_one(st.r, s1, 0, span(st.p, 0, 6));
  insert_one(st.r, s2, 0, span(st.p, 0, 6));
  ASSERT_EQ(&strand_of(*c->uses), &s2);  // newest first
  Chunk* n = split(st.p, 4);
  ASSERT_NE(n->uses, nullptr);
  // The old half lists s2 before s1 and the new half s1 before s2, the order that results from
  // walking the first list and putting each copy at the front of the second.
  EXPECT_EQ(&strand_of(*n->uses), &s1);
  EXPECT_EQ(&strand_of(*n->uses->next_use), &s2);
  EXPECT_EQ(value(s1), "abcdef");
  EXPECT_EQ(layout(s2), (std::vector<std::string>{"0:abcd", "4:ef"}));
  expect_consistent(st.r);
}

// A chunk has room for one strand chunk in its own line: its first use takes it, later ones
// come from the strand's pool; a split's new half gives its room to its first copy; taking a
// use out frees the room for the next one, also through undo, redo and a destroyed strand.
TEST(ChunkRoom, FirstUseLivesInTheChunkAndFreesItsRoom) {
  Store st;
  Chunk* c = append(st.p, "abcdef");
  Strand& other = get_or_create_strand(st.e, -1);
  insert_one(st.r, st.s, 0, span(st.p, 0, 6));
  insert_one(st.r, other, 0, span(st.p, 0, 6));
  insert_one(st.r, st.s, 6, span(st.p, 0, 6));
  ASSERT_EQ(st.s.content.at(0), &c->use);
  EXPECT_TRUE(other.content.at(0)->pooled());
  EXPECT_TRUE(st.s.content.at(6)->pooled());
  Chunk* n = split(st.p, 2);
  int in_room = 0;
  for (const Entry* u = n->uses; u; u = u->next_use) in_room += u == &n->use;
  EXPECT_EQ(in_room, 1);
  EXPECT_EQ(layout(st.s), (std::vector<std::string>{"0:ab", "2:cdef", "6:ab", "8:cdef"}));
  EXPECT_EQ(value(other), "abcdef");
  expect_consistent(st.r);

  struct Step {
    const char* what;
    std::function<void()> run;
    const char* text;  // of st.s
    bool c_room_taken;
  } steps[] = {
      {"remove the first use", [&] { remove(st.s, 0, 2); }, "cdefabcdef", false},
      {"undo takes the room again", [&] { undo(st.e); }, "abcdefabcdef", true},
      {"redo frees it", [&] { redo(st.e); }, "cdefabcdef", false},
      {"a new use takes the free room", [&] { insert_one(st.r, st.s, 0, span(st.p, 0, 2)); }, "abcdefabcdef", true},
      {"remove everything", [&] { remove(st.s, 0, 12); }, "", false},
  };
  for (const Step& step : steps) {
    step.run();
    EXPECT_EQ(value(st.s), step.text) << step.what;
    EXPECT_EQ(c->use.leaf != nullptr, step.c_room_taken) << step.what;
    expect_consistent(st.r);
  }
  // The other strand still shows both halves; destroying it frees every room.
  EXPECT_TRUE(destroy_strand(st.e, other.id));
  EXPECT_EQ(c->use.leaf, nullptr);
  EXPECT_EQ(n->use.leaf, nullptr);
  insert_one(st.r, st.s, 0, span(st.p, 0, 6));
  EXPECT_EQ(st.s.content.at(0), &c->use);
  EXPECT_EQ(st.s.content.at(2), &n->use);
  expect_consistent(st.r);
}

// For position 4 the entry found is de at 3, so its chunk is cut at 3 + (4 - 3) = 4 in the
// permascroll, and the entry now starting at 4 is returned. Position 3 already is a boundary and
// gives its entry uncut.
TEST(StrandSplit, Table) {
  struct Case {
    int64_t p;
    const char* result;  // text of the entry starting at p, or null
    std::vector<std::string> layout;
  } cases[] = {
      {0, "abc", {"0:abc", "3:de"}},
      {1, "bc", {"0:a", "1:bc", "3:de"}},
      {3, "de", {"0:abc", "3:de"}},
      {4, "e", {"0:abc", "3:d", "4:e"}},
      {5, nullptr, {"0:abc", "3:de"}},   // at the end
      {9, nullptr, {"0:abc", "3:de"}},   // past it
      {-1, nullptr, {"0:abc", "3:de"}},  // before the first entry
  };
  // A cut stays in the store, so each case needs a fresh one.
  for (const Case& c : cases) {
    Store st;
    st.show({"abc", "de"});
    Entry* got = split(st.s, c.p);
    // A dash stands for null on both sides, as no text in the table is one.
    EXPECT_EQ(got ? got->chunk->text() : "-", c.result ? c.result : "-") << c.p;
    EXPECT_EQ(layout(st.s), c.layout) << c.p;
    expect_consistent(st.r);
  }
  Store empty;
  EXPECT_EQ(split(empty.s, 0), nullptr);
}

struct EditCase {
  const char* name;
  std::function<void(Store&)> op;
  std::string value;
  // Left empty where the division into entries does not matter; it is then not compared.
  std::vector<std::string> layout;
};

// GoogleTest finds this by its name and uses it to print a failing case by name rather than as raw
// bytes.
void PrintTo(const EditCase& c, std::ostream* os) { *os << c.name; }

class Edit : public ::testing::TestWithParam<EditCase> {};

TEST_P(Edit, GivesTheText) {
  Store st;
  st.show({"abcde"});
  GetParam().op(st);
  EXPECT_EQ(value(st.s), GetParam().value);
  if (!GetParam().layout.empty()) {
    EXPECT_EQ(layout(st.s), GetParam().layout);
  }
  expect_consistent(st.r);
}

// Each case starts from abcde at 0 in one chunk. span takes a start and a length, whereas remove
// takes a start and an end: remove(1, 3) leaves ade. A strand used as its own source is read as it
// stood before the insert, so abcde put in at 2 gives ab, abcde, cde. An insert at -3 moves what
// follows by its length of 2, so the old text starts at 2 and a gap remains after -1.
const EditCase edit_cases[] = {
    {"StrandIntoItself", [](Store& st) { insert_one(st.r, st.s, 2, whole(st.s)); },
     "ababcdecde", {}},
    {"RangeIntoTheMiddleOfItself", [](Store& st) { insert_one(st.r, st.s, 2, span(st.s, 1, 3)); },
     "abbcdcde", {}},
    {"PastTheEndLeavesAGap",
     [](Store& st) { insert_one(st.r, st.s, 8, span(st.p, 0, 2)); },
     "abcdeab", {"0:ab", "2:cde", "8:ab"}},
    {"RemoveInsideAGapDoesNothing",
     [](Store& st) {
       // The gap runs from 5 to 8. Removing up to 9 still cuts the second ab at 9, and because
       // that chunk is also shown at 0, the cut appears there too. Nothing starts at 6, so no
       // entry is taken out.
       insert_one(st.r, st.s, 8, span(st.p, 0, 2));
       remove(st.s, 6, 9);
     },
     "abcdeab", {"0:a", "1:b", "2:cde", "8:a", "9:b"}},
    {"NegativePositionGoesFirst",
     [](Store& st) { insert_one(st.r, st.s, -3, span(st.p, 3, 2)); },
     "deabcde", {"-3:de", "2:abc", "5:de"}},
    {"RemoveMiddle", [](Store& st) { remove(st.s, 1, 3); }, "ade", {"0:a", "1:de"}},
    {"RemoveEndBeforeStart", [](Store& st) { remove(st.s, 3, 1); }, "abcde", {}},
    {"RemoveAll", [](Store& st) { remove(st.s, 0, 99); }, "", {}},
    {"RangeAtTheEndIsEmpty", [](Store& st) { insert_one(st.r, st.s, 0, span(st.p, 5, 2)); },
     "abcde", {}},
    {"RangeBelowZeroIsEmpty", [](Store& st) { insert_one(st.r, st.s, 0, span(st.p, -1, 2)); },
     "abcde", {}},
    {"RangeRunsToTheEnd", [](Store& st) { insert_one(st.r, st.s, 0, span(st.p, 3, 99)); },
     "deabcde", {}},
    {"NegativeLengthRunsToTheEnd",
     [](Store& st) { insert_one(st.r, st.s, 0, span(st.p, 2, -1)); }, "cdeabcde", {}},
    {"StrandRangeRunsToTheEnd", [](Store& st) { insert_one(st.r, st.s, 5, span(st.s, 3, 50)); },
     "abcdede", {}},
    {"StrandRangeNegativeLength",
     [](Store& st) { insert_one(st.r, st.s, 0, span(st.s, 4, -7)); }, "eabcde", {}},
    {"StrandRangeInAGapIsEmpty",
     [](Store& st) {
       insert_one(st.r, st.s, 8, span(st.p, 0, 1));
       // The range 6 to 11 covers the a at 8, but no entry starts at 6, so the whole range reads
       // as empty.
       insert_one(st.r, st.s, 0, span(st.s, 6, 5));
     },
     "abcdea", {}},
    {"StrandRangeStopsBeforeAGap",
     [](Store& st) {
       // The later insert of de at 0 moves every entry on by 2, so this one ends up at 10 and the
       // gap before it keeps its width.
       insert_one(st.r, st.s, 8, span(st.p, 0, 1));
       // 3 + 3 falls in the gap between 5 and 8: only "de" is read.
       insert_one(st.r, st.s, 0, span(st.s, 3, 3));
     },
     "deabcdea", {"0:de", "2:a", "3:bc", "5:de", "10:a"}},
    {"InvalidSourceStopsTheRest",
     [](Store& st) {
       Source bad = whole(st.p);
       bad.name = "missing";
       // The source before the bad one has already gone in and stays, while the one after it is
       // not reached: a single a is added.
       insert(st.r, st.s, 0, {span(st.p, 0, 1), bad, span(st.p, 1, 1)});
     },
     "aabcde", {}},
    {"SeveralSourcesInOrder",
     [](Store& st) { insert(st.r, st.s, 1, {span(st.p, 4, 1), span(st.p, 0, 1)}); },
     "aeabcde", {}},
    {"DestroyedStrandIsNoSource",
     [](Store& st) {
       Strand& t = get_or_create_strand(st.e, 5);
       insert_one(st.r, t, 0, span(st.p, 0, 2));
       destroy_strand(st.e, 5);
       // The source still names strand 5, but only live strands are looked up, so it counts as
       // invalid and nothing is inserted.
       insert_one(st.r, st.s, 0, whole(t));
     },
     "abcde", {}},
};

// The case name becomes part of the test name, so names must be unique and made of letters, digits
// or underscores.
INSTANTIATE_TEST_SUITE_P(Cases, Edit, ::testing::ValuesIn(edit_cases),
                         [](const auto& i) { return std::string(i.param.name); });

TEST(Insert, TwoContiguousChunksFoldIntoOneAction) {
  Store st;
  append(st.p, "abc");
  append(st.p, "de");
  const size_t before = st.e.actions.size();
  // The source is two chunks. The second insert starts where the first ends, both in s and in p,
  // so it extends that action to 3 + 2 = 5.
  insert_one(st.r, st.s, 0, whole(st.p));
  EXPECT_EQ(st.e.actions.size(), before + 1);
  EXPECT_EQ(st.e.actions.back().length, 5);
  EXPECT_EQ(value(st.s), "abcde");
}

// An insert while its strand's text is undone: recording redoes it, and the first action's
// place then cuts the very chunk it puts in. The action still puts in all the bytes it recorded,
// and the next source goes after all of them.
TEST(Insert, NextSourceGoesAfterTheRecordedLengthWhenTheRedoCutsTheChunk) {
  Store st;
  st.show({"abcdef"});
  // This takes back the shown text but not the creation of the strand, which is an action of its
  // own.
  ASSERT_NE(undo(st.e), nullptr);
  ASSERT_EQ(value(st.s), "");
  std::vector<Source> sources = {span(st.p, 0, 6), span(st.p, 0, 6)};
  insert(st.r, st.s, 2, sources);
  // ab|cdef, abcdef put in at 2, then abcdef again at 8.
  EXPECT_EQ(value(st.s), "ababcdefabcdefcdef");
  expect_consistent(st.r);
}

// An insert of two chunks while the strand's text is undone: the redo that the first recording
// starts with cuts the second chunk where the first goes in. The second action still holds the
// whole chunk as it was collected, so the insert adds every byte of its source.
TEST(Insert, AChunkCutByTheRedoBeforeItsActionGoesInWhole) {
  Store st;
  st.show({"abc", "def"});
  ASSERT_NE(undo(st.e), nullptr);
  // The two shown texts folded into one insert, which the first undo took out whole; this one
  // undoes the creation of the strand. The insert below must therefore redo both.
  ASSERT_NE(undo(st.e), nullptr);
  ASSERT_EQ(value(st.s), "");
  insert(st.r, st.s, 4, {span(st.p, 0, 6)});
  // abcd|ef, abcdef put in at 4.
  EXPECT_EQ(value(st.s), "abcdabcdefef");
  expect_consistent(st.r);
}

TEST(Source, ReadingARangeSplitsAtBothEnds) {
  Store st;
  append(st.p, "abcdef");
  std::vector<Chunk*> chunks;
  // Even a read cuts chunks, so a chunk pointer held from before a collect may cover less text
  // afterwards.
  ASSERT_TRUE(collect(st.r, span(st.p, 2, 2), chunks));
  EXPECT_EQ(text(chunks), "cd");
  EXPECT_EQ(chunk_layout(st.p), (std::vector<std::string>{"0:ab", "2:cd", "4:ef"}));
}

TEST(Source, InvalidForms) {
  Store st;
  st.show({"abc"});
  // The first source stays as default constructed, and each of the others has one field spoiled.
  std::vector<Source> bad(5);
  bad[1] = whole(st.p);
  bad[1].account = "nobody";
  bad[2] = whole(st.s);
  bad[2].id = 7;
  bad[3] = whole(st.s);
  bad[3].name = "p";  // a permascroll's name is not an EDL's
  bad[4] = whole(st.p);
  bad[4].server = "";
  for (const Source& s : bad) {
    std::vector<Chunk*> chunks;
    EXPECT_FALSE(collect(st.r, s, chunks));
    // A failed collect must also leave no chunks behind.
    EXPECT_TRUE(chunks.empty());
  }
}

// In the first case 0 + 3 meets 3, giving 0,5; the last piece continues that at 5, but q lies
// between them, so it stays apart. In the second, 0 + 2 does not reach 5, while 5 + 2 meets 7 and
// gives 5,3. Showing the same range twice does not merge, since 0 + 2 is not 0.
TEST(Ranges, MergeOnlyNeighboursThatContinue) {
  struct Case {
    std::vector<std::pair<char, std::pair<int, int>>> shown;  // permascroll, start, length
    std::vector<std::string> ranges;
  } cases[] = {
      {{{'p', {0, 3}}, {'p', {3, 2}}, {'q', {0, 2}}, {'p', {5, 1}}},
       {"s,a,p,0,5", "s,a,q,0,2", "s,a,p,5,1"}},
      {{{'p', {0, 2}}, {'p', {5, 2}}, {'p', {7, 1}}}, {"s,a,p,0,2", "s,a,p,5,3"}},
      {{{'p', {0, 2}}, {'p', {0, 2}}}, {"s,a,p,0,2", "s,a,p,0,2"}},
  };
  for (const Case& c : cases) {
    Store st;
    append(st.p, "abcdefgh");
    append(st.q, "xy");
    int32_t at = 0;
    for (auto [name, range] : c.shown) {
      insert_one(st.r, st.s, at, span(name == 'p' ? st.p : st.q, range.first, range.second));
      at += range.second;
    }
    EXPECT_EQ(describe(strand_ranges(st.s)), c.ranges);
  }
}

// The bounds are offsets in the permascroll, not positions in the strand, and -1 as the second
// means no upper bound. With 0 and 3 the chunk cd ends at 4, past the bound, so it is left out
// whole and only 0,2 remains.
TEST(Ranges, BoundsSelectChunksByTheirPlaceInThePermascroll) {
  Store st;
  st.show({"ab", "cd", "ef"});
  struct Case {
    int32_t first, second;
    std::vector<std::string> ranges;
  } cases[] = {
      {0, -1, {"s,a,p,0,6"}},
      {2, -1, {"s,a,p,2,4"}},
      {0, 4, {"s,a,p,0,4"}},
      {0, 3, {"s,a,p,0,2"}},
      {2, 4, {"s,a,p,2,2"}},
      {7, -1, {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(describe(strand_ranges(st.s, c.first, c.second)), c.ranges)
        << c.first << " " << c.second;
  }
}

TEST(Strands, IdsFollowTheMinusOneRule) {
  Store st;  // strand 0 exists
  get_or_create_strand(st.e, 1);
  get_or_create_strand(st.e, 5);
  EXPECT_EQ(get_or_create_strand(st.e, -1).id, 6);
  EXPECT_TRUE(destroy_strand(st.e, 6));
  EXPECT_FALSE(destroy_strand(st.e, 6));
  EXPECT_EQ(st.e.live_strand(6), nullptr);
  // The id of a destroyed strand is not handed out again: after 6 comes 7.
  EXPECT_EQ(get_or_create_strand(st.e, -1).id, 7);
  // Only -1 asks for the next id. Any other negative number is taken as given, and sorts first in
  // the map.
  Strand& neg = get_or_create_strand(st.e, -4);
  EXPECT_EQ(neg.id, -4);
  EXPECT_EQ(st.e.strands.begin()->first, -4);
}

TEST(Strands, DestroyedStrandComesBackTheSameAndEmpty) {
  Store st;
  Strand& two = get_or_create_strand(st.e, 2);
  append(st.p, "abc");
  insert_one(st.r, two, 0, whole(st.p));
  EXPECT_TRUE(destroy_strand(st.e, 2));
  EXPECT_TRUE(two.destroyed);
  EXPECT_TRUE(two.content.empty());
  // Creating the id again revives the same object, so references to a destroyed strand stay valid,
  // but its text does not return.
  EXPECT_EQ(&get_or_create_strand(st.e, 2), &two);
  EXPECT_FALSE(two.destroyed);
  EXPECT_EQ(value(two), "");
  expect_consistent(st.r);
}

TEST(Names, EdlAndPermascrollOfOneNameStayApart) {
  Registry r;
  // The empty string is a valid server and account name, not a sign of absence.
  Account& a = r.get_server("").get_account("");
  Edl& e = a.get_edl("x");
  Permascroll& p = a.get_permascroll("x");
  EXPECT_EQ(a.find_edl("x"), &e);
  EXPECT_EQ(a.find_permascroll("x"), &p);
  EXPECT_EQ(a.edls.size(), 1u);
  EXPECT_EQ(a.permascrolls.size(), 1u);
  EXPECT_EQ(r.find_server("")->name, "");
}

TEST(Names, ByteOrderWithShorterPrefixFirst) {
  Registry r;
  for (const char* n : {"b", "\xff", "a", "ab", ""}) r.get_server(n);
  std::vector<std::string> order;
  for (auto& [n, s] : r.servers) order.push_back(n);
  // The byte 0xff must come last even where char is signed, so the order has to compare bytes as
  // unsigned.
  EXPECT_EQ(order, (std::vector<std::string>{"", "a", "ab", "b", "\xff"}));
}

TEST(Append, EachTextIsOneNewChunk) {
  Registry r;
  Permascroll& p = scroll(r, "p");
  EXPECT_EQ(append(p, ""), nullptr);
  // A text ends at its first null byte. Here nothing comes before it, so the result is null as for
  // an empty text, while cde with a null after it keeps its three bytes.
  EXPECT_EQ(append(p, std::string_view("\0x", 2)), nullptr);
  append(p, "ab");
  append(p, std::string_view("cde\0f", 5));
  EXPECT_EQ(chunk_layout(p), (std::vector<std::string>{"0:ab", "2:cde"}));
}

// Short texts, texts that just fill or overflow what is left of the permascroll's storage, and
// texts longer than any of its blocks: every chunk keeps its own bytes, before and after splits.
TEST(Append, TextsOfEverySizeStayWholeThroughSplits) {
  Registry r;
  Permascroll& p = scroll(r, "p");
  Strand& s = get_or_create_strand(edl(r), 0);
  std::string all;
  std::vector<std::string> texts;
  const size_t sizes[] = {1, 7, 255, 256, 300, 4000, 70000, 2, 65536, 131073};
  for (int round = 0; round < 3; ++round) {
    for (size_t n : sizes) {
      std::string t(n, '\0');
      for (size_t i = 0; i < n; ++i) t[i] = static_cast<char>('a' + (all.size() + i) % 23);
      ASSERT_NE(append(p, t), nullptr);
      all += t;
      texts.push_back(t);
    }
  }
  insert_one(r, s, 0, whole(p));
  EXPECT_EQ(permascroll_text(p), all);
  size_t i = 0;
  p.chunks.for_each([&](const Chunk& c) { EXPECT_EQ(c.text(), texts[i++]) << c.start; });
  for (int64_t at : {int64_t{3}, int64_t{300}, int64_t{70001}, int64_t(all.size() - 5)}) {
    ASSERT_NE(split(p, at), nullptr) << at;
  }
  // Cuts in every block, each found from its start alone.
  for (int64_t at = 1; at < static_cast<int64_t>(all.size()); at += 4999) split(p, at);
  p.chunks.for_each([&](const Chunk& c) {
    EXPECT_EQ(c.text(), std::string_view(all).substr(static_cast<size_t>(c.start), c.size));
  });
  EXPECT_EQ(value(s), all);
  expect_consistent(r);
}

}  // namespace
}  // namespace documents::testing
