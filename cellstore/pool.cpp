#include "cellstore/pool.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <memory>

namespace cellstore {

Pool::~Pool() {
  for (void* chunk : chunks_) std::free(chunk);
}

void* Pool::take() {
  if (free_.empty()) {
    if (!returned_.empty()) {
      // Records mostly come back in the order they went out, so the list is often in address
      // order already, one way or the other: check before sorting.
      if (std::is_sorted(returned_.begin(), returned_.end(), std::greater<void*>()))
        std::reverse(returned_.begin(), returned_.end());
      else if (!std::is_sorted(returned_.begin(), returned_.end(), std::less<void*>()))
        std::sort(returned_.begin(), returned_.end(), std::less<void*>());
      free_.swap(returned_);
    } else {
      // The records hold pointers and 64-bit counters: 8-byte steps keep each one aligned.
      std::size_t stride = (bytes_ + 7) / 8 * 8;
      char* chunk = static_cast<char*>(std::malloc(stride * chunk_records));
      if (!chunk) throw std::bad_alloc();
      chunks_.push_back(chunk);
      // Handed out from the end: lowest address first.
      free_.reserve(chunk_records);
      for (std::size_t i = chunk_records; i-- > 0;) free_.push_back(chunk + i * stride);
    }
  }
  void* record = free_.back();
  free_.pop_back();
  return record;
}

Pool& pool_for_words(std::size_t words) {
  static std::map<std::size_t, std::unique_ptr<Pool>> pools;
  auto& pool = pools[words];
  if (!pool) pool = std::make_unique<Pool>(words * 4);
  return *pool;
}

}  // namespace cellstore
