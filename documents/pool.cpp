#include "documents/pool.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdint>
#include <new>

namespace documents {
namespace {

constexpr std::align_val_t line{64};

// `bytes` (a whole number of huge blocks) on a huge-block boundary, asked to be backed by huge
// pages. Twice the span is mapped and the unaligned ends given back.
std::byte* map_huge(size_t bytes) {
  const size_t span = bytes + SlotPool::huge_block;
  void* m = mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (m == MAP_FAILED) throw std::bad_alloc();
  const uintptr_t start = reinterpret_cast<uintptr_t>(m);
  const uintptr_t at = (start + SlotPool::huge_block - 1) & ~(uintptr_t{SlotPool::huge_block} - 1);
  if (at > start) munmap(m, at - start);
  if (const uintptr_t tail = start + span - (at + bytes)) munmap(reinterpret_cast<void*>(at + bytes), tail);
  // Only advice: without huge pages the block is ordinary memory.
  madvise(reinterpret_cast<void*>(at), bytes, MADV_HUGEPAGE);
  return reinterpret_cast<std::byte*>(at);
}

}  // namespace

SlotPool::~SlotPool() {
  for (const Block& b : blocks_) {
    if (b.bytes >= huge_block) munmap(b.at, b.bytes);
    else ::operator delete[](b.at, line);
  }
}

void SlotPool::grow(size_t size) {
  slot_ = size;
  size_t bytes = blocks_.empty() ? first_block_ * slot_ : std::min(huge_block, 2 * blocks_.back().bytes);
  if (bytes >= huge_block) bytes = (bytes + huge_block - 1) / huge_block * huge_block;
  if (blocks_.size() == blocks_.capacity()) blocks_.reserve(2 * blocks_.size() + 4);
  std::byte* at = bytes >= huge_block ? map_huge(bytes) : static_cast<std::byte*>(::operator new[](bytes, line));
  blocks_.push_back({at, bytes});
  next_ = at;
  end_ = at + bytes;
}

}  // namespace documents
