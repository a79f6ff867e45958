// The storage under the records: the bucket reduction, table order across rehashes, chunked
// arrays, a cell's position list and the order in which pools hand records out again.
#include "cellstore/pool.h"
#include "cellstore/tests/helpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

namespace cellstore {
namespace {

using namespace cellstore::testing;

TEST(Modulo, MatchesTheRemainderEverywhere) {
  std::mt19937 random(7);
  std::vector<uint32_t> divisors = {1, 2, 3, 101, 211, 65521, 1779761, 2147483647u, 4294967291u, UINT32_MAX};
  for (int i = 0; i < 20; ++i) divisors.push_back(random() | 1);
  std::vector<uint32_t> numbers = {0, 1, 2, 100, 101, 102, 65535, 65536, 2147483647u, 2147483648u, UINT32_MAX - 1,
                                   UINT32_MAX};
  for (int i = 0; i < 2000; ++i) numbers.push_back(random());
  for (uint32_t d : divisors) {
    Modulo mod(d);
    for (uint32_t x : numbers) ASSERT_EQ(mod(x), x % d) << x << " % " << d;
    for (uint32_t x : {d - 1, d, d + 1, d * 2 - 1, d * 2}) ASSERT_EQ(mod(x), x % d) << x << " % " << d;
  }
}

// The listing order a table must show: entries stay in bucket order at the current bucket count,
// each bucket in the order the listing saw its entries before (insertion order at first). A new
// key joins the end of its bucket.
template <class Key, class Hash>
void expect_model_order(const std::vector<Key>& keys) {
  HashTable<Key, int, Hash> table;
  std::vector<Key> model;
  for (std::size_t i = 0; i < keys.size(); ++i) {
    table.insert(keys[i], static_cast<int>(i));
    model.push_back(keys[i]);
    auto bucket = [&](const Key& k) { return Hash{}(k) % table.bucket_count(); };
    std::stable_sort(model.begin(), model.end(), [&](const Key& a, const Key& b) { return bucket(a) < bucket(b); });
    if (i % 97 == 0 || i + 1 == keys.size()) {
      std::vector<Key> seen;
      table.visit([&](const Key& k, int&) { seen.push_back(k); });
      ASSERT_EQ(seen, model) << "after " << i + 1 << " keys, " << table.bucket_count() << " buckets";
    }
  }
  for (std::size_t i = 0; i < keys.size(); ++i) ASSERT_EQ(*table.find(keys[i]), static_cast<int>(i));
}

TEST(HashTable, ListingOrderFollowsEveryRehash) {
  // Ids crowding a few buckets of every size on the way (multiples of 101 and 211), negative ids
  // (large as unsigned), and a plain run: thousands of keys, several rehashes.
  std::vector<int32_t> ids;
  for (int32_t i = 1; i <= 1500; ++i) ids.push_back(i * 101);
  for (int32_t i = 1; i <= 1500; ++i) ids.push_back(-i * 211);
  for (int32_t i = 0; i < 3000; ++i) ids.push_back(i * 7 + 3);
  std::shuffle(ids.begin(), ids.end(), std::mt19937(11));
  std::sort(ids.begin(), ids.end());
  ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
  std::shuffle(ids.begin(), ids.end(), std::mt19937(12));
  expect_model_order<int32_t, IdHash>(ids);

  std::vector<std::string> names;
  for (int i = 0; i < 700; ++i) names.push_back("slice " + std::to_string(i * 13));
  expect_model_order<std::string, NameHash>(names);
}

TEST(ChunkedArray, ElementsStayWhereTheyWereAcrossChunks) {
  ChunkedArray<LogRecord> a;
  std::vector<const LogRecord*> where;
  for (uint32_t i = 0; i < 5000; ++i) {  // 512 records a chunk
    LogRecord r;
    r.text_offset = i;
    where.push_back(&a.emplace_back(r));
  }
  ASSERT_EQ(a.size(), 5000u);
  uint32_t i = 0;
  for (const LogRecord& r : a) {
    ASSERT_EQ(&r, where[i]);
    ASSERT_EQ(r.text_offset, i);
    ASSERT_EQ(&a[i], where[i]);
    ++i;
  }
  EXPECT_EQ(i, 5000u);
  EXPECT_EQ(&a.back(), where.back());
  a.clear();
  EXPECT_TRUE(a.empty());
  EXPECT_EQ(a.begin(), a.end());
  a.push_back(LogRecord{});
  EXPECT_EQ(a.size(), 1u);
}

TEST(ChunkedArray, DestroysWhatItHolds) {
  auto counter = std::make_shared<int>(0);
  {
    ChunkedArray<std::shared_ptr<int>> a;
    for (int i = 0; i < 3000; ++i) a.emplace_back(counter);
    EXPECT_EQ(counter.use_count(), 3001);
    a.clear();
    EXPECT_EQ(counter.use_count(), 1);
    for (int i = 0; i < 10; ++i) a.emplace_back(counter);
  }
  EXPECT_EQ(counter.use_count(), 1);
}

TEST(ChangeLog, UndoAndRedoHandOutTheStoredRecordsPastManyChunks) {
  World w = world();
  Slice* s = w.slice("long log");
  for (int i = 0; i < 1500; ++i) create_cell(s, -1, "v");  // 3000 records
  ASSERT_EQ(s->log.size(), 3000u);
  for (std::size_t i = s->log.size(); i-- > 0;) ASSERT_EQ(undo(s), &s->log[i]);
  EXPECT_EQ(find_cell(s, 1), nullptr);
  for (std::size_t i = 0; i < s->log.size(); ++i) ASSERT_EQ(redo(s), &s->log[i]);
  EXPECT_EQ(find_cell(s, 1500)->value, "v");
}

TEST(Positions, StayInDimensionOrderAsTheyGrowAndShrink) {
  World w = world();
  // Dimension cells come from the pool in address order; shuffle the order of placing.
  std::vector<Cell*> dims;
  for (int i = 0; i < 9; ++i) dims.push_back(w.cell("d" + std::to_string(i)));
  std::vector<Cell*> placing = dims;
  std::shuffle(placing.begin(), placing.end(), std::mt19937(3));
  Slice* s = w.slice("positions");
  Cell* c = create_cell(s, -1, "c");
  Cell* other = create_cell(s, -1, "other");
  std::vector<Cell*> want;
  for (Cell* d : placing) {
    link(position_for(other, d), position_for(c, d));  // logged, so clearing the slice frees both
    want.push_back(d);
    std::sort(want.begin(), want.end(), std::less<Cell*>());
    std::vector<Cell*> got;
    dimensions_of(c, got);
    ASSERT_EQ(got, want);
    for (Cell* e : want) {
      ASSERT_EQ(position_of(c, e)->cell, c);
      ASSERT_EQ(next_cell(c, e), other);
    }
  }
  EXPECT_EQ(c->positions.size(), dims.size());
  // Clearing the slice frees every node: down to none, then one kept inline again.
  clear_slice(s);
  EXPECT_TRUE(c->positions.empty());
  EXPECT_TRUE(other->positions.empty());
  ASSERT_EQ(create_cell(s, -1), c);
  ASSERT_EQ(create_cell(s, -1), other);
  link(position_for(other, dims[4]), position_for(c, dims[4]));
  ASSERT_EQ(c->positions.size(), 1u);
  EXPECT_EQ(c->positions.begin()->dimension, dims[4]);
  EXPECT_EQ(next_cell(c, dims[4]), other);
  EXPECT_EQ(previous_cell(other, dims[4]), c);
}

TEST(Positions, ErasingKeepsTheRestInOrder) {
  std::vector<Cell*> fake(6);
  for (std::size_t i = 0; i < fake.size(); ++i) fake[i] = reinterpret_cast<Cell*>(0x1000 * (i + 1));
  struct Case {
    std::vector<int> put;    // indexes into fake, inserted at their sorted place
    std::vector<int> erase;  // values to take out, in order
    std::vector<int> left;
  };
  const Case cases[] = {
      {{0}, {0}, {}},
      {{3, 1}, {3}, {1}},
      {{3, 1}, {1}, {3}},
      {{5, 0, 2, 4, 1, 3}, {0, 5, 2}, {1, 3, 4}},
      {{2, 4}, {2, 4}, {}},
  };
  for (const Case& k : cases) {
    PositionList list;
    for (int v : k.put) {
      const Position* at = std::lower_bound(list.begin(), list.end(), fake[v], [](const Position& p, Cell* d) {
        return std::less<Cell*>()(p.dimension, d);
      });
      Position* placed = list.insert(at, Position{fake[v], nullptr});
      EXPECT_EQ(placed->dimension, fake[v]);
    }
    for (int v : k.erase) {
      const Position* at =
          std::find_if(list.begin(), list.end(), [&](const Position& p) { return p.dimension == fake[v]; });
      ASSERT_NE(at, list.end());
      list.erase(at);
    }
    std::vector<Cell*> got, want;
    for (const Position& p : list) got.push_back(p.dimension);
    for (int v : k.left) want.push_back(fake[v]);
    EXPECT_EQ(got, want);
    EXPECT_EQ(list.size(), want.size());
  }
}

TEST(Pools, GivenBackRecordsGoOutAgainFromTheHighestAddress) {
  enum Order { as_taken, reversed, shuffled };
  for (Order order : {as_taken, reversed, shuffled}) {
    Pool pool(24);
    std::vector<void*> taken;
    for (std::size_t i = 0; i < Pool::chunk_records; ++i) taken.push_back(pool.take());
    ASSERT_TRUE(std::is_sorted(taken.begin(), taken.end(), std::less<void*>()));  // a new chunk: lowest first
    std::vector<void*> back(taken.begin(), taken.begin() + 300);
    if (order == reversed) std::reverse(back.begin(), back.end());
    if (order == shuffled) std::shuffle(back.begin(), back.end(), std::mt19937(5));
    for (void* r : back) pool.give_back(r);
    std::vector<void*> again;
    for (std::size_t i = 0; i < back.size(); ++i) again.push_back(pool.take());
    std::vector<void*> want(taken.begin(), taken.begin() + 300);
    std::reverse(want.begin(), want.end());
    EXPECT_EQ(again, want) << order;
    void* fresh = pool.take();  // both lists empty: a new chunk
    EXPECT_EQ(std::find(taken.begin(), taken.end(), fresh), taken.end()) << order;
  }
}

TEST(Values, SettingACellToItsOwnValueKeepsIt) {
  World w = world();
  Cell* c = w.cell("same text");
  std::size_t before = w.main->log.size();
  set_value(c, c->value);
  EXPECT_EQ(c->value, "same text");
  ASSERT_EQ(w.main->log.size(), before + 2);
  EXPECT_EQ(record_text(w.main, w.main->log[before]), "same text");
  EXPECT_EQ(record_text(w.main, w.main->log[before + 1]), "same text");
  undo(w.main);
  EXPECT_EQ(c->value, "");
  undo(w.main);
  EXPECT_EQ(c->value, "same text");
}

}  // namespace
}  // namespace cellstore
