// Fixed-size record pools for Cell, RankNode and Rank: one pool per record size in 4-byte words,
// grown by chunks of 1024 records. Records are handed out from the end of the free list; given
// back records wait on a second list that, sorted by address, becomes the free list when the
// first runs empty, before a new chunk is carved.
#pragma once

#include <cstddef>
#include <new>
#include <utility>
#include <vector>

namespace cellstore {

class Pool {
public:
  explicit Pool(std::size_t record_bytes) : bytes_(record_bytes) {}
  Pool(const Pool&) = delete;
  Pool& operator=(const Pool&) = delete;
  ~Pool();

  void* take();
  void give_back(void* record) { returned_.push_back(record); }

  static constexpr std::size_t chunk_records = 1024;

private:
  std::size_t bytes_;
  std::vector<void*> free_;
  std::vector<void*> returned_;
  std::vector<void*> chunks_;
};

// The pool of records of `words` 4-byte words.
Pool& pool_for_words(std::size_t words);

template <class T>
Pool& pool_of() {
  static Pool& pool = pool_for_words((sizeof(T) + 3) / 4);
  return pool;
}

template <class T, class... Args>
T* make_record(Args&&... args) {
  return new (pool_of<T>().take()) T(std::forward<Args>(args)...);
}

template <class T>
void free_record(T* record) {
  if (!record) return;
  record->~T();
  pool_of<T>().give_back(record);
}

}  // namespace cellstore
