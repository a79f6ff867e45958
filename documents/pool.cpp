/*
 * Obtains a new block when the newest one has too little room for a slot, and frees all blocks
 * with the pool.
 */
#include "documents/pool.h"

#include <algorithm>
#include <new>

#include "base/base.h"

namespace documents {
namespace {

constexpr std::align_val_t line{64};

}  // namespace

SlotPool::~SlotPool() {
  for (const Block& b : blocks_) {
    // The size alone tells how a block was obtained, so this test must match the one in grow.
    if (b.bytes >= huge_block) base::unmap_huge_pages(b.at, b.bytes);
    else ::operator delete[](b.at, line);
  }
}

void SlotPool::grow(size_t size) {
  slot_ = size;
  size_t bytes = blocks_.empty() ? first_block_ * slot_ : std::min(huge_block, 2 * blocks_.back().bytes);
  if (bytes >= huge_block) bytes = base::huge_page_span(bytes);
  // Room comes first, so that push_back cannot throw and lose the new block.
  if (blocks_.size() == blocks_.capacity()) blocks_.reserve(2 * blocks_.size() + 4);
  std::byte* at = bytes >= huge_block ? base::map_huge_pages(bytes) : static_cast<std::byte*>(::operator new[](bytes, line));
  blocks_.push_back({at, bytes});
  next_ = at;
  end_ = at + bytes;
}

}  // namespace documents
