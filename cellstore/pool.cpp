#include "cellstore/pool.h"

#include "cellstore/prefault.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <memory>

namespace cellstore {

Pool::~Pool() {
  for (void* chunk : chunks_) std::free(chunk);
}

void Pool::refill() {
  if (!returned_.empty()) {
    // Records mostly come back in the order they went out, so the list is often in address
    // order already, one way or the other: check before sorting.
    if (std::is_sorted(returned_.begin(), returned_.end(), std::greater<void*>()))
      std::reverse(returned_.begin(), returned_.end());
    else if (!std::is_sorted(returned_.begin(), returned_.end(), std::less<void*>()))
      std::sort(returned_.begin(), returned_.end(), std::less<void*>());
    free_.swap(returned_);
    return;
  }
  char* chunk = static_cast<char*>(std::malloc(stride_ * chunk_records));
  if (!chunk) throw std::bad_alloc();
  if (!chunks_.empty()) prefault(chunk, stride_ * chunk_records);
  chunks_.push_back(chunk);
  next_ = chunk;
  end_ = chunk + stride_ * chunk_records;
}

void Pool::make_room_to_return() { returned_.reserve(returned_.empty() ? chunk_records : returned_.size() * 2); }

Pool& pool_for_words(std::size_t words) {
  static std::map<std::size_t, std::unique_ptr<Pool>> pools;
  auto& pool = pools[words];
  if (!pool) pool = std::make_unique<Pool>(words * 4);
  return *pool;
}

}  // namespace cellstore
