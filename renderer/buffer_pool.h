// The client memory of vertex buffers. A sworph frame (or any step over a scene) builds the mesh
// of every record into buffers of a few sizes and frees them all again: from the general heap
// each block would cost a search, a header and its share of fragmentation, and the freed memory
// could come back as fresh pages that fault in again the next frame. Here a block of a size
// class comes off that class's free list, or out of the class's newest chunk, and goes back onto
// the list; the chunks stay until trimmed.
#pragma once

#include <array>
#include <cstddef>
#include <memory>
#include <new>
#include <unordered_map>
#include <vector>

namespace renderer {

class BufferPool {
 public:
  // Blocks of up to `largest_pooled` bytes come in classes `granule` bytes apart, each class
  // carving its blocks out of chunks of its own. Larger blocks come from the heap and are kept
  // by their exact size until trimmed: given back to the heap at once, a scene's worth of them
  // would meet at its top, be returned to the system and fault in again for the next meshes.
  static constexpr std::size_t granule = 16, largest_pooled = 4096, chunk_bytes = std::size_t{64} << 10;

  BufferPool() = default;
  ~BufferPool();
  BufferPool(const BufferPool&) = delete;
  BufferPool& operator=(const BufferPool&) = delete;

  // Room for `bytes` bytes (none is room for one), uninitialised and `granule`-aligned, until
  // given back. Throws std::bad_alloc when there is no memory.
  std::byte* take(std::size_t bytes);
  // Gives back a block from take, with the size it was taken with; null is ignored.
  void give(std::byte* block, std::size_t bytes) noexcept;
  // Frees every chunk in which no block is taken, and every kept large block. Takes time in the
  // number of free blocks of the classes still in use: for the end of a sworph, not for every
  // frame.
  void trim();
  // Bytes in the pool's chunks (taken, free and not yet carved) and in its kept large blocks.
  std::size_t held_bytes() const { return chunks_.size() * chunk_bytes + large_bytes_; }

 private:
  struct SizeClass {
    // Free blocks, the last given back on top. A dense stack rather than a list threaded through
    // the blocks: giving back a block does not touch its memory, which over a large scene would
    // mean a cache miss per block. Room for every carved block is reserved as chunks are added,
    // so that giving back never allocates.
    std::vector<std::byte*> free;
    std::byte* carve = nullptr;  // the next block never taken in the class's newest chunk
    std::byte* carve_end = nullptr;
    std::size_t taken = 0;
  };
  struct Chunk {
    std::unique_ptr<std::byte[]> memory;
    std::size_t size_class;
  };

  static std::size_t class_of(std::size_t bytes) { return (bytes > 0 ? bytes - 1 : 0) / granule; }
  static std::size_t block_bytes(std::size_t size_class) { return (size_class + 1) * granule; }
  void add_chunk(std::size_t size_class);
  // With the chunks in address order: the one a block lies in, and whether each has no block
  // taken.
  std::size_t chunk_of(const void* block) const;
  std::vector<bool> unused_chunks() const;

  std::byte* take_large(std::size_t bytes);
  void keep_large(std::byte* block, std::size_t bytes) noexcept;

  std::array<SizeClass, largest_pooled / granule> classes_{};
  std::vector<Chunk> chunks_;
  std::unordered_map<std::size_t, std::vector<std::byte*>> large_;  // kept large blocks by size
  std::size_t large_bytes_ = 0;
};

// Inline, so that freeing a vunit's buffers (MeshBuffers::free) is one short piece of code.
inline void BufferPool::give(std::byte* block, std::size_t bytes) noexcept {
  if (!block) return;
  if (bytes > largest_pooled) {
    keep_large(block, bytes);
    return;
  }
  SizeClass& c = classes_[class_of(bytes)];
  c.free.push_back(block);
  --c.taken;
}

}  // namespace renderer
