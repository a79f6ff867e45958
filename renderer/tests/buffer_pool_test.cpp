// The pool of vertex buffers' client memory: blocks that do not overlap, that come back for the
// next block of their class, chunks added as the blocks outgrow them and handed back when none
// of their blocks is taken.
#include "renderer/buffer_pool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <vector>

namespace renderer {
namespace {

struct Taken {
  std::byte* block;
  std::size_t bytes;
  std::uint8_t mark;
};

// Fills each block with its own mark, then checks that every block still holds only its mark: a
// block that overlapped another would hold the other's.
void mark(const std::vector<Taken>& blocks) {
  for (const Taken& t : blocks) std::memset(t.block, t.mark, std::max<std::size_t>(t.bytes, 1));
}
void expect_marks(const std::vector<Taken>& blocks) {
  for (const Taken& t : blocks) {
    const std::byte *begin = t.block, *end = begin + std::max<std::size_t>(t.bytes, 1);
    const std::byte* other =
        std::find_if(begin, end, [&](std::byte b) { return std::to_integer<std::uint8_t>(b) != t.mark; });
    ASSERT_EQ(other, end) << t.bytes << " bytes, at " << (other - begin);
  }
}

// Sizes at the edges of the classes, the slab mesh's own, the largest pooled and one past it.
const std::size_t sizes[] = {0, 1, 15, 16, 17, 24, 48, 288, 1000, BufferPool::largest_pooled,
                             BufferPool::largest_pooled + 1, 100000};

TEST(BufferPool, BlocksOfEverySizeAreAlignedAndApart) {
  BufferPool pool;
  std::vector<Taken> blocks;
  for (int round = 0; round < 3; ++round)
    for (std::size_t bytes : sizes) {
      std::byte* b = pool.take(bytes);
      ASSERT_TRUE(b);
      EXPECT_EQ(reinterpret_cast<std::uintptr_t>(b) % BufferPool::granule, 0u) << bytes;
      blocks.push_back({b, bytes, static_cast<std::uint8_t>(blocks.size() + 1)});
    }
  mark(blocks);
  expect_marks(blocks);
  for (const Taken& t : blocks) pool.give(t.block, t.bytes);
  pool.give(nullptr, 24);  // ignored
}

TEST(BufferPool, AGivenBackBlockServesTheNextOfItsClassOnly) {
  BufferPool pool;
  std::byte* a = pool.take(288);
  std::byte* neighbour = pool.take(288);
  pool.give(a, 288);
  std::byte* other_class = pool.take(48);
  EXPECT_NE(other_class, a);
  EXPECT_EQ(pool.take(280), a);  // 280 and 288 bytes share a class
  std::byte* next = pool.take(288);
  EXPECT_NE(next, a);
  EXPECT_NE(next, neighbour);
  // The last given back comes first.
  pool.give(next, 288);
  pool.give(neighbour, 288);
  EXPECT_EQ(pool.take(288), neighbour);
  EXPECT_EQ(pool.take(288), next);
}

// Many more blocks than a chunk holds, for each pooled size: chunks are added as needed, every
// block apart from the others; given back and taken again, the same blocks serve without a new
// chunk.
TEST(BufferPool, GrowsByChunksAndReusesThemAfterward) {
  for (std::size_t bytes : {std::size_t{8}, std::size_t{24}, std::size_t{288}, BufferPool::largest_pooled}) {
    SCOPED_TRACE(bytes);
    BufferPool pool;
    const std::size_t per_chunk = BufferPool::chunk_bytes / ((bytes + 15) / 16 * 16), count = 5 * per_chunk + 3;
    std::vector<Taken> blocks;
    for (std::size_t i = 0; i < count; ++i)
      blocks.push_back({pool.take(bytes), bytes, static_cast<std::uint8_t>(i % 251 + 1)});
    EXPECT_EQ(pool.held_bytes(), 6 * BufferPool::chunk_bytes);
    mark(blocks);
    expect_marks(blocks);
    std::vector<std::byte*> first;
    for (const Taken& t : blocks) first.push_back(t.block);
    for (const Taken& t : blocks) pool.give(t.block, t.bytes);
    for (Taken& t : blocks) t.block = pool.take(bytes);
    EXPECT_EQ(pool.held_bytes(), 6 * BufferPool::chunk_bytes);
    std::vector<std::byte*> again;
    for (const Taken& t : blocks) again.push_back(t.block);
    std::sort(first.begin(), first.end(), std::less<>{});
    std::sort(again.begin(), again.end(), std::less<>{});
    EXPECT_EQ(again, first);
    mark(blocks);
    expect_marks(blocks);
  }
}

// A large block given back serves the next block of exactly its size, from any class of sizes
// only after trimming has handed it back to the heap.
TEST(BufferPool, LargeBlocksAreKeptByTheirSizeUntilTrimmed) {
  BufferPool pool;
  const std::size_t large = BufferPool::largest_pooled + 1, other = 100000;
  std::byte* b = pool.take(large);
  EXPECT_EQ(pool.held_bytes(), 0u);
  std::memset(b, 7, large);
  pool.give(b, large);
  EXPECT_EQ(pool.held_bytes(), large);
  std::byte* c = pool.take(other);
  EXPECT_NE(c, b);
  std::memset(c, 9, other);
  EXPECT_EQ(pool.take(large), b);
  EXPECT_EQ(pool.held_bytes(), 0u);
  pool.give(b, large);
  pool.give(c, other);
  EXPECT_EQ(pool.held_bytes(), large + other);
  pool.trim();
  EXPECT_EQ(pool.held_bytes(), 0u);
  // Kept blocks left at the pool's end go with it (the leak check of the sanitized build).
  pool.give(pool.take(other), other);
}

// Trimming hands back exactly the chunks with no block taken: those of a class wholly given
// back, and those of a class in use whose blocks are all free; a chunk with one block taken stays,
// its taken block untouched, and its free blocks serve again.
TEST(BufferPool, TrimHandsBackTheChunksNoBlockIsTakenIn) {
  BufferPool pool;
  const std::size_t per_chunk = BufferPool::chunk_bytes / 288;
  std::vector<std::byte*> slabs, small;
  for (std::size_t i = 0; i < 3 * per_chunk; ++i) slabs.push_back(pool.take(288));
  for (int i = 0; i < 10; ++i) small.push_back(pool.take(48));
  EXPECT_EQ(pool.held_bytes(), 4 * BufferPool::chunk_bytes);
  pool.trim();  // everything taken: nothing goes
  EXPECT_EQ(pool.held_bytes(), 4 * BufferPool::chunk_bytes);
  // Keep one block of the middle chunk; give back the rest of the class, and all the small ones.
  std::byte* kept = slabs[per_chunk + 5];
  std::memset(kept, 0x5a, 288);
  for (std::byte* b : slabs)
    if (b != kept) pool.give(b, 288);
  for (std::byte* b : small) pool.give(b, 48);
  pool.trim();
  EXPECT_EQ(pool.held_bytes(), BufferPool::chunk_bytes);
  for (int i = 0; i < 288; ++i) ASSERT_EQ(std::to_integer<int>(kept[i]), 0x5a);
  // The kept chunk's other blocks are still there to take; one more needs a chunk again.
  std::vector<std::byte*> taken;
  for (std::size_t i = 0; i + 1 < per_chunk; ++i) {
    taken.push_back(pool.take(288));
    ASSERT_EQ(pool.held_bytes(), BufferPool::chunk_bytes);
  }
  const auto apart = [](const std::byte* a, const std::byte* b) {
    const auto x = reinterpret_cast<std::uintptr_t>(a), y = reinterpret_cast<std::uintptr_t>(b);
    return x > y ? x - y : y - x;
  };
  for (std::byte* b : taken) EXPECT_LT(apart(b, kept), BufferPool::chunk_bytes);
  taken.push_back(pool.take(288));
  EXPECT_EQ(pool.held_bytes(), 2 * BufferPool::chunk_bytes);
  std::byte* fresh_small = pool.take(48);
  EXPECT_EQ(pool.held_bytes(), 3 * BufferPool::chunk_bytes);
  pool.give(fresh_small, 48);
  for (std::byte* b : taken) pool.give(b, 288);
  pool.give(kept, 288);
  pool.trim();
  EXPECT_EQ(pool.held_bytes(), 0u);
  // And it serves again from nothing.
  std::byte* after = pool.take(288);
  std::memset(after, 1, 288);
  EXPECT_EQ(pool.held_bytes(), BufferPool::chunk_bytes);
  pool.give(after, 288);
}

}  // namespace
}  // namespace renderer
