#include "renderer/buffer_pool.h"

#include <algorithm>
#include <functional>
#include <new>

namespace renderer {
namespace {

constexpr std::size_t prefetched_bytes = 512;

}  // namespace

BufferPool::~BufferPool() {
  for (auto& [bytes, blocks] : large_)
    for (std::byte* b : blocks) ::operator delete(b);
}

std::byte* BufferPool::take_large(std::size_t bytes) {
  if (const auto it = large_.find(bytes); it != large_.end() && !it->second.empty()) {
    std::byte* block = it->second.back();
    it->second.pop_back();
    large_bytes_ -= bytes;
    return block;
  }
  return static_cast<std::byte*>(::operator new(bytes));
}

void BufferPool::keep_large(std::byte* block, std::size_t bytes) noexcept {
  try {
    large_[bytes].push_back(block);
    large_bytes_ += bytes;
  } catch (const std::bad_alloc&) {  // no room to note it: it goes back to the heap
    ::operator delete(block);
  }
}

void BufferPool::add_chunk(std::size_t size_class) {
  SizeClass& c = classes_[size_class];
  const std::size_t size = block_bytes(size_class), blocks = chunk_bytes / size;
  const std::size_t carved = c.taken + c.free.size() + blocks;
  if (c.free.capacity() < carved) c.free.reserve(std::max(carved, 2 * c.free.capacity()));
  chunks_.push_back({std::make_unique_for_overwrite<std::byte[]>(chunk_bytes), size_class});
  c.carve = chunks_.back().memory.get();
  c.carve_end = c.carve + blocks * size;
}

std::byte* BufferPool::take(std::size_t bytes) {
  if (bytes > largest_pooled) return take_large(bytes);
  const std::size_t k = class_of(bytes);
  SizeClass& c = classes_[k];
  std::byte* block;
  if (!c.free.empty()) {
    block = c.free.back();
    c.free.pop_back();
  } else {
    if (c.carve == c.carve_end) add_chunk(k);
    block = c.carve;
    c.carve += block_bytes(k);
  }
  ++c.taken;
  // The block the class hands out next is asked for now: a mesh fills its blocks at once, and
  // over a large scene each would otherwise wait on memory for every line it writes.
  if (const std::byte* next = !c.free.empty() ? c.free.back() : c.carve != c.carve_end ? c.carve : nullptr)
    for (std::size_t at = 0; at < std::min(block_bytes(k), prefetched_bytes); at += 64) __builtin_prefetch(next + at, 1);
  return block;
}

std::size_t BufferPool::chunk_of(const void* block) const {
  const auto after = std::upper_bound(chunks_.begin(), chunks_.end(), block, [](const void* at, const Chunk& c) {
    return std::less<const void*>{}(at, c.memory.get());
  });
  return static_cast<std::size_t>(after - chunks_.begin()) - 1;
}

std::vector<bool> BufferPool::unused_chunks() const {
  // A chunk is unused when as many of its blocks are free as were ever carved out of it.
  std::vector<std::size_t> free(chunks_.size(), 0);
  for (const SizeClass& c : classes_)
    if (c.taken > 0)
      for (const std::byte* f : c.free) ++free[chunk_of(f)];
  std::vector<bool> unused(chunks_.size());
  for (std::size_t i = 0; i < chunks_.size(); ++i) {
    const SizeClass& c = classes_[chunks_[i].size_class];
    const std::byte* start = chunks_[i].memory.get();
    const std::size_t size = block_bytes(chunks_[i].size_class);
    const bool carving = c.carve >= start && c.carve < start + chunk_bytes;
    const std::size_t carved = carving ? static_cast<std::size_t>(c.carve - start) / size : chunk_bytes / size;
    unused[i] = c.taken == 0 || free[i] == carved;
  }
  return unused;
}

void BufferPool::trim() {
  for (auto& [bytes, blocks] : large_)
    for (std::byte* b : blocks) ::operator delete(b);
  large_.clear();
  large_bytes_ = 0;
  std::sort(chunks_.begin(), chunks_.end(),
            [](const Chunk& a, const Chunk& b) { return std::less<const void*>{}(a.memory.get(), b.memory.get()); });
  const std::vector<bool> unused = unused_chunks();
  for (SizeClass& c : classes_) {
    if (c.taken == 0) {  // every chunk of the class goes: nothing to sort out
      c = {};
      continue;
    }
    std::erase_if(c.free, [&](const std::byte* f) { return unused[chunk_of(f)]; });
    if (c.carve != c.carve_end && unused[chunk_of(c.carve)]) c.carve = c.carve_end = nullptr;
  }
  std::vector<Chunk> kept;
  for (std::size_t i = 0; i < chunks_.size(); ++i)
    if (!unused[i]) kept.push_back(std::move(chunks_[i]));
  chunks_ = std::move(kept);
}

}  // namespace renderer
