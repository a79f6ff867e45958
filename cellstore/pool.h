// Fixed-size record pools for Cell, RankNode and Rank: one pool per record size in 4-byte words,
// grown by chunks of 1024 records, each after the first backed at once (prefault.h). Records are
// handed out from the end of the free list; given back records wait on a second list that,
// sorted by address, becomes the free list when the first runs empty, before a new chunk is
// carved.
#pragma once

#include <cstddef>
#include <new>
#include <utility>
#include <vector>

namespace cellstore {

class Pool {
public:
  explicit Pool(std::size_t record_bytes) : stride_((record_bytes + 7) / 8 * 8) {}
  Pool(const Pool&) = delete;
  Pool& operator=(const Pool&) = delete;
  ~Pool();

  [[gnu::always_inline]] void* take() {
    if (next_ == end_ && free_.empty()) refill();
    if (next_ != end_) {
      void* record = next_;
      next_ += stride_;
      return record;
    }
    void* record = free_.back();
    free_.pop_back();
    return record;
  }
  [[gnu::always_inline]] void give_back(void* record) {
    if (returned_.size() == returned_.capacity()) make_room_to_return();
    returned_.push_back(record);
  }

  static constexpr std::size_t chunk_records = 1024;

private:
  // The free list ran empty: the returned records, in address order, or else a new chunk.
  void refill();
  // Grows the returned list; kept off the inline path.
  void make_room_to_return();

  // The records hold pointers: 8-byte steps keep each one aligned.
  std::size_t stride_;
  // The untouched end of the newest chunk, lowest address first: the free list as it stands
  // right after carving, without writing it out. Empty whenever free_ holds records.
  char* next_ = nullptr;
  char* end_ = nullptr;
  std::vector<void*> free_;
  std::vector<void*> returned_;
  std::vector<void*> chunks_;
};

// The pool of records of `words` 4-byte words.
Pool& pool_for_words(std::size_t words);

// Inline on the hot paths, where records are made and freed for every cell.
template <class T>
[[gnu::always_inline]] inline Pool& pool_of() {
  static Pool& pool = pool_for_words((sizeof(T) + 3) / 4);
  return pool;
}

template <class T, class... Args>
[[gnu::always_inline]] inline T* make_record(Args&&... args) {
  return new (pool_of<T>().take()) T(std::forward<Args>(args)...);
}

template <class T>
[[gnu::always_inline]] inline void free_record(T* record) {
  if (!record) return;
  record->~T();
  pool_of<T>().give_back(record);
}

}  // namespace cellstore
