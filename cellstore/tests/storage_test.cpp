// The storage under the records: the bucket reduction, table order across rehashes, chunked
// arrays, a cell's position list, the order in which pools hand records out again, and pages
// asked for ahead.
#include "cellstore/pool.h"
#include "cellstore/prefault.h"
#include "cellstore/tests/helpers.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <random>
#include <set>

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
// key joins the end of its bucket, whether entered by insert or by find_or_insert, and
// find_or_insert makes nothing for a key already there.
template <class Key, class Hash>
void expect_model_order(const std::vector<Key>& keys) {
  HashTable<Key, int, Hash> table;
  std::vector<Key> model;
  for (std::size_t i = 0; i < keys.size(); ++i) {
    bool added = false;
    if (i % 2 == 0) {
      table.insert(keys[i], static_cast<int>(i));
    } else {
      int& v = table.find_or_insert(keys[i], [&] { return static_cast<int>(i); }, added);
      ASSERT_TRUE(added);
      ASSERT_EQ(v, static_cast<int>(i));
    }
    int& again = table.find_or_insert(keys[i / 2], [] { return -1; }, added);
    ASSERT_FALSE(added);
    ASSERT_EQ(again, static_cast<int>(i / 2));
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
  for (uint32_t i = 0; i < 20000; ++i) {  // 2048 records a chunk
    LogRecord r;
    r.text_offset = i;
    where.push_back(&a.emplace_back(r));
  }
  ASSERT_EQ(a.size(), 20000u);
  uint32_t i = 0;
  for (const LogRecord& r : a) {
    ASSERT_EQ(&r, where[i]);
    ASSERT_EQ(r.text_offset, i);
    ASSERT_EQ(&a[i], where[i]);
    ++i;
  }
  EXPECT_EQ(i, 20000u);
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
    for (int i = 0; i < 10000; ++i) a.emplace_back(counter);  // 4096 a chunk
    EXPECT_EQ(counter.use_count(), 10001);
    a.clear();
    EXPECT_EQ(counter.use_count(), 1);
    for (int i = 0; i < 10; ++i) a.emplace_back(counter);
  }
  EXPECT_EQ(counter.use_count(), 1);
}

TEST(ChangeLog, UndoAndRedoHandOutTheStoredRecordsPastManyChunks) {
  World w = world();
  Slice* s = w.slice("long log");
  for (int i = 0; i < 5000; ++i) create_cell(s, -1, "v");  // 10000 records
  ASSERT_EQ(s->log.size(), 10000u);
  for (std::size_t i = s->log.size(); i-- > 0;) ASSERT_EQ(undo(s), &s->log[i]);
  EXPECT_EQ(find_cell(s, 1), nullptr);
  for (std::size_t i = 0; i < s->log.size(); ++i) ASSERT_EQ(redo(s), &s->log[i]);
  EXPECT_EQ(find_cell(s, 5000)->value, "v");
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

// Random places and removals over 20 dimensions, against a sorted set: the list moves inline and
// out again and its array grows and shrinks through every size on the way.
TEST(Positions, FollowASortedSetThroughGrowingAndShrinking) {
  std::vector<Cell*> fake(20);
  for (std::size_t i = 0; i < fake.size(); ++i) fake[i] = reinterpret_cast<Cell*>(0x1000 * (i + 1));
  std::mt19937 random(9);
  PositionList list;
  std::set<Cell*> model;
  for (int step = 0; step < 4000; ++step) {
    Cell* d = fake[random() % fake.size()];
    // Mostly grow in the first half, mostly shrink in the second.
    bool grow = (random() % 4 != 0) == ((step / 500) % 2 == 0);
    auto at = std::lower_bound(list.begin(), list.end(), d,
                               [](const Position& p, Cell* x) { return std::less<Cell*>()(p.dimension, x); });
    bool there = at != list.end() && at->dimension == d;
    if (grow && !there) {
      auto node = reinterpret_cast<RankNode*>(d);
      Position* placed = list.insert(at, Position{d, node});
      ASSERT_EQ(placed->dimension, d);
      model.insert(d);
    } else if (!grow && there) {
      list.erase(at);
      model.erase(d);
    }
    ASSERT_EQ(list.size(), model.size()) << step;
    std::size_t i = 0;
    for (Cell* want : model) {
      ASSERT_EQ(list.begin()[i].dimension, want) << step;
      ASSERT_EQ(list.begin()[i].node, reinterpret_cast<RankNode*>(want)) << step;
      ++i;
    }
  }
}

// Texts of every size, from many tiny ones to ones larger than a chunk: each reads back from its
// offset, and none moves as the text grows.
TEST(LogText, EveryTextReadsBackWhereItWasStored) {
  LogText text;
  struct Stored {
    uint32_t offset;
    std::string bytes;
    const char* at;
  };
  std::vector<Stored> stored;
  std::mt19937 random(4);
  const std::size_t sizes[] = {1, 8, 0, 300, 5000, LogText::slot_bytes - 1, LogText::slot_bytes,
                               LogText::slot_bytes + 1, 3 * LogText::slot_bytes + 17, 12};
  for (int round = 0; round < 40; ++round) {
    for (std::size_t size : sizes) {
      std::string bytes(size, '\0');
      for (char& b : bytes) b = static_cast<char>('a' + random() % 26);
      uint32_t offset = text.append(bytes);
      std::string_view back = text.view(offset, static_cast<uint32_t>(size));
      ASSERT_EQ(back, bytes) << size;
      stored.push_back({offset, bytes, back.data()});
    }
    for (int i = 0; i < 500; ++i) {
      std::string bytes = std::to_string(random());
      uint32_t offset = text.append(bytes);
      stored.push_back({offset, bytes, text.view(offset, static_cast<uint32_t>(bytes.size())).data()});
    }
  }
  for (const Stored& s : stored) {
    std::string_view back = text.view(s.offset, static_cast<uint32_t>(s.bytes.size()));
    ASSERT_EQ(back, s.bytes);
    if (!s.bytes.empty()) {
      ASSERT_EQ(back.data(), s.at);
    }
  }
}

TEST(LogText, OffsetsAndLengthsNeverStoredReadAsEmpty) {
  LogText text;
  EXPECT_EQ(text.view(0, 1), "");
  uint32_t a = text.append("abc");
  std::string big(LogText::slot_bytes + 10, 'x');
  uint32_t b = text.append(big);
  EXPECT_EQ(text.view(a, 3), "abc");
  EXPECT_EQ(text.view(a + 1, 2), "bc");
  EXPECT_EQ(text.view(a, 4), "");       // past what the chunk holds
  EXPECT_EQ(text.view(a + 3, 1), "");
  EXPECT_EQ(text.view(b, static_cast<uint32_t>(big.size())), big);
  EXPECT_EQ(text.view(b + LogText::slot_bytes, 10), std::string(10, 'x'));  // inside the block's second slot
  EXPECT_EQ(text.view(b + LogText::slot_bytes, 11), "");                    // past the block
  EXPECT_EQ(text.view(b + 2 * LogText::slot_bytes, 1), "");                 // no such slot
  EXPECT_EQ(text.view(UINT32_MAX, 1), "");
  EXPECT_EQ(text.view(a, 0), "");
  // The chunk being filled goes on after a block of its own.
  uint32_t c = text.append("def");
  EXPECT_EQ(c, a + 3);
  EXPECT_EQ(text.view(a, 6), "abcdef");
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

// Asking for pages ahead covers the whole pages around a block, which other data may share:
// none of it changes, and the block's pages are resident afterwards.
TEST(Prefault, BacksTheBlockAndLeavesEveryByteAsItWas) {
  const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  const std::size_t bytes = 16 * page;
  void* mapped = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(mapped, MAP_FAILED);
  auto* at = static_cast<unsigned char*>(mapped);
  for (std::size_t i = 0; i < page; ++i) at[i] = static_cast<unsigned char>(i * 7 + 1);  // page 0 only
  const std::size_t begin = page / 2, length = 10 * page;  // pages 0 to 10, neither end on a boundary
  prefault(at + begin, length);
  std::vector<unsigned char> resident(bytes / page);
  ASSERT_EQ(mincore(at, bytes, resident.data()), 0);
  for (std::size_t p = 0; p < resident.size(); ++p) EXPECT_EQ(resident[p] & 1, p <= 10 ? 1 : 0) << "page " << p;
  for (std::size_t i = 0; i < page; ++i) ASSERT_EQ(at[i], static_cast<unsigned char>(i * 7 + 1)) << i;
  for (std::size_t i = page; i < bytes; ++i) ASSERT_EQ(at[i], 0) << i;
  munmap(mapped, bytes);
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
