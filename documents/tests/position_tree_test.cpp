// The position tree against a plain ordered map, under random inserts, shifts and erasures.
#include <gtest/gtest.h>

#include <map>
#include <random>

#include "documents/model.h"

namespace documents {
namespace {

void expect_same(const Content& c, const std::map<int64_t, int>& model) {
  ASSERT_EQ(c.size(), model.size());
  auto it = model.begin();
  c.visit(INT64_MIN, Content::no_limit, [&](Entry* e, int64_t p) {
    ASSERT_NE(it, model.end());
    EXPECT_EQ(p, it->first);
    EXPECT_EQ(c.position(*e), p);
    EXPECT_EQ(reinterpret_cast<intptr_t>(e->chunk), it->second);
    ++it;
  });
}

// The model moves keys at `p` or above by `d`.
void shift_model(std::map<int64_t, int>& model, int64_t p, int64_t d) {
  std::map<int64_t, int> out;
  for (auto [k, v] : model) out[k >= p ? k + d : k] = v;
  model.swap(out);
}

// floor(p), the position it reports and the entry's own position agree with the model.
void expect_floor(const Content& c, const std::map<int64_t, int>& model, int64_t p) {
  int64_t at = 0;
  Entry* f = c.floor(p, &at);
  auto it = model.upper_bound(p);
  if (it == model.begin()) {
    EXPECT_EQ(f, nullptr) << p;
    return;
  }
  --it;
  ASSERT_NE(f, nullptr) << p;
  EXPECT_EQ(at, it->first) << p;
  EXPECT_EQ(c.position(*f), it->first) << p;
  EXPECT_EQ(reinterpret_cast<intptr_t>(f->chunk), it->second) << p;
}

class ContentRandom : public ::testing::TestWithParam<unsigned> {
protected:
  // Tags the entry so that the model can tell it apart.
  void tag(Entry* e, int64_t p) {
    e->chunk = reinterpret_cast<Chunk*>(static_cast<intptr_t>(next_tag));
    model[p] = next_tag++;
  }

  std::mt19937 rng{GetParam()};
  Content c;
  std::map<int64_t, int> model;
  int next_tag = 1;
};

TEST_P(ContentRandom, MatchesOrderedMap) {
  for (int step = 0; step < 3000; ++step) {
    const int op = static_cast<int>(rng() % 10);
    const int64_t p = static_cast<int64_t>(rng() % 400) - 100;
    if (op < 4) {
      // Open a gap of 3 at p and put an entry there, as inserting a chunk does.
      shift_model(model, p, 3);
      c.shift_from(p, 3);
      tag(c.insert(p), p);
    } else if (op < 6 && !model.empty()) {
      auto it = model.lower_bound(p);
      if (it == model.end()) it = model.begin();
      Entry* e = c.at(it->first);
      ASSERT_NE(e, nullptr);
      const int64_t at = it->first;
      model.erase(it);
      c.erase(e);
      // Close the gap as removing a 1-byte entry does, when nothing would collide.
      if (!model.count(at) &&
          (model.lower_bound(at) == model.end() || model.lower_bound(at)->first >= at + 1)) {
        shift_model(model, at + 1, -1);
        c.shift_from(at + 1, -1);
      }
    } else if (op < 7) {
      const int64_t hi = p + static_cast<int64_t>(rng() % 50);
      int count = 0;
      c.erase_range(p, hi, [&](Entry*) { ++count; });
      int expected = 0;
      for (auto it = model.lower_bound(p); it != model.end() && it->first < hi;) {
        it = model.erase(it);
        ++expected;
      }
      EXPECT_EQ(count, expected);
    } else {
      expect_floor(c, model, p);
      EXPECT_EQ(c.at(p) != nullptr, model.count(p) > 0);
    }
    if (step % 97 == 0) expect_same(c, model);
  }
  expect_same(c, model);
  if (!model.empty()) {
    EXPECT_EQ(c.position(*c.first()), model.begin()->first);
    EXPECT_EQ(c.position(*c.last()), model.rbegin()->first);
  }
}

// Inserting with a shift in one walk, often past the last entry as typing does, mixed with
// shifts and erasures that move or take away the last entry; the last entry is checked after
// every step.
TEST_P(ContentRandom, InsertWithShiftAndLastEntry) {
  for (int step = 0; step < 3000; ++step) {
    const int op = static_cast<int>(rng() % 10);
    int64_t p = static_cast<int64_t>(rng() % 400) - 100;
    if (op < 3 && !model.empty()) p = model.rbegin()->first + 1 + static_cast<int64_t>(rng() % 3);
    if (op < 6) {
      const int64_t d = static_cast<int64_t>(rng() % 4) + 1;
      shift_model(model, p, d);
      Entry* e = c.insert(p, d);
      ASSERT_EQ(c.position(*e), p);
      tag(e, p);
    } else if (op < 7 && !model.empty()) {
      // Often the last entry, so that the next one has to be found.
      auto it = rng() % 2 ? std::prev(model.end()) : model.lower_bound(p);
      if (it == model.end()) it = model.begin();
      c.erase(c.at(it->first));
      model.erase(it);
    } else if (op < 8) {
      const int64_t hi = p + static_cast<int64_t>(rng() % 80);
      c.erase_range(p, hi, [](Entry*) {});
      model.erase(model.lower_bound(p), model.lower_bound(hi));
    } else if (op < 9) {
      // Up only, so that the order stays.
      const int64_t d = static_cast<int64_t>(rng() % 5);
      shift_model(model, p, d);
      c.shift_from(p, d);
    } else {
      expect_floor(c, model, p);
    }
    if (model.empty()) {
      ASSERT_EQ(c.last(), nullptr);
    } else {
      ASSERT_NE(c.last(), nullptr);
      ASSERT_EQ(c.position(*c.last()), model.rbegin()->first) << "step " << step;
      ASSERT_EQ(reinterpret_cast<intptr_t>(c.last()->chunk), model.rbegin()->second);
    }
    if (step % 97 == 0) expect_same(c, model);
  }
  expect_same(c, model);
  c.clear([](Entry*) {});
  EXPECT_TRUE(c.empty());
  EXPECT_EQ(c.last(), nullptr);
}

// Thousands of entries, so that the tree is several levels deep, then taken apart again by
// single erasures and ranges, so that nodes empty, merge and the root gives way to its child.
TEST_P(ContentRandom, DeepTreeGrowsAndShrinks) {
  auto probe = [&] {
    for (int i = 0; i < 20; ++i) expect_floor(c, model, static_cast<int64_t>(rng() % 40000) - 50);
  };
  for (int step = 0; step < 8000; ++step) {
    const int64_t p = static_cast<int64_t>(rng() % (3 * model.size() + 10)) - 5;
    shift_model(model, p, 3);
    tag(c.insert(p, 3), p);
    if (step % 400 == 0) {
      probe();
      expect_same(c, model);
    }
  }
  expect_same(c, model);
  for (int step = 0; !model.empty(); ++step) {
    auto it = model.lower_bound(static_cast<int64_t>(rng() % 30000) - 10);
    if (it == model.end()) it = model.begin();
    if (step % 3 == 0) {
      const int64_t lo = it->first;
      const int64_t hi = lo + static_cast<int64_t>(rng() % 300);
      c.erase_range(lo, hi, [](Entry*) {});
      model.erase(model.lower_bound(lo), model.lower_bound(hi));
      // Close the gap, as a remove does.
      const int64_t next = model.lower_bound(lo) == model.end() ? hi : model.lower_bound(lo)->first;
      shift_model(model, next, lo - next);
      c.shift_from(next, lo - next);
    } else {
      c.erase(c.at(it->first));
      model.erase(it);
    }
    ASSERT_EQ(c.last() == nullptr, model.empty());
    if (!model.empty()) {
      ASSERT_EQ(c.position(*c.last()), model.rbegin()->first);
      ASSERT_EQ(c.position(*c.first()), model.begin()->first);
    }
    if (step % 150 == 0) {
      probe();
      expect_same(c, model);
    }
  }
  EXPECT_TRUE(c.empty());
  EXPECT_EQ(c.size(), 0u);
  // Usable again once empty.
  c.insert(7)->chunk = nullptr;
  EXPECT_EQ(c.position(*c.first()), 7);
}

// An edit looks its place up once and then works from the item found: an insert at that item's
// position, a new item inside its span (as a split makes) and a lookup of either must agree
// with the model, also after shifts and erasures in between.
TEST_P(ContentRandom, EditsFromTheFoundItem) {
  for (int step = 0; step < 4000; ++step) {
    const int op = static_cast<int>(rng() % 12);
    const int64_t p = static_cast<int64_t>(rng() % 3000) - 100;
    if (model.empty() || op < 2) {
      const int64_t d = static_cast<int64_t>(rng() % 4) + 1;
      shift_model(model, p, d);
      tag(c.insert(p, d), p);
      continue;
    }
    int64_t at = 0;
    Entry* found = c.floor(p, &at);
    if (!found) continue;
    const auto next = model.upper_bound(at);
    if (op < 6) {
      // A gap at the found item's position, and an item put into it.
      const int64_t d = static_cast<int64_t>(rng() % 5) + 1;
      shift_model(model, at, d);
      Entry* e = c.insert(at, d);
      ASSERT_EQ(c.position(*e), at);
      ASSERT_EQ(c.position(*found), at + d);
      tag(e, at);
      ASSERT_EQ(c.at(at), e);
      ASSERT_EQ(c.at(at + d), found);
    } else if (op < 9 && (next == model.end() || next->first > at + 1)) {
      // An item between the found one and the next, as splitting the found one makes.
      const int64_t room = next == model.end() ? 10 : next->first - at - 1;
      const int64_t d = 1 + static_cast<int64_t>(rng() % static_cast<uint64_t>(room));
      Entry* e = c.insert_after(*found, d);
      ASSERT_EQ(c.position(*e), at + d);
      tag(e, at + d);
      ASSERT_EQ(c.at(at + d), e);
    } else if (op < 10) {
      c.erase(found);
      model.erase(at);
    } else if (op < 11) {
      const int64_t d = static_cast<int64_t>(rng() % 5);
      shift_model(model, at, d);
      c.shift_from(at, d);
      ASSERT_EQ(c.position(*found), at + d);
    } else {
      expect_floor(c, model, at);
      expect_floor(c, model, p);
    }
    if (!model.empty()) {
      ASSERT_EQ(c.position(*c.last()), model.rbegin()->first) << "step " << step;
    }
    if (step % 211 == 0) expect_same(c, model);
  }
  expect_same(c, model);
}

// A random insert into a strand: find the item holding the place, cut it there (a new item
// after it), then insert at the cut, which moves the new item and everything after it. Each
// step after the search starts from the found item and the way down to it, also when the cut
// or the insert splits a node and the way changes under it; the model must agree throughout.
TEST_P(ContentRandom, CutThenInsertAtTheCut) {
  for (int step = 0; step < 4000; ++step) {
    if (model.empty()) {
      tag(c.insert(0, 0), 0);
      continue;
    }
    // Each insert opens 4 places, so most items have room to be cut inside.
    const int64_t span = model.rbegin()->first + 4;
    const int64_t p = static_cast<int64_t>(rng() % static_cast<uint64_t>(span + 1));
    int64_t at = 0;
    Entry* found = c.floor(p, &at);
    ASSERT_NE(found, nullptr);
    const auto next = model.upper_bound(at);
    const int64_t room = (next == model.end() ? at + 4 : next->first) - at;
    int64_t cut = at;
    Entry* moved = found;  // the item the insert at the cut moves up
    if (room > 1 && rng() % 3 != 0) {
      const int64_t d = 1 + static_cast<int64_t>(rng() % static_cast<uint64_t>(room - 1));
      moved = c.insert_after(*found, d);
      cut = at + d;
      tag(moved, cut);
      ASSERT_EQ(c.at(cut), moved);
    }
    // The insert moves the item at the cut and all after it up by 4, and takes the cut.
    shift_model(model, cut, 4);
    Entry* e = c.insert(cut, 4);
    tag(e, cut);
    ASSERT_EQ(c.position(*e), cut) << "step " << step;
    ASSERT_EQ(c.at(cut + 4), moved) << "step " << step;
    ASSERT_EQ(c.position(*found), at + (cut == at ? 4 : 0)) << "step " << step;
    if (step % 50 == 0) {
      expect_floor(c, model, static_cast<int64_t>(rng() % static_cast<uint64_t>(span + 8)));
      ASSERT_EQ(c.position(*c.last()), model.rbegin()->first);
    }
    if (step % 500 == 0) expect_same(c, model);
  }
  expect_same(c, model);
}

// Several inserts in a row, each where the one before moved the found item to, as a source of
// several chunks is put in: each starts from the item the last one moved, also when its leaf
// split under it, and the model must agree throughout.
TEST_P(ContentRandom, InsertsOneAfterAnotherAtTheFoundItem) {
  for (int step = 0; step < 150; ++step) {
    if (model.empty()) {
      tag(c.insert(0, 0), 0);
      continue;
    }
    const int64_t p = static_cast<int64_t>(rng() % static_cast<uint64_t>(model.rbegin()->first + 1));
    int64_t at = 0;
    Entry* found = c.floor(p, &at);
    ASSERT_NE(found, nullptr);
    // Up to more than a leaf holds, so that the run splits the leaf it started in.
    const int run = 1 + static_cast<int>(rng() % 48);
    for (int k = 0; k < run; ++k) {
      const int64_t d = 1 + static_cast<int64_t>(rng() % 3);
      shift_model(model, at, d);
      Entry* e = c.insert(at, d);
      tag(e, at);
      ASSERT_EQ(c.position(*e), at) << "step " << step << " insert " << k;
      at += d;
      ASSERT_EQ(c.position(*found), at) << "step " << step << " insert " << k;
      ASSERT_EQ(c.at(at), found);
    }
    if (step % 15 == 0) expect_same(c, model);
  }
  expect_same(c, model);
}

INSTANTIATE_TEST_SUITE_P(Seeds, ContentRandom, ::testing::Values(1u, 2u, 3u, 42u, 1234u));

// Items made in storage their callers keep (a chunk's room for one strand chunk) mixed with
// items of the tree's pool, through inserts, splits of items, erasures and ranges that empty
// and merge nodes: positions agree with the model, storage is free again exactly when its item
// went, and free storage takes a next item.
TEST(KeptStorage, ItemsLiveWhereTheyWereMadeAndFreeTheirStorage) {
  std::mt19937 rng(11);
  std::vector<Chunk> holders(600);
  Content c;
  std::map<int64_t, Entry*> model;
  auto storage = [&](Chunk& h) { return h.free_use_storage(); };
  auto check = [&] {
    ASSERT_EQ(c.size(), model.size());
    auto it = model.begin();
    c.visit(INT64_MIN, Content::no_limit, [&](Entry* e, int64_t p) {
      ASSERT_NE(it, model.end());
      EXPECT_EQ(p, it->first);
      EXPECT_EQ(e, it->second);
      EXPECT_EQ(c.position(*e), p);
      ++it;
    });
    size_t kept = 0;
    for (Chunk& h : holders) kept += h.use.leaf != nullptr;
    size_t expected = 0;
    for (const auto& [p, e] : model) expected += !e->pooled();
    EXPECT_EQ(kept, expected);
  };
  auto shift = [&](int64_t p, int64_t d) {
    std::map<int64_t, Entry*> out;
    for (auto [k, v] : model) out[k >= p ? k + d : k] = v;
    model.swap(out);
  };
  for (int step = 0; step < 6000; ++step) {
    const int op = static_cast<int>(rng() % 10);
    Chunk& h = holders[rng() % holders.size()];
    Entry* room = storage(h);
    const int64_t span = model.empty() ? 0 : model.rbegin()->first + 4;
    const int64_t p = static_cast<int64_t>(rng() % static_cast<uint64_t>(span + 1));
    if (op < 5 || model.empty()) {
      shift(p, 4);
      Entry* e = c.insert(p, 4, room);
      e->chunk = room ? &h : nullptr;
      model[p] = e;
      if (room) {
        ASSERT_EQ(e, &h.use);
        ASSERT_FALSE(e->pooled());
      } else {
        ASSERT_TRUE(e->pooled());
      }
    } else if (op < 7) {
      int64_t at = 0;
      Entry* found = c.floor(p, &at);
      const auto next = model.upper_bound(at);
      if (!found || (next != model.end() && next->first <= at + 1)) continue;
      Entry* e = c.insert_after(*found, 1, room);
      e->chunk = room ? &h : nullptr;
      model[at + 1] = e;
      ASSERT_EQ(e == &h.use, room != nullptr);
    } else if (op < 9) {
      auto it = model.lower_bound(p);
      if (it == model.end()) continue;
      Entry* e = it->second;
      Chunk* holder = e->pooled() ? nullptr : e->chunk;
      c.erase(e);
      model.erase(it);
      if (holder) {
        ASSERT_EQ(holder->free_use_storage(), &holder->use);
      }
    } else {
      const int64_t hi = p + static_cast<int64_t>(rng() % 200);
      c.erase_range(p, hi, [](Entry*) {});
      model.erase(model.lower_bound(p), model.lower_bound(hi));
    }
    if (step % 101 == 0) check();
  }
  check();
  c.clear([](Entry*) {});
  for (const Chunk& h : holders) EXPECT_EQ(h.use.leaf, nullptr);
}

// A chunk map's keys are 32 bits wide: starts spread over the whole range of a permascroll,
// appended and split as texts are, are found from positions inside and far outside it.
TEST(ChunkMapKeys, StartsAcrossTheWholeRange) {
  ChunkMap m;
  std::map<int64_t, Chunk*> model;
  std::mt19937 rng(5);
  constexpr int appended = 3000;
  constexpr int64_t step = (int64_t{INT32_MAX} - 1) / appended;
  for (int i = 0; i < appended; ++i) {
    Chunk* c = m.insert(i * step);
    c->start = static_cast<int32_t>(i * step);
    model[c->start] = c;
  }
  for (int i = 0; i < 3000; ++i) {
    auto it = std::next(model.begin(), static_cast<long>(rng() % (model.size() - 1)));
    const int64_t gap = std::next(it)->first - it->first;
    if (gap < 2) continue;
    const int64_t d = 1 + static_cast<int64_t>(rng() % static_cast<uint64_t>(gap - 1));
    Chunk* n = m.insert_after(*it->second, d);
    n->start = static_cast<int32_t>(it->first + d);
    model[n->start] = n;
  }
  ASSERT_GT(model.rbegin()->first, int64_t{INT32_MAX} - 2 * step);
  auto it = model.begin();
  m.visit(INT64_MIN, ChunkMap::no_limit, [&](Chunk* c, int64_t start) {
    ASSERT_NE(it, model.end());
    EXPECT_EQ(start, it->first);
    EXPECT_EQ(c, it->second);
    ++it;
  });
  EXPECT_EQ(it, model.end());
  std::vector<int64_t> probes = {INT64_MIN, -1, 0, INT32_MAX, int64_t{INT32_MAX} + 7, int64_t{UINT32_MAX} + 1,
                                 ChunkMap::no_limit};
  for (int i = 0; i < 2000; ++i) probes.push_back(static_cast<int64_t>(rng() % uint64_t{INT32_MAX}));
  for (const int64_t p : probes) {
    auto above = model.upper_bound(p);
    Chunk* expected = above == model.begin() ? nullptr : std::prev(above)->second;
    EXPECT_EQ(m.floor(p), expected) << p;
    EXPECT_EQ(m.at(p), model.count(p) ? model[p] : nullptr) << p;
    // Everything from p on, as a walk over a permascroll's chunks from a start sees it.
    size_t seen = 0;
    m.visit(p, ChunkMap::no_limit, [&](Chunk* c, int64_t start) {
      EXPECT_GE(start, p);
      EXPECT_EQ(c->start, start);
      ++seen;
    });
    EXPECT_EQ(seen, static_cast<size_t>(std::distance(model.lower_bound(p), model.end()))) << p;
  }
}

}  // namespace
}  // namespace documents
