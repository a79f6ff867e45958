/*
 * Checks the cell store from the bottom up: the string hash and hash table, then the server,
 * account and slice containers, then cells with their ids, values, log records and reference
 * counts. Most tests take a world from the helpers, act through the store's free functions, and
 * read the result back through lookups, the slice's log or fields of the cell. The store behind
 * these calls is one shared space, so tests that name servers themselves use names of their own,
 * and counts are compared with a value read just before the step. Renewing the space replaces its
 * contents for whatever runs next.
 */
#include "cellstore/tests/helpers.h"

#include <gtest/gtest.h>

#include <limits>
#include <unordered_set>

namespace cellstore {
namespace {

using namespace cellstore::testing;

TEST(SuperFastHash, MatchesThePublishedAlgorithm) {
  struct Case {
    std::string bytes;
    uint32_t hash;
  };
  // Every tail length, bytes above 127 in the tail (read as signed) and in the body.
  const Case cases[] = {
      {"", 0u},
      {"a", 291415938u},
      {"ab", 1366002500u},
      {"abc", 3535673738u},
      {"abcd", 3671636187u},
      {"d.clone", 1981298830u},
      {"\xff", 0u},
      {"ab\xff", 3261008212u},
      {"\x80\x81\x82", 322990573u},
      {"0.db", 1923065340u},
      {"hello world!", 113352573u},
  };
  // The empty string and the single byte 0xff both hash to 0, so a hash of 0 does not mean an
  // empty key.
  for (const Case& c : cases) EXPECT_EQ(string_hash(c.bytes), c.hash) << c.bytes;
}

TEST(HashTable, StartsAtAPrimeForOneHundredAndGrowsToLargerPrimes) {
  HashTable<int32_t, int, IdHash> t;
  EXPECT_EQ(t.bucket_count(), 101u);
  std::size_t last = t.bucket_count();
  for (int32_t i = 0; i < 5000; ++i) {
    t.insert(i, i);
    // The table holds at most one entry per bucket on average: the 102nd insert has to find more
    // than 101 buckets.
    EXPECT_LE(t.size(), t.bucket_count());
    if (t.bucket_count() != last) {
      EXPECT_GT(t.bucket_count(), last);
      // prime_at_least gives back its argument only when that is already prime, which makes this a
      // primality check on the new size.
      EXPECT_EQ(prime_at_least(static_cast<uint32_t>(t.bucket_count())), t.bucket_count());
      last = t.bucket_count();
    }
  }
  // Looked up only after the last growth, so entries that were moved several times are covered
  // too.
  for (int32_t i = 0; i < 5000; ++i) ASSERT_EQ(*t.find(i), i);
  EXPECT_EQ(t.find(5000), nullptr);
}

TEST(HashTable, IsVisitedInBucketOrderThenInsertionOrder) {
  HashTable<int32_t, int, IdHash> t;
  // 101 buckets: 200 lands in bucket 99, -100 (4294967196 as unsigned) in 69, 1 and 102 in 1.
  for (int32_t id : {200, 1, 102, 5, -100}) t.insert(id, 0);
  std::vector<int32_t> order;
  t.visit([&](int32_t id, int&) { order.push_back(id); });
  EXPECT_EQ(order, (std::vector<int32_t>{1, 102, 5, -100, 200}));

  HashTable<std::string, int, NameHash> names;
  std::vector<std::string> keys = {"", "a", "ab", "abc", "d.clone", "0.db"};
  for (const auto& k : keys) names.insert(k, 0);
  std::vector<std::string> seen;
  names.visit([&](const std::string& k, int&) { seen.push_back(k); });
  // The stable sort leaves keys of one bucket in insertion order, the order the table must keep.
  // Taking the hash modulo 101 is right only because six keys do not make the table grow.
  std::stable_sort(keys.begin(), keys.end(),
                   [](const std::string& x, const std::string& y) { return string_hash(x) % 101 < string_hash(y) % 101; });
  EXPECT_EQ(seen, keys);
}

TEST(HashTable, GrowingKeepsBucketOrder) {
  HashTable<int32_t, int, IdHash> t;
  // One key more than the 101 starting buckets, the smallest count that forces a growth.
  for (int32_t i = 0; i < 102; ++i) t.insert(i * 7, 0);
  ASSERT_GT(t.bucket_count(), 101u);
  uint32_t buckets = static_cast<uint32_t>(t.bucket_count());
  std::vector<int32_t> order;
  t.visit([&](int32_t id, int&) { order.push_back(id); });
  // Neighbours may share a bucket, hence "at most" and not "below". Order inside a bucket is not
  // checked after growth.
  for (std::size_t i = 1; i < order.size(); ++i)
    EXPECT_LE(static_cast<uint32_t>(order[i - 1]) % buckets, static_cast<uint32_t>(order[i]) % buckets);
}

TEST(BuiltIns, TheDefaultChainHoldsOnlyTheCloneDimension) {
  Slice* chain = find_slice(find_account(find_server(""), ""), "");
  ASSERT_NE(chain, nullptr);
  Cell* clone = find_cell(chain, 1);
  ASSERT_NE(clone, nullptr);
  EXPECT_EQ(clone, clone_dimension());
  EXPECT_EQ(clone->value, "d.clone");
  // The clone dimension is reached through clone_dimension() or its cell in the default chain; it
  // is not registered under its name as other dimensions are.
  EXPECT_EQ(find_dimension("d.clone"), nullptr);
  EXPECT_GE(clone->refs, 1);
  // Only the first two records are fixed, since later use of the chain may add more: the creation,
  // then the edit that gave the cell its text.
  ASSERT_GE(chain->log.size(), 2u);
  EXPECT_EQ(chain->log[0].kind, RecordKind::create);
  EXPECT_EQ(chain->log[1].kind, RecordKind::edit);
  EXPECT_EQ(record_text(chain, chain->log[1]), "d.clone");
}

TEST(Cells, IdsAndTheLastId) {
  // An automatic id is last_id + 1, and last_id is the highest id so far, starting from 0. With
  // {7, 2, -1} the 2 does not lower it, so the third cell gets 8; with {-5, -1} the -5 leaves it
  // at 0, so the next is 1.
  struct Case {
    std::vector<int32_t> ids;  // created in order (-1 automatic)
    std::vector<int32_t> want;
    int32_t last_id;
  };
  const Case cases[] = {
      {{0}, {0}, 0},
      {{0, -1}, {0, 1}, 1},
      {{10, -1}, {10, 11}, 11},
      {{-5, -1}, {-5, 1}, 1},
      {{-1, -1, 3, -1}, {1, 2, 3, 4}, 4},
      {{7, 2, -1}, {7, 2, 8}, 8},
  };
  for (const Case& c : cases) {
    // The wanted ids hold only for a slice without cells, so each case takes a new world.
    World w = world();
    Slice* s = w.slice("ids");
    std::vector<int32_t> got;
    for (int32_t id : c.ids) got.push_back(create_cell(s, id)->id);
    EXPECT_EQ(got, c.want);
    EXPECT_EQ(s->last_id, c.last_id);
  }
}

TEST(Cells, NoAutomaticIdPastTheLargestInt) {
  World w = world();
  const int32_t largest = std::numeric_limits<int32_t>::max();
  Cell* top = create_cell(w.main, largest, "top");
  ASSERT_NE(top, nullptr);
  EXPECT_EQ(w.main->last_id, largest);
  std::size_t cells = w.main->cells.size();
  // Asked twice, because a refused request must leave last_id as it was; if it moved on, the
  // second call could get an id.
  EXPECT_EQ(create_cell(w.main, -1, "a"), nullptr);
  EXPECT_EQ(create_cell(w.main, -1, "b"), nullptr);
  EXPECT_EQ(value_of(top), "top");
  EXPECT_EQ(w.main->cells.size(), cells);
  // Adding 1 to the largest id with wraparound would give the smallest int, so no cell may turn up
  // there.
  EXPECT_EQ(find_cell(w.main, std::numeric_limits<int32_t>::min()), nullptr);
  // Explicit ids below it still work.
  Cell* below = create_cell(w.main, largest - 1, "below");
  ASSERT_NE(below, nullptr);
  EXPECT_EQ(below->id, largest - 1);
  EXPECT_EQ(w.main->last_id, largest);
}

TEST(Cells, CreatingALiveIdReturnsItUnchanged) {
  World w = world();
  Cell* c = create_cell(w.main, 5, "first");
  std::size_t records = w.main->log.size();
  // The value passed for a live id is ignored, and nothing is logged, so undo has no extra step to
  // take back.
  EXPECT_EQ(create_cell(w.main, 5, "second"), c);
  EXPECT_EQ(c->value, "first");
  EXPECT_EQ(w.main->log.size(), records);
}

TEST(Cells, DestroyedIdsReviveTheSameRecordEmptyAndUnconnected) {
  World w = world();
  Cell* a = w.cell("a");
  Cell* b = w.cell("b");
  // Gives b a connection, so that destroying it has a neighbour to release.
  hang(b, a, w.dim);
  int32_t id = b->id;
  EXPECT_TRUE(destroy_cell(w.main, id));
  EXPECT_FALSE(destroy_cell(w.main, id));
  EXPECT_EQ(find_cell(w.main, id), nullptr);
  EXPECT_TRUE(b->destroyed);
  EXPECT_EQ(next_cell(a, w.dim), nullptr);
  Cell* again = create_cell(w.main, id);
  // Revival reuses the record at the same address, so pointers to the destroyed cell see the live
  // one again, without its old text "b" or its connections.
  EXPECT_EQ(again, b);
  EXPECT_FALSE(again->destroyed);
  EXPECT_EQ(again->value, "");
  EXPECT_EQ(previous_cell(again, w.dim), nullptr);
}

TEST(Containers, CreateRevivesFindSkipsDestroyed) {
  Server* s = create_server("revival server");
  Account* a = create_account(s, "acc");
  Slice* sl = create_slice(a, "sl");
  EXPECT_EQ(create_server("revival server"), s);
  destroy_server(s);
  // Destruction runs down through account and slice, while revival, below, brings back one level
  // at a time.
  EXPECT_TRUE(s->destroyed && a->destroyed && sl->destroyed);
  EXPECT_EQ(find_server("revival server"), nullptr);
  EXPECT_EQ(create_server("revival server"), s);
  EXPECT_FALSE(s->destroyed);
  EXPECT_EQ(find_server("revival server"), s);
  // What lies below stays destroyed until created again.
  EXPECT_EQ(find_account(s, "acc"), nullptr);
  EXPECT_EQ(create_account(s, "acc"), a);
  EXPECT_EQ(find_slice(a, "sl"), nullptr);
  // A null parent gives null from create and find alike, which is what lets the lookups be nested
  // without checks between them.
  EXPECT_EQ(create_account(nullptr, "x"), nullptr);
  EXPECT_EQ(create_slice(nullptr, "x"), nullptr);
  EXPECT_EQ(find_account(nullptr, "acc"), nullptr);
}

TEST(Containers, DestroyingAnAccountClearsItsSlices) {
  World w = world();
  Cell* a = w.cell("a");
  // The two cells sit in different slices, so the connection crosses slices that go down together.
  Cell* b = w.cell("b", w.slice("other"));
  hang(b, a, w.dim);
  destroy_account(w.account);
  EXPECT_TRUE(w.account->destroyed);
  EXPECT_TRUE(w.main->destroyed);
  EXPECT_TRUE(a->destroyed);
  EXPECT_TRUE(b->destroyed);
  // The log is emptied with the slice, so destroying an account cannot be undone.
  EXPECT_TRUE(w.main->log.empty());
  EXPECT_EQ(undo(w.main), nullptr);
}

TEST(Containers, OrderByServerAccountThenSliceAsUnsignedBytes) {
  Slice* base = create_slice(create_account(create_server("order b"), "m"), "m");
  struct Case {
    const char* server;
    const char* account;
    const char* slice;
    int sign;
  };
  // Each sign is that of the base, b/m/m, against the other. "order a"/z/z gives 1 because the
  // server decides before account and slice are looked at.
  const Case cases[] = {
      {"order a", "z", "z", 1},    {"order c", "a", "a", -1},  {"order b", "l", "z", 1},
      {"order b", "n", "a", -1},   {"order b", "m", "", 1},    {"order b", "m", "m\x80", -1},
      {"order b", "m", "mm", -1},  {"order b", "m", "m", 0},
  };
  for (const Case& c : cases) {
    Slice* other = create_slice(create_account(create_server(c.server), c.account), c.slice);
    int got = compare_containers(base, other);
    // Reduced to -1, 0 or 1, as only the sign of the comparison is relied on, not its size.
    EXPECT_EQ((got > 0) - (got < 0), c.sign) << c.server << "/" << c.account << "/" << c.slice;
  }
}

TEST(Values, SetValueLogsUneditThenEditAndStopsAtNul) {
  World w = world();
  Cell* c = w.cell("old");
  std::size_t before = w.main->log.size();
  set_value(c, "new");
  ASSERT_EQ(w.main->log.size(), before + 2);
  // Direction 1 marks the record that takes the old text away; the new text follows in a second
  // record, so each set adds two.
  EXPECT_EQ(w.main->log[before].direction, 1);
  EXPECT_EQ(record_text(w.main, w.main->log[before]), "old");
  EXPECT_EQ(record_text(w.main, w.main->log[before + 1]), "new");
  set_value(c, "new");  // the same text is logged again
  EXPECT_EQ(w.main->log.size(), before + 4);
  // The explicit length carries the NUL into the view; built from the literal alone, it would end
  // at "ab" before the store saw it.
  set_value(c, std::string_view("ab\0cd", 5));
  EXPECT_EQ(c->value, "ab");
  set_value(c, {});
  EXPECT_EQ(c->value, "");
}

// Every length up to past the longest text scanned word by word, with a NUL at every place and
// with none: creating a cell and setting a value both keep what comes before the first NUL.
TEST(Values, EveryWayInStopsAtTheFirstNul) {
  World w = world();
  Cell* c = w.cell("x");
  for (std::size_t size = 0; size <= 80; ++size) {
    std::string text(size, 'v');
    for (std::size_t i = 0; i < size; ++i) text[i] = static_cast<char>('a' + i % 26);
    // When nul equals size no NUL is written and the whole text is wanted. With size 5 and nul 1
    // the input is a, NUL, c, NUL, e, and "a" is kept.
    for (std::size_t nul = 0; nul <= size; ++nul) {
      std::string with = text;
      if (nul < size) with[nul] = '\0';
      if (nul + 2 < size) with[nul + 2] = '\0';  // a later NUL changes nothing
      const std::string want = text.substr(0, nul);
      set_value(c, with);
      ASSERT_EQ(c->value, want) << size << " " << nul;
      ASSERT_EQ(create_cell(w.main, -1, with)->value, want) << size << " " << nul;
    }
  }
}

TEST(Records, PoolsHandOutAlignedDistinctRecords) {
  World w = world();
  std::unordered_set<Cell*> seen;
  for (int i = 0; i < 3000; ++i) {  // several chunks
    Cell* c = w.cell();
    // A record handed out twice would make the insert fail, since all the cells stay alive through
    // the loop.
    EXPECT_TRUE(seen.insert(c).second);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(c) % alignof(Cell), 0u);
  }
}

TEST(CellRefs, CountHolders) {
  World w = world();
  Cell* c = w.cell();
  // A new cell may already be held elsewhere, so the counts are taken relative to this one.
  int32_t base = c->refs;
  {
    CellRef a(c);
    CellRef b = a;
    EXPECT_EQ(c->refs, base + 2);
    // Moving hands the hold over, so the count stays; a copy would raise it to base + 3.
    CellRef moved = std::move(b);
    EXPECT_EQ(c->refs, base + 2);
    // Assigning an empty reference drops the hold of a, leaving only the moved one, which the end
    // of the scope releases.
    a = CellRef();
    EXPECT_EQ(c->refs, base + 1);
  }
  EXPECT_EQ(c->refs, base);
}

}  // namespace
}  // namespace cellstore

namespace cellstore {
namespace {

using namespace cellstore::testing;

// Past the largest id there is no automatic one; every cell keeps its record and value.
TEST(AutomaticIds, EndAtTheLargestInt) {
  World w = world();
  Slice* s = w.slice("ids at the top");
  Cell* below = create_cell(s, std::numeric_limits<int32_t>::max() - 1, "below");
  // last_id is one below the largest int here, so this automatic id is the last one there is.
  Cell* top = create_cell(s, -1, "top");
  ASSERT_NE(top, nullptr);
  EXPECT_EQ(top->id, std::numeric_limits<int32_t>::max());
  for (int i = 0; i < 3; ++i) EXPECT_EQ(create_cell(s, -1, "wrapped"), nullptr);
  EXPECT_EQ(below->value, "below");
  EXPECT_EQ(top->value, "top");
  EXPECT_EQ(find_cell(s, std::numeric_limits<int32_t>::min()), nullptr);
  // Placing new values needs automatic ids: nothing is placed.
  Cell* d = create_dimension_cell("d.top ids");
  const RankValue values[] = {{nullptr, "x"}};
  // Both calls return the cell they started from when no new cell can be made, and top stays
  // without a neighbour along d.
  EXPECT_EQ(append(top, d, Dir::pos, values), top);
  EXPECT_EQ(brek(top, d, Dir::pos, values), top);
  EXPECT_EQ(next(top, d, Dir::pos), nullptr);
  // An id given outright is still made.
  EXPECT_EQ(create_cell(s, 5, "five")->value, "five");
}

TEST(BuiltIns, ARenewedStoreHoldsOnlyTheDefaultChainAgain) {
  Slice* kept_apart = create_slice(create_account(create_server("renew server"), "a"), "s");
  Cell* d = create_dimension_cell("d.renew");
  ASSERT_TRUE(register_dimension("d.renew", d));
  // Gives the renewal more than one chunk of cells to let go of.
  for (int i = 0; i < 2000; ++i) create_cell(kept_apart, -1, "v");  // past one pool chunk
  CellSpace* before = &space();

  renew_space();

  // The space object keeps its address while its contents are replaced, so references to the space
  // itself remain usable. The slice and cell taken earlier are not used again; they are looked up
  // or created anew by name.
  EXPECT_EQ(&space(), before);
  EXPECT_EQ(find_server("renew server"), nullptr);
  EXPECT_EQ(find_dimension("d.renew"), nullptr);
  EXPECT_EQ(space().servers.size(), 1u);
  Slice* chain = find_slice(find_account(find_server(""), ""), "");
  ASSERT_NE(chain, nullptr);
  EXPECT_EQ(chain->cells.size(), 1u);
  EXPECT_EQ(find_cell(chain, 1), clone_dimension());
  EXPECT_EQ(value_of(clone_dimension()), "d.clone");
  EXPECT_EQ(find_slice(find_account(find_server(""), ""), "0.db"), nullptr);
  // The new store works as the first one did, references included.
  Slice* again = create_slice(create_account(create_server("renew server"), "a"), "s");
  Cell* c = create_cell(again, -1, "w");
  ASSERT_NE(c, nullptr);
  // Ids start over at 1, which shows that the slice is new and not a revived one with its old
  // last_id.
  EXPECT_EQ(c->id, 1);
  int32_t base = c->refs;
  {
    CellRef held(c);
    EXPECT_EQ(c->refs, base + 1);
  }
  EXPECT_EQ(c->refs, base);
  EXPECT_EQ(create_cell(again, -1)->id, 2);
  Cell* d2 = create_dimension_cell("d.renew");
  EXPECT_EQ(d2->id, 1);
  // Registering succeeds only because the renewal dropped the earlier entry of this name.
  EXPECT_TRUE(register_dimension("d.renew", d2));
}

}  // namespace
}  // namespace cellstore
