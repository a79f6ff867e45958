/*
 * Checks the key/value text form of a slice in both directions: slices built in memory are written
 * and compared as text, and text is read back into the store and inspected. Two lines make a pair,
 * either a cell with its value or a connection from one cell to its neighbour along a dimension.
 * The store outlives each test, so tests use slice names of their own, and to read into a
 * seemingly empty store they first destroy the slices they wrote. The last tests feed cut,
 * overlong and random input.
 */
#include "tests/fixture.h"

#include <algorithm>
#include <cstring>
#include <random>

namespace cellfiles::testing {
namespace {

// Reads from memory, so no file of this name is needed; "test.krs" just turns up in the damage
// message. The default slice serves keys that have no bar.
ReadResult read(std::string_view text, const std::string& default_slice = "kvdefault") {
  return read_key_value(text, default_slice, "test.krs");
}

Slice* chain(const std::string& name) { return default_chain_slice(name); }

TEST(KeyValueWriter, ExactBytesOfASmallSlice) {
  Slice* s = chain("kvexact");
  Cell* dim = new_dimension("d.kvx");
  Cell* a = create_cell(s, 1, "a");
  Cell* b = create_cell(s, 2, "two\nlines");
  create_cell(s, 103, "after 2");  // bucket 2 of 101, behind cell 2
  Cell* c = create_cell(s, 3, "");
  create_cell(s, 4, "gone");
  destroy_cell(s, 4);
  hang(b, a, dim);
  set_clone_head(c, a);
  const std::string d = value_of(dim);
  // Cell pairs come before connection pairs, and cells go by bucket, not by id or age: 103 % 101
  // is 2, so cell 103 follows cell 2 and precedes cell 3. The dimension's name carries a running
  // number, so it is spliced in rather than spelled out.
  const std::string expected =
      "KEY=1|kvexact\nVAL=a\n"
      "KEY=2|kvexact\nVAL=two^nlines\n"
      "KEY=103|kvexact\nVAL=after 2\n"
      "KEY=3|kvexact\nVAL=a\n"  // a clone shows its head's value
      "KEY=4|kvexact\nVAL=\n"   // destroyed cells are written too
      "KEY=1|kvexact+" + d + "\nVAL=2|kvexact\n"
      "KEY=1|kvexact+d.clone\nVAL=3|kvexact\n"  // the clone position comes last
      "KEY=2|kvexact-" + d + "\nVAL=1|kvexact\n"
      "KEY=3|kvexact-d.clone\nVAL=1|kvexact\n";
  EXPECT_EQ(key_value_text(*s), expected);
  TempDir dir;
  std::string path = dir.file("exact.krs");
  ASSERT_TRUE(save_slice(s, &path));
  EXPECT_EQ(read_file(path), expected);
}

TEST(KeyValueWriter, RingIsWrittenAsPosAndNegPairsOfEveryPosition) {
  Slice* s = chain(unique("kvring"));
  Cell* dim = new_dimension();
  Cell* a = create_cell(s, 1, "A");
  Cell* b = create_cell(s, 2, "B");
  Cell* c = create_cell(s, 3, "C");
  hang(b, a, dim);
  hang(c, b, dim);
  hang(a, c, dim);  // closes the ring
  std::string text = key_value_text(*s);
  const std::string n = s->name, d = value_of(dim);
  // Three links give six pairs, as each link is written from both of its ends. The link from 3 to
  // 1 is written like the others, so nothing in the text marks where the ring was closed.
  for (auto [from, to] : {std::pair{1, 2}, {2, 3}, {3, 1}}) {
    EXPECT_NE(text.find("KEY=" + std::to_string(from) + "|" + n + "+" + d + "\nVAL=" + std::to_string(to) + "|" + n + "\n"),
              std::string::npos)
        << from << " to " << to;
    EXPECT_NE(text.find("KEY=" + std::to_string(to) + "|" + n + "-" + d + "\nVAL=" + std::to_string(from) + "|" + n + "\n"),
              std::string::npos)
        << to << " from " << from;
  }
}

TEST(KeyValueReader, CellsValuesAndLinksComeBack) {
  Cell* dim = new_dimension();
  std::string d = value_of(dim);
  // Connection pairs before the cell pairs: the cells are read first all the same.
  std::string text = "KEY=1|kvread+" + d + "\nVAL=2|kvread\n" +
                     "KEY=1|kvread\nVAL=first\nKEY=2|kvread\nVAL=two^nlines and ^n^n\n";
  ReadResult r = read(text);
  ASSERT_TRUE(r.slice);
  EXPECT_EQ(r.slice->name, "kvread");
  EXPECT_FALSE(r.damage);
  EXPECT_EQ(r.printed, "");
  Cell* one = find_cell(r.slice, 1);
  Cell* two = find_cell(r.slice, 2);
  ASSERT_TRUE(one && two);
  EXPECT_EQ(one->value, "first");
  EXPECT_EQ(two->value, "two\nlines and \n\n");
  EXPECT_EQ(rank_ids(one, dim), (std::vector<int32_t>{1, 2}));
}

TEST(KeyValueReader, LineEndsIdsAndSkippedPairs) {
  struct Case {
    const char* name;
    std::string text;
    std::vector<std::pair<int32_t, std::string>> cells;  // in the result slice
  } cases[] = {
      {"crlf", "KEY=5|kvcrlf\r\nVAL=five\r\nKEY=6|kvcrlf\r\nVAL=six\r\n", {{5, "five"}, {6, "six"}}},
      {"lfcr", "KEY=5|kvlfcr\n\rVAL=five\n\rKEY=6|kvlfcr\n\rVAL=six\n\r", {{5, "five"}, {6, "six"}}},
      {"n skipped", "KEY=n|kvn\nVAL=skipped\nKEY=7|kvn\nVAL=seven\n", {{7, "seven"}}},
      {"atoi", "KEY= 12abc|kvatoi\nVAL=x\nKEY=junk|kvatoi\nVAL=zero\n", {{12, "x"}, {0, "zero"}}},
      {"any four bytes", "XXXX8|kvfour\nYYYYeight\n", {{8, "eight"}}},
      {"short lines", "K\n\nKEY=9|kvshort\nVAL=nine\n", {}},
      {"huge id", "KEY=99999999999|kvhuge\nVAL=max\n", {{INT32_MAX, "max"}}},
  };
  // The rows fix how lenient the reader is. CR LF and LF CR each count as one line end; taken as
  // two they would add empty lines and shift the pairing, since an empty line is a line too. The
  // first four bytes of a line are dropped unseen, so "XXXX8" means id 8. Ids are read up to the
  // first non-digit, " 12abc" giving 12 and "junk" 0, and one that is too large becomes INT32_MAX.
  for (const Case& c : cases) {
    ReadResult r = read(c.text);
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(r.damage);
    if (c.cells.empty()) {
      // "K" and "" make a pair whose key is the empty id in the default slice.
      ASSERT_TRUE(r.slice);
      EXPECT_EQ(r.slice->name, "kvdefault");
      // The result slice is that of the first cell pair, but reading goes on: cell 9 still lands
      // in the slice its own key names.
      EXPECT_TRUE(find_cell(chain("kvshort"), 9));
      continue;
    }
    ASSERT_TRUE(r.slice);
    for (auto& [id, value] : c.cells) {
      Cell* cell = find_cell(r.slice, id);
      ASSERT_TRUE(cell) << id;
      EXPECT_EQ(cell->value, value);
    }
  }
}

TEST(KeyValueReader, KeyWithoutBarTakesTheDefaultSlice) {
  std::string slice = unique("kvbare");
  ReadResult r = read("KEY=3\nVAL=bare\n", slice);
  ASSERT_TRUE(r.slice);
  EXPECT_EQ(r.slice->name, slice);
  EXPECT_EQ(find_cell(r.slice, 3)->value, "bare");
}

TEST(KeyValueReader, NoCellPairGivesNoSlice) {
  // A slice is returned for cell pairs alone. A pair with id n is skipped, and a connection pair
  // by itself does not count, even though it names a slice.
  EXPECT_FALSE(read("").slice);
  EXPECT_FALSE(read("KEY=n|x\nVAL=y\n").slice);
  EXPECT_FALSE(read("KEY=1|x+d.none\nVAL=2|x\n").slice);
}

TEST(KeyValueReader, RegistersDimensionsOfTheFileBeforeLinking) {
  std::string d = unique("d.kvown");
  std::string text = "KEY=1|kvown\nVAL=" + d + "\nKEY=2|kvown\nVAL=x\nKEY=3|kvown\nVAL=y\n" +
                     "KEY=2|kvown+" + d + "\nVAL=3|kvown\n";
  // Nothing has registered this dimension beforehand. Cell 1 becomes it through its value, and
  // that has to happen before the connection pair looks the name up, or the link from 2 to 3 would
  // be dropped.
  ReadResult r = read(text);
  Cell* dim = find_dimension(d);
  ASSERT_TRUE(dim);
  EXPECT_EQ(dim, find_cell(r.slice, 1));
  EXPECT_EQ(rank_ids(find_cell(r.slice, 2), dim), (std::vector<int32_t>{2, 3}));
}

TEST(KeyValueReader, UnknownDimensionDropsThePairButMakesItsCells) {
  ReadResult r = read("KEY=1|kvunknown\nVAL=a\nKEY=1|kvunknown+d.never registered\nVAL=4|kvunknown\n");
  EXPECT_FALSE(r.damage);
  // Cell 4 has no cell pair of its own; it exists because the connection names it as a neighbour.
  // An unknown dimension is not damage, so the rest of a file would still be read.
  EXPECT_EQ(live_ids(r.slice), (std::vector<int32_t>{1, 4}));
  EXPECT_TRUE(find_cell(r.slice, 1)->positions.empty());
}

TEST(KeyValueReader, NeighbourInAnotherSliceIsCreatedThere) {
  Cell* dim = new_dimension();
  std::string other = unique("kvother");
  ReadResult r = read("KEY=1|kvhome\nVAL=a\nKEY=1|kvhome+" + value_of(dim) + "\nVAL=5|" + other + "\n");
  // A slice that is named without server or account is found under the empty server and the empty
  // account.
  Slice* o = find_slice(find_account(find_server(""), ""), other);
  ASSERT_TRUE(o);
  Cell* five = find_cell(o, 5);
  ASSERT_TRUE(five);
  EXPECT_EQ(next_cell(find_cell(r.slice, 1), dim), five);
}

TEST(KeyValueReader, OwnSliceChildAfterForeignChildStaysApart) {
  // P (written slice) has a child Q of another slice and its own-slice child R, R continues to S.
  Cell* dim = new_dimension();
  Slice* w = chain(unique("kvP"));
  Slice* q_slice = chain(unique("kvQ"));
  Cell* p = create_cell(w, 1, "P");
  Cell* r = create_cell(w, 2, "R");
  Cell* s = create_cell(w, 3, "S");
  Cell* q = create_cell(q_slice, 1, "Q");
  hang(r, p, dim);
  hang(s, r, dim);
  // Q is hung on P last and goes in directly behind it, pushing R back: the rank is now P, Q, R,
  // S. The two pairs checked below show this, P naming Q as next and R naming Q as previous.
  hang(q, p, dim);
  std::string text = key_value_text(*w);
  const std::string d = value_of(dim);
  EXPECT_NE(text.find("KEY=1|" + w->name + "+" + d + "\nVAL=1|" + q_slice->name + "\n"), std::string::npos);
  EXPECT_NE(text.find("KEY=2|" + w->name + "-" + d + "\nVAL=1|" + q_slice->name + "\n"), std::string::npos);
  // Read back as into an empty store: both slices destroyed, their cells cut loose.
  destroy_slice(w);
  destroy_slice(q_slice);
  ReadResult back = read(text);
  Cell* p2 = find_cell(back.slice, 1);
  Cell* r2 = find_cell(back.slice, 2);
  Cell* q2 = find_cell(q_slice, 1);
  ASSERT_TRUE(p2 && r2 && q2);
  EXPECT_EQ(rank_ids(p2, dim), (std::vector<int32_t>{1, 1}));  // P, then Q
  EXPECT_EQ(next_cell(p2, dim), q2);
  // The link from Q to R would need the plus pair of Q, which belongs to the other slice and is
  // not in this text. The minus pair of R names Q but does not join them, so one rank of four
  // comes back as two ranks of two.
  EXPECT_EQ(previous_cell(r2, dim), nullptr);
  EXPECT_EQ(rank_ids(r2, dim), (std::vector<int32_t>{2, 3}));
}

TEST(KeyValueReader, SliceWithSignInItsNameDoesNotComeBack) {
  Slice* s = chain(unique("kv-minus"));
  create_cell(s, 1, "a");
  std::string text = key_value_text(*s);
  destroy_slice(s);
  // The minus in the slice name looks just like the sign that comes before a dimension, so the key
  // is not taken as that of a cell and cell 1 stays destroyed.
  read(text);
  EXPECT_TRUE(live_ids(s).empty());
}

TEST(KeyValueReader, SecondReadCreatesNothingButLogsValuesAgain) {
  Cell* dim = new_dimension();
  std::string text = "KEY=1|kvtwice\nVAL=a\nKEY=2|kvtwice\nVAL=b\nKEY=1|kvtwice+" + value_of(dim) + "\nVAL=2|kvtwice\n";
  Slice* s = read(text).slice;
  std::size_t cells = s->cells.size(), records = s->log.size();
  read(text);
  EXPECT_EQ(s->cells.size(), cells);
  // Each value: unedit of the old and edit of the new; the link is already there.
  EXPECT_EQ(s->log.size(), records + 4);
  EXPECT_EQ(rank_ids(find_cell(s, 1), dim), (std::vector<int32_t>{1, 2}));
}

TEST(KeyValueReader, LoadIsUndoneRecordByRecord) {
  Cell* dim = new_dimension();
  Slice* s = chain(unique("kvundo"));
  std::string text = "KEY=1|" + s->name + "\nVAL=a\nKEY=2|" + s->name + "\nVAL=b\nKEY=1|" + s->name + "+" +
                     value_of(dim) + "\nVAL=2|" + s->name + "\n";
  read(text);
  // create 1, edit 1, create 2, edit 2, link.
  ASSERT_EQ(s->log.size(), 5u);
  const LogRecord* r = undo(s);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->kind, RecordKind::link);
  EXPECT_EQ(next_cell(find_cell(s, 1), dim), nullptr);
  // This takes back the edit and not the creation, so cell 2 can still be found, with the empty
  // value it was created with.
  undo(s);
  EXPECT_EQ(find_cell(s, 2)->value, "");
  undo_all(s);
  EXPECT_TRUE(live_ids(s).empty());
  while (redo(s)) {
  }
  EXPECT_EQ(rank_ids(find_cell(s, 1), dim), (std::vector<int32_t>{1, 2}));
}

TEST(KeyValueFile, RoundTripInTheSameProcess) {
  Cell* dim = new_dimension();
  Slice* s = chain(unique("kvround"));
  Slice* other = chain(unique("kvround_other"));
  Cell* a = create_cell(s, -1, "line one\nline two");
  Cell* b = create_cell(s, -1, "has ^n inside");
  Cell* c = create_cell(s, -1, "c");
  Cell* ring1 = create_cell(s, -1, "r1");
  Cell* ring2 = create_cell(s, -1, "r2");
  Cell* gone = create_cell(s, -1, "gone");
  Cell* clone = create_cell(s, -1);
  Cell* far = create_cell(other, 1, "far");
  hang(b, a, dim);
  hang(c, b, dim);
  hang(far, c, dim);  // continues into another slice
  hang(ring2, ring1, dim);
  hang(ring1, ring2, dim);
  set_clone_head(clone, a);
  destroy_cell(s, gone->id);
  TempDir dir;
  std::string path = dir.file("round.krs");
  ASSERT_TRUE(save_slice(s, &path));
  // Destroyed cells keep their objects, and reading the same ids revives them, which is why the
  // old pointers can be compared after the load. The other slice is destroyed as well, so that the
  // return of its cell can be put down to the connection from c.
  destroy_slice(s);
  destroy_slice(other);
  ASSERT_TRUE(live_ids(s).empty());

  Slice* back = load_slice(path);
  ASSERT_EQ(back, s);  // the slice of the same name, revived
  EXPECT_FALSE(s->destroyed);
  EXPECT_EQ(a->value, "line one\nline two");
  EXPECT_EQ(b->value, "has \n inside");  // "^n" in a value comes back as a newline
  // The file has a pair for the destroyed cell too, with an empty value and no sign that it was
  // destroyed, so loading brings it back alive but empty.
  EXPECT_FALSE(gone->destroyed);
  EXPECT_EQ(gone->value, "");
  EXPECT_EQ(clone_head_of(clone), a);
  EXPECT_EQ(value_of(clone), a->value);
  EXPECT_EQ(rank_ids(a, dim), (std::vector<int32_t>{a->id, b->id, c->id, 1}));
  EXPECT_EQ(next_cell(c, dim), far);
  EXPECT_FALSE(far->destroyed);
  EXPECT_EQ(far->value, "");  // only its cell came back, through the connection
  EXPECT_EQ(next_cell(ring2, dim), ring1);
  EXPECT_EQ(next_cell(ring1, dim), ring2);
  EXPECT_TRUE(position_of(ring1, dim)->ring);
}

TEST(KeyValueFile, SaveUsesTheDefaultFileNameInTheCurrentDirectory) {
  TempDir dir;
  std::filesystem::path was = std::filesystem::current_path();
  std::filesystem::current_path(dir.path);
  Slice* s = chain(unique("kvdefname"));
  create_cell(s, 1, "x");
  bool saved = save_slice(s, nullptr);
  // The current directory belongs to the whole process. It is put back before the first ASSERT,
  // which could leave the test early and strand later tests in a directory that is gone.
  std::filesystem::current_path(was);
  ASSERT_TRUE(saved);
  EXPECT_EQ(read_file(dir.file(s->name + ".krs")), "KEY=1|" + s->name + "\nVAL=x\n");
  EXPECT_EQ(dir.names().size(), 1u);
}

// A small file cut at every byte: what lies before the cut is read whole, nothing after it, and
// a cut inside a pair is reported.
TEST(KeyValueReader, TruncatedAtEveryByte) {
  Cell* dim = new_dimension();
  Slice* src = chain(unique("kvcut"));
  std::vector<Cell*> cells;
  for (const char* v : {"alpha", "be\nta", "", "delta delta"}) cells.push_back(create_cell(src, -1, v));
  for (std::size_t i = 1; i < cells.size(); ++i) hang(cells[i], cells[i - 1], dim);
  const std::string text = key_value_text(*src);
  // The values are copied now, because the loop destroys and rereads these same cells.
  std::vector<std::string> values;
  for (Cell* c : cells) values.push_back(c->value);
  // Offsets at which a pair ends.
  std::vector<std::size_t> ends;
  for (std::size_t i = 0, lines = 0; i < text.size(); ++i)
    if (text[i] == '\n' && ++lines % 2 == 0) ends.push_back(i + 1);
  std::size_t cell_pairs = cells.size();
  for (std::size_t cut = 0; cut <= text.size(); ++cut) {
    SCOPED_TRACE(cut);
    // Without this, cells revived by the previous, shorter cut would still be alive and hide a
    // pair that was not read.
    destroy_slice(src);
    ReadResult r = read(std::string_view(text).substr(0, cut));
    // Counts the pair ends at or before the cut, which is the number of whole pairs. A cut right
    // behind a key line is no pair end, so it counts as damage although the line itself is
    // complete.
    std::size_t complete = static_cast<std::size_t>(std::upper_bound(ends.begin(), ends.end(), cut) - ends.begin());
    bool at_end_of_pair = cut == 0 || std::find(ends.begin(), ends.end(), cut) != ends.end();
    EXPECT_EQ(bool(r.damage), !at_end_of_pair);
    if (r.damage) {
      // Damage is placed at the start of the unfinished pair, not at the cut, even when the key
      // line was whole.
      EXPECT_EQ(r.damage->offset, complete ? ends[complete - 1] : 0);
      EXPECT_EQ(r.printed, "Cell file 'test.krs' is damaged at byte " + std::to_string(r.damage->offset) + ": " +
                               r.damage->reason + "; nothing after it was read\n");
    }
    std::size_t live = std::min(complete, cell_pairs);
    for (std::size_t i = 0; i < cells.size(); ++i) {
      EXPECT_EQ(!cells[i]->destroyed, i < live) << i;
      if (i < live) {
        EXPECT_EQ(cells[i]->value, values[i]) << i;
      }
    }
    // Each posward pair read links one more cell (pairs alternate negward and posward).
    if (complete >= cell_pairs && complete > 0) {
      std::size_t links = 0;
      for (std::size_t i = 1; i < cells.size(); ++i)
        if (previous_cell(cells[i], dim) == cells[i - 1]) ++links;
      std::size_t connection_pairs = complete - cell_pairs;
      // Four cells in a row give six connection pairs, in the order plus, minus, plus, minus,
      // plus, minus. One pair read gives (1 + 1) / 2 = 1 link, two still give 1, three give 2, and
      // all six give 7 / 2 = 3.
      EXPECT_EQ(links, (connection_pairs + 1) / 2);
    }
  }
}

TEST(KeyValueReader, NulByteStopsTheRead) {
  // The NUL is added as a char, since a literal converted from a pointer would end there. Unlike a
  // cut, the damage lies at the NUL itself, yet the whole second pair is lost with it, and the
  // third is never reached.
  std::string text = std::string("KEY=1|kvnul\nVAL=ok\nKEY=2|kvnul\nVAL=b") + '\0' + "d\nKEY=3|kvnul\nVAL=c\n";
  ReadResult r = read(text);
  ASSERT_TRUE(r.damage);
  EXPECT_EQ(r.damage->offset, text.find('\0'));
  EXPECT_EQ(r.damage->reason, "a NUL byte");
  EXPECT_EQ(live_ids(r.slice), (std::vector<int32_t>{1}));
}

TEST(KeyValueReader, LongLinesAreReadWhole) {
  std::string value(100000, 'v');
  ReadResult r = read("KEY=1|kvlong\nVAL=" + value + "\nKEY=2|kvlong\nVAL=after\n");
  EXPECT_FALSE(r.damage);
  EXPECT_EQ(find_cell(r.slice, 1)->value, value);
  EXPECT_EQ(find_cell(r.slice, 2)->value, "after");
  destroy_slice(r.slice);  // a value this long would stop the binary reader of the other tests
}

TEST(KeyValueReader, RandomBytesNeverCrash) {
  // The fixed seed makes every run use the same inputs, so a failure can be repeated. Rounds share
  // the store, and later texts meet whatever earlier ones left in it.
  std::mt19937 random(4);
  const char* pieces[] = {"KEY=", "VAL=", "|", "+", "-", "\n", "\r", "^n", "d.", "d.rnd", "1", "n", "kvrnd", "\0"};
  for (int round = 0; round < 300; ++round) {
    std::string text;
    std::size_t n = random() % 80;
    for (std::size_t i = 0; i < n; ++i) {
      if (random() % 3 == 0) text.push_back(static_cast<char>(random()));
      else {
        const char* p = pieces[random() % std::size(pieces)];
        // The last piece is a lone NUL with strlen 0; taking at least one byte puts that NUL into
        // the text.
        text.append(p, std::max<std::size_t>(1, std::strlen(p)));
      }
    }
    ReadResult r = read(text, "kvrnd");
    if (r.slice) {
      EXPECT_FALSE(r.slice->destroyed);
    }
    if (r.damage) {
      EXPECT_LE(r.damage->offset, text.size());
    }
  }
}

}  // namespace
}  // namespace cellfiles::testing
