/*
 * Checks the binary reader and writer in two ways. Some tests build a file byte by byte with known
 * offsets, then cut, corrupt or mutate it and compare what the reader kept and reported. Others
 * build cells with store operations, write the whole store out, read it back and look at the
 * links. The tests share one store, so those that make records do so under a server name from
 * unique() and look only at their own slices.
 */
#include "cellstore/files/byte_io.h"
#include "tests/fixture.h"

#include <random>

namespace cellfiles::testing {
namespace {

using namespace std::string_literals;

Account* account_of(const std::string& server) { return create_account(create_server(server), "a"); }

// A file built by hand: one server with one account "a" and slice "s" holding `values` as
// cells 1, 2, ... (ids 10, 20, ...), then `ranks` of dimension cell `dim_number`. Records where
// each cell's value and each rank number ends.
struct Crafted {
  std::string bytes;
  // Offsets just past each cell's NUL: a file cut at `cell_ends[i]` or later holds cell i whole.
  std::vector<std::size_t> cell_ends;
  std::size_t cells_from = 0;  // where the cells start, after their count
  // One entry per rank number only; the zeros that close the lists are not recorded.
  std::vector<std::size_t> number_ends;
};

// Each count is followed by its records, nested server, account, slice, cell. A rank names cells
// by their number, counted from 1 in file order, not by id: the numbers {2, 3} mean the cells with
// ids 20 and 30.
Crafted craft(const std::string& server, const std::vector<std::string>& values, int32_t dim_number,
              const std::vector<int32_t>& rank) {
  Crafted c;
  put_int32(c.bytes, 1);
  put_string(c.bytes, server);
  put_int32(c.bytes, 1);
  put_string(c.bytes, "a");
  put_int32(c.bytes, 1);
  put_string(c.bytes, "s");
  put_int32(c.bytes, static_cast<int32_t>(values.size()));
  c.cells_from = c.bytes.size();
  for (std::size_t i = 0; i < values.size(); ++i) {
    put_int32(c.bytes, static_cast<int32_t>(10 * (i + 1)));
    put_string(c.bytes, values[i]);
    c.cell_ends.push_back(c.bytes.size());
  }
  put_int32(c.bytes, dim_number);
  for (int32_t n : rank) {
    put_int32(c.bytes, n);
    c.number_ends.push_back(c.bytes.size());
  }
  // Zero can end each list because cell numbers start at 1. The three zeros are read at different
  // levels, so dropping one leaves the file cut.
  put_int32(c.bytes, 0);  // end of the rank
  put_int32(c.bytes, 0);  // end of the dimension's ranks
  put_int32(c.bytes, 0);  // end of the dimensions
  return c;
}

TEST(BinaryReader, ReadsAHandMadeFile) {
  std::string server = unique("bin-hand");
  Crafted c = craft(server, {"d.dim", "one", "two", "three"}, 1, {2, 3, 4});
  ReadResult r = read_binary(c.bytes, "hand.bin");
  EXPECT_FALSE(r.damage);
  // Each value counts its length plus one for the NUL: 6 + 4 + 4 + 6 = 20.
  EXPECT_EQ(r.printed, "Total string length: 20\n");
  EXPECT_EQ(r.total_string_length, 20);
  Slice* s = find_slice(find_account(find_server(server), "a"), "s");
  ASSERT_TRUE(s);
  EXPECT_EQ(live_ids(s), (std::vector<int32_t>{10, 20, 30, 40}));
  Cell* dim = find_cell(s, 10);
  EXPECT_EQ(rank_ids(find_cell(s, 20), dim), (std::vector<int32_t>{20, 30, 40}));
  // Dimension names are not registered while reading.
  EXPECT_NE(find_dimension("d.dim"), dim);
}

TEST(BinaryReader, TruncatedAtEveryByte) {
  std::string server = unique("bin-cut");
  const std::vector<std::string> values{"d.dim", "first value", "", "third\nvalue"};
  Crafted c = craft(server, values, 1, {2, 3, 4});
  // The bound is inclusive, so the last round reads the whole file and is the only one expected to
  // show no damage.
  for (std::size_t cut = 0; cut <= c.bytes.size(); ++cut) {
    SCOPED_TRACE(cut);
    // Clears what the previous round read; otherwise cells left from a shorter cut would pass for
    // cells read in this one.
    destroy_server(find_server(server));
    ReadResult r = read_binary(std::string_view(c.bytes).substr(0, cut), "cut.bin");
    EXPECT_EQ(bool(r.damage), cut < c.bytes.size());
    Server* sv = find_server(server);
    Slice* s = sv ? find_slice(find_account(sv, "a"), "s") : nullptr;
    // A count the rest cannot hold stops the read before any cell.
    bool count_fits = cut - std::min(cut, c.cells_from) >= smallest_record * values.size();
    int64_t total = 0;
    for (std::size_t i = 0; i < values.size(); ++i) {
      Cell* cell = find_cell(s, static_cast<int32_t>(10 * (i + 1)));
      // The first cell ends 10 bytes after the cell count, yet four cells need at least 4 * 5 = 20
      // bytes. Cuts from 10 to 19 bytes after the count therefore hold that cell whole but must
      // not produce it.
      EXPECT_EQ(bool(cell), count_fits && cut >= c.cell_ends[i]) << i;
      if (cell) {
        EXPECT_EQ(cell->value, values[i]);
        total += static_cast<int64_t>(values[i].size()) + 1;
      }
    }
    EXPECT_EQ(r.total_string_length, total);
    EXPECT_NE(r.printed.find("Total string length: " + std::to_string(total) + "\n"), std::string::npos);
    if (r.damage) {
      EXPECT_NE(r.printed.find("Cell file 'cut.bin' is damaged at byte " + std::to_string(r.damage->offset) + ": "),
                std::string::npos);
      // Equality is allowed: when the cut falls between two items, the next read fails right at
      // the end of the data.
      EXPECT_LE(r.damage->offset, cut);
    }
    // Ranks come after the cells, so links are looked at only once the cells they join exist.
    if (cut >= c.cell_ends.back()) {
      Cell* dim = find_cell(s, 10);
      // A link is made once the number of its lower cell is read whole.
      EXPECT_EQ(bool(next_cell(find_cell(s, 20), dim)), cut >= c.number_ends[1]);
      EXPECT_EQ(bool(next_cell(find_cell(s, 30), dim)), cut >= c.number_ends[2]);
    }
  }
}

TEST(BinaryReader, BadCountsNumbersAndStringsStopTheRead) {
  struct Case {
    const char* name;
    std::string bytes;
    std::size_t offset;
    const char* reason;
  };
  std::string server = unique("bin-bad");
  // A well-formed file up to and including its cell count. That count is the last four bytes
  // whatever its value, which is why the cases below find its offset as `head(0).size() - 4`.
  auto head = [&](int32_t cells) {
    std::string b;
    put_int32(b, 1);
    put_string(b, server);
    put_int32(b, 1);
    put_string(b, "a");
    put_int32(b, 1);
    put_string(b, "s");
    put_int32(b, cells);
    return b;
  };
  auto with = [](std::string b, std::initializer_list<int32_t> ints) {
    for (int32_t v : ints) put_int32(b, v);
    return b;
  };
  // One whole cell, id 7 with value "v". It is cell number 1, the only number the dimension
  // section may name.
  const std::string one_cell = head(1) + with("", {7}) + "v\0"s;
  const std::size_t after_cell = one_cell.size();
  const std::string huge_string = head(1) + with("", {7}) + std::string(40000, 'x') + '\0';
  // Offsets point at the item at fault, not at where reading stopped. In the rank case the
  // dimension number sits at `after_cell`, the first rank number 4 bytes on and the bad 99 at 8.
  // With the final zero missing, four numbers fill 16 bytes and the fifth read fails there.
  Case cases[] = {
      {"huge server count", with("", {INT32_MAX}), 0, "larger than the rest"},
      {"negative server count", with("", {-5}), 0, "negative count (-5)"},
      {"huge cell count", head(1 << 30), head(0).size() - 4, "larger than the rest"},
      {"negative cell count", head(-1), head(0).size() - 4, "negative count"},
      {"dimension out of range", one_cell + with("", {2, 1, 0, 0, 0}), after_cell, "cell number 2 is not among the 1"},
      {"negative dimension", one_cell + with("", {-1}), after_cell, "cell number -1"},
      {"rank cell out of range", one_cell + with("", {1, 1, 99, 0, 0, 0}), after_cell + 8, "cell number 99"},
      {"string too long", huge_string, head(1).size() + 4, "longer than 32767"},
      {"missing final zero", one_cell + with("", {1, 1, 0, 0}), after_cell + 16, "ends inside a number"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ReadResult r = read_binary(c.bytes, "bad.bin");
    ASSERT_TRUE(r.damage);
    EXPECT_EQ(r.damage->offset, c.offset);
    EXPECT_NE(r.damage->reason.find(c.reason), std::string::npos) << r.damage->reason;
  }
  // The one cell read before the damage stays.
  Slice* s = find_slice(find_account(find_server(server), "a"), "s");
  ASSERT_TRUE(s);
  EXPECT_EQ(find_cell(s, 7)->value, "v");
}

TEST(BinaryFile, RoundTripInTheSameProcessCreatesNothingNew) {
  Account* a = account_of(unique("bin-same"));
  Slice* s1 = create_slice(a, "s1");
  Slice* s2 = create_slice(a, "s2");
  Cell* dim = create_cell(s1, -1, "d.dim");
  Cell* p = create_cell(s1, -1, "P\nmulti");
  Cell* r = create_cell(s1, -1, "R");
  Cell* q = create_cell(s2, -1, "Q");
  Cell* ring1 = create_cell(s1, -1, "ring1");
  Cell* ring2 = create_cell(s1, -1, "ring2");
  Cell* clone = create_cell(s2, -1);
  Cell* gone = create_cell(s1, -1, "gone");
  hang(r, p, dim);
  hang(q, p, dim);  // P branches into s2: children Q, R
  // Each of the two cells hangs below the other, which closes a ring.
  hang(ring2, ring1, dim);
  hang(ring1, ring2, dim);
  set_clone_head(clone, p);
  destroy_cell(s1, gone->id);
  // Counted after `gone` was destroyed, so an equal count after the read shows that its table
  // entry was used again, not joined by a new one.
  std::size_t cells = s1->cells.size() + s2->cells.size();
  std::string bytes = binary_bytes();
  ReadResult res = read_binary(bytes, "same.bin");
  EXPECT_FALSE(res.damage);
  EXPECT_EQ(s1->cells.size() + s2->cells.size(), cells);
  EXPECT_FALSE(gone->destroyed);
  // A destroyed cell is written with an empty value, so it comes back live but without its old
  // text "gone".
  EXPECT_EQ(gone->value, "");
  EXPECT_EQ(p->value, "P\nmulti");
  EXPECT_EQ(clone_head_of(clone), p);
  // The branching rank became its pre-order chain P, Q, R; the ring kept its links.
  EXPECT_EQ(rank_ids(p, dim), (std::vector<int32_t>{p->id, q->id, r->id}));
  // R hung directly below P before the read. The file lists the rank as P, Q, R, so reading it
  // moves R below Q.
  EXPECT_EQ(previous_cell(r, dim), q);
  EXPECT_EQ(next_cell(ring2, dim), ring1);
  // The file does not hold the closing link, but the store still had it, and reading the listed
  // pairs leaves it in place.
  EXPECT_TRUE(position_of(ring1, dim)->ring);
}

TEST(BinaryFile, IntoEmptiedSlicesRingsOpenAndBranchesBecomeChains) {
  Account* a = account_of(unique("bin-fresh"));
  Slice* s1 = create_slice(a, "s1");
  Slice* s2 = create_slice(a, "s2");
  Cell* dim = create_cell(s1, -1, "d.dim");
  Cell* p = create_cell(s1, -1, "P");
  Cell* r = create_cell(s1, -1, "R");
  Cell* r2 = create_cell(s1, -1, "R2");
  Cell* q = create_cell(s2, -1, "Q");
  Cell* x = create_cell(s1, -1, "X");
  Cell* y = create_cell(s1, -1, "Y");
  Cell* z = create_cell(s1, -1, "Z");
  hang(r, p, dim);
  hang(r2, r, dim);
  hang(q, p, dim);
  hang(y, x, dim);
  hang(z, y, dim);
  hang(x, z, dim);  // the ring X, Y, Z closed at X
  TempDir dir;
  std::string path = dir.file("fresh.bin");
  ASSERT_TRUE(save_bin(path));
  // Emptied only after the save, so the links checked below must come from the file. The cell
  // pointers taken earlier are used again after the load.
  destroy_slice(s1);
  destroy_slice(s2);
  ASSERT_TRUE(live_ids(s1).empty());
  ::testing::internal::CaptureStdout();
  load_bin(path);
  std::string printed = ::testing::internal::GetCapturedStdout();
  // Only the start of the line is compared, since the total covers the whole store, including what
  // other tests left there.
  EXPECT_EQ(printed.find("Total string length: "), 0u);
  EXPECT_EQ(printed.find("damaged"), std::string::npos);
  // Pre-order: P, then its child Q, then R followed by R2, which hangs below R.
  EXPECT_EQ(rank_ids(p, dim), (std::vector<int32_t>{p->id, q->id, r->id, r2->id}));
  EXPECT_EQ(previous_cell(r, dim), q);
  std::vector<int32_t> ring = rank_ids(x, dim);
  EXPECT_EQ(ring, (std::vector<int32_t>{x->id, y->id, z->id}));
  EXPECT_EQ(next_cell(z, dim), nullptr);  // the closing link is not in the file
  EXPECT_FALSE(position_of(x, dim)->ring);
}

TEST(BinaryFile, LoadIsUndoneRecordByRecord) {
  Account* a = account_of(unique("bin-undo"));
  Slice* s = create_slice(a, "s");
  Cell* dim = create_cell(s, -1, "d.dim");
  Cell* one = create_cell(s, -1, "one");
  Cell* two = create_cell(s, -1, "two");
  hang(two, one, dim);
  std::string bytes = binary_bytes();
  destroy_slice(s);
  read_binary(bytes, "undo.bin");
  EXPECT_EQ(rank_ids(one, dim), (std::vector<int32_t>{one->id, two->id}));
  // Ranks are read after the cells, so the newest record is the link between the two cells.
  // Undoing it alone parts them.
  const LogRecord* last = undo(s);
  ASSERT_TRUE(last);
  EXPECT_EQ(last->kind, RecordKind::link);
  EXPECT_EQ(next_cell(one, dim), nullptr);
  // The slice was empty when the load began, so taking everything back must leave no live cell.
  undo_all(s);
  EXPECT_TRUE(live_ids(s).empty());
}

TEST(BinaryFile, MissingFileReadsAsEmpty) {
  TempDir dir;
  std::size_t servers = space().servers.size();
  ::testing::internal::CaptureStdout();
  load_bin(dir.file("none.bin"));
  load_bin(dir.path.string());  // a directory is no file either
  // Both lines come from load_bin itself, which prints a zero total without calling the reader
  // when the file cannot be opened.
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "Total string length: 0\nTotal string length: 0\n");
  EXPECT_EQ(space().servers.size(), servers);
}

TEST(BinaryReader, RandomBytesAndMutationsNeverCrash) {
  // The fixed seed makes the rounds the same on every run, so a failing one can be repeated.
  std::mt19937 random(8);
  std::string server = unique("bin-rnd");
  // The rank names cell 2 again at its end, which gives the reader a repeated cell to link even
  // before bytes are changed.
  Crafted c = craft(server, {"d.dim", "one", "two", "three", "four"}, 1, {2, 3, 4, 5, 2});
  for (int round = 0; round < 400; ++round) {
    std::string bytes;
    // Odd rounds overwrite one to four bytes of the crafted file; even rounds read up to 63 bytes
    // made from nothing.
    if (round % 2) {
      bytes = c.bytes;
      for (int flips = 1 + static_cast<int>(random() % 4); flips > 0; --flips)
        bytes[random() % bytes.size()] = static_cast<char>(random());
    } else {
      // About two bytes in three are held to 0 to 3, so that small counts turn up and some inputs
      // get past the first count check.
      for (std::size_t n = random() % 64; n > 0; --n) bytes.push_back(static_cast<char>(random() % 3 ? random() % 4 : random()));
    }
    ReadResult r = read_binary(bytes, "random.bin");
    // Damage is not required: a changed byte inside a value's text, for example, can leave the
    // file well formed.
    if (r.damage) {
      EXPECT_LE(r.damage->offset, bytes.size());
    }
    // The total line must be printed whether or not the read stopped early.
    EXPECT_EQ(r.printed.find("Total string length: ") == std::string::npos, false);
  }
}

}  // namespace
}  // namespace cellfiles::testing
