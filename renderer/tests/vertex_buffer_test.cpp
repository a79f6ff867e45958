// Who owns a mesh's buffers (no GL context here: client copies only). A buffer has one owner:
// a move hands its copy on and leaves an empty buffer, a copied record gets no buffers, and
// whatever frees a buffer gives its memory back to the pool, which hands it to the next buffer
// of its size (the last block given back comes first). Memory a buffer still owns never comes
// out of the pool for another.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <optional>
#include <utility>

#include "renderer/vertex_buffer.h"

namespace renderer {
namespace {

// Sizes of four different classes of the pool, one a slot.
constexpr std::array<std::size_t, slot_count> sizes = {48, 96, 160, 224};
constexpr std::array<std::size_t, slot_count> other_sizes = {64, 112, 176, 256};

// A mesh with a buffer of each size in its slots, each copy filled with its slot's number, and
// run place, box and source set.
MeshBuffers mesh_of(const std::array<std::size_t, slot_count>& of) {
  MeshBuffers m;
  for (std::size_t s = 0; s < slot_count; ++s) {
    m.slot[s] = client_vertex_buffer(of[s]);
    std::memset(m.slot[s].data(), static_cast<int>(s + 1), of[s]);
  }
  m.run = {3, 7, 10, 20, true, true};
  m.boxed = true;
  m.source = "made from this";
  return m;
}

std::array<const std::byte*, slot_count> blocks_of(const MeshBuffers& m) {
  std::array<const std::byte*, slot_count> b{};
  for (std::size_t s = 0; s < slot_count; ++s) b[s] = m.slot[s].data();
  return b;
}

// How many of the blocks the next buffer of their sizes gets: those given back last, never one
// that something still owns.
std::size_t come_back(const std::array<const std::byte*, slot_count>& blocks,
                      const std::array<std::size_t, slot_count>& of) {
  std::size_t n = 0;
  for (std::size_t s = 0; s < slot_count; ++s) n += client_vertex_buffer(of[s]).data() == blocks[s];
  return n;
}

void expect_empty(const MeshBuffers& m) {
  for (std::size_t s = 0; s < slot_count; ++s) {
    EXPECT_FALSE(m.slot[s]) << s;
    EXPECT_EQ(m.slot[s].data(), nullptr) << s;
    EXPECT_EQ(m.slot[s].size(), 0u) << s;
  }
}

// The mesh still holds what mesh_of made, in the blocks it had.
void expect_holds(const MeshBuffers& m, const std::array<const std::byte*, slot_count>& blocks,
                  const std::array<std::size_t, slot_count>& of) {
  for (std::size_t s = 0; s < slot_count; ++s) {
    ASSERT_TRUE(m.slot[s]) << s;
    EXPECT_EQ(m.slot[s].data(), blocks[s]) << s;
    ASSERT_EQ(m.slot[s].size(), of[s]) << s;
    for (std::size_t i = 0; i < of[s]; ++i) ASSERT_EQ(std::to_integer<int>(m.slot[s].data()[i]), s + 1) << s;
  }
}

TEST(VertexBufferOwnership, AMoveHandsOnTheCopyAndLeavesAnEmptyBuffer) {
  const int before = live_vertex_buffers();
  const float bytes[6] = {1, 2, 3, 4, 5, 6};
  VertexBuffer a = create_vertex_buffer(0x8892, bytes, sizeof bytes);
  const std::byte* block = a.data();
  ASSERT_TRUE(a);
  VertexBuffer b(std::move(a));
  EXPECT_FALSE(a);
  EXPECT_EQ(a.data(), nullptr);
  EXPECT_EQ(a.size(), 0u);
  ASSERT_EQ(b.data(), block);
  ASSERT_EQ(b.size(), sizeof bytes);
  EXPECT_EQ(std::memcmp(b.data(), bytes, sizeof bytes), 0);
  a.reset();
  EXPECT_EQ(live_vertex_buffers(), before + 1);
  // The moved-from buffer gave nothing back: the next of the size gets other memory.
  VertexBuffer c = client_vertex_buffer(sizeof bytes);
  const std::byte* c_block = c.data();
  EXPECT_NE(c_block, block);
  // Assigned a buffer, c gives its own copy back first.
  c = std::move(b);
  EXPECT_FALSE(b);
  EXPECT_EQ(c.data(), block);
  EXPECT_EQ(live_vertex_buffers(), before + 1);
  EXPECT_EQ(client_vertex_buffer(sizeof bytes).data(), c_block);
  // Assigned itself, it keeps its copy.
  VertexBuffer& same = c;
  c = std::move(same);
  EXPECT_EQ(c.data(), block);
  EXPECT_EQ(std::memcmp(c.data(), bytes, sizeof bytes), 0);
  c.reset();
  EXPECT_FALSE(c);
  EXPECT_EQ(live_vertex_buffers(), before);
  EXPECT_EQ(client_vertex_buffer(sizeof bytes).data(), block);
}

// A record made or assigned from another: a copy gets no buffers and the original keeps its
// own; a move takes them and leaves the original's slots empty; a target that held buffers
// gives them back either way.
TEST(VertexBufferOwnership, CopiesGetNoBuffersAndMovesTakeThem) {
  const struct {
    const char* name;
    bool assigned, moved;
  } cases[] = {{"copy made", false, false},
               {"copy assigned", true, false},
               {"move made", false, true},
               {"move assigned", true, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const int before = live_vertex_buffers();
    MeshBuffers source = mesh_of(sizes);
    const auto source_blocks = blocks_of(source);
    std::optional<MeshBuffers> target;
    std::array<const std::byte*, slot_count> target_blocks{};
    if (c.assigned) {
      target.emplace(mesh_of(other_sizes));
      target_blocks = blocks_of(*target);
      if (c.moved)
        *target = std::move(source);
      else
        *target = source;
      EXPECT_EQ(come_back(target_blocks, other_sizes), slot_count);
    } else if (c.moved) {
      target.emplace(std::move(source));
    } else {
      target.emplace(source);
    }
    if (c.moved) {
      expect_holds(*target, source_blocks, sizes);
      EXPECT_EQ(target->run, (RunPlace{3, 7, 10, 20, true, true}));
      EXPECT_TRUE(target->boxed);
      EXPECT_EQ(target->source, "made from this");
      expect_empty(source);
    } else {
      expect_empty(*target);
      EXPECT_EQ(target->run, RunPlace{});
      EXPECT_FALSE(target->boxed);
      EXPECT_TRUE(target->source.empty());
      expect_holds(source, source_blocks, sizes);
    }
    EXPECT_EQ(come_back(source_blocks, sizes), 0u);
    EXPECT_EQ(live_vertex_buffers(), before + static_cast<int>(slot_count));
    source.free();
    target.reset();
    EXPECT_EQ(live_vertex_buffers(), before);
    EXPECT_EQ(come_back(source_blocks, sizes), slot_count);
  }
}

// Freeing gives every buffer back, and the record forgets where its mesh lay in a run, its box
// and what it was made from, whichever of them it had; freeing it again changes nothing.
TEST(VertexBufferOwnership, FreeingGivesEveryBufferBackAndClearsTheRecord) {
  const struct {
    const char* name;
    bool run, boxed, source;
  } cases[] = {{"all", true, true, true},
               {"a place in a run only", true, false, false},
               {"a box only", false, true, false},
               {"a source only", false, false, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const int before = live_vertex_buffers();
    MeshBuffers m = mesh_of(sizes), other = mesh_of(other_sizes);
    if (!c.run) m.run = {};
    if (!c.boxed) m.boxed = false;
    if (!c.source) m.source.clear();
    const auto blocks = blocks_of(m), other_blocks = blocks_of(other);
    for (int round = 0; round < 2; ++round) {
      SCOPED_TRACE(round);
      m.free();
      expect_empty(m);
      EXPECT_EQ(m.run, RunPlace{});
      EXPECT_FALSE(m.boxed);
      EXPECT_TRUE(m.source.empty());
      EXPECT_EQ(live_vertex_buffers(), before + static_cast<int>(slot_count));
      EXPECT_EQ(come_back(blocks, sizes), slot_count);
      EXPECT_EQ(come_back(other_blocks, other_sizes), 0u);
      expect_holds(other, other_blocks, other_sizes);
    }
    other.free();
    EXPECT_EQ(live_vertex_buffers(), before);
  }
}

}  // namespace
}  // namespace renderer
