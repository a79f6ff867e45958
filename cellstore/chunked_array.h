// A growable array whose elements never move: storage comes in fixed chunks of about 64 KB, so
// a pointer to an element stays valid until the array is cleared, and growing copies nothing.
// The first chunk fills page by page, so a small array touches little; an array that needed a
// second one is growing, and has each further chunk backed at once (prefault.h). Large chunks
// keep the allocations and those calls few per element.
#pragma once

#include "cellstore/prefault.h"

#include <bit>
#include <cstddef>
#include <iterator>
#include <memory>
#include <utility>
#include <vector>

namespace cellstore {

template <class T>
class ChunkedArray {
  static constexpr std::size_t per_chunk = std::bit_floor(sizeof(T) < 65536 ? 65536 / sizeof(T) : std::size_t{1});
  static constexpr unsigned shift = std::countr_zero(per_chunk);
  static constexpr std::size_t mask = per_chunk - 1;

  template <class Owner, class Ref>
  class Iter {
  public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = T;
    using difference_type = std::ptrdiff_t;
    using pointer = std::remove_reference_t<Ref>*;
    using reference = Ref;

    Iter() = default;
    Iter(Owner* owner, std::size_t i) : owner_(owner), i_(i) {}
    Ref operator*() const { return (*owner_)[i_]; }
    pointer operator->() const { return &(*owner_)[i_]; }
    Iter& operator++() {
      ++i_;
      return *this;
    }
    Iter operator++(int) {
      Iter old = *this;
      ++i_;
      return old;
    }
    // Compares indexes only, so both iterators must belong to the same array.
    friend bool operator==(const Iter& a, const Iter& b) { return a.i_ == b.i_; }

  private:
    Owner* owner_ = nullptr;
    std::size_t i_ = 0;
  };

public:
  using value_type = T;
  using iterator = Iter<ChunkedArray, T&>;
  using const_iterator = Iter<const ChunkedArray, const T&>;

  ChunkedArray() = default;
  ChunkedArray(const ChunkedArray&) = delete;
  ChunkedArray& operator=(const ChunkedArray&) = delete;
  ~ChunkedArray() { clear(); }

  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }

  // Unchecked: `i` must be below size(), and back() needs a non-empty array.
  T& operator[](std::size_t i) { return chunks_[i >> shift][i & mask]; }
  const T& operator[](std::size_t i) const { return chunks_[i >> shift][i & mask]; }
  T& back() { return (*this)[size_ - 1]; }
  const T& back() const { return (*this)[size_ - 1]; }

  template <class... Args>
  T& emplace_back(Args&&... args) {
    // Both pointers are null in an empty array, so the first element also takes this path.
    if (next_ == end_) add_chunk();
    // Counted only once built: if the constructor throws, the array keeps its old size.
    T* at = std::construct_at(next_, std::forward<Args>(args)...);
    ++next_;
    ++size_;
    return *at;
  }
  void push_back(const T& value) { emplace_back(value); }

  // Destroys every element and gives the chunks back.
  void clear() {
    for (std::size_t i = size_; i-- > 0;) std::destroy_at(&(*this)[i]);
    for (T* chunk : chunks_) std::allocator<T>().deallocate(chunk, per_chunk);
    chunks_.clear();
    size_ = 0;
    // Makes the next emplace_back allocate instead of writing into a freed chunk.
    next_ = end_ = nullptr;
  }

  iterator begin() { return {this, 0}; }
  iterator end() { return {this, size_}; }
  const_iterator begin() const { return {this, 0}; }
  const_iterator end() const { return {this, size_}; }

private:
  [[gnu::noinline]] void add_chunk() {
    T* chunk = std::allocator<T>().allocate(per_chunk);
    try {
      chunks_.push_back(chunk);
    } catch (...) {
      std::allocator<T>().deallocate(chunk, per_chunk);
      throw;
    }
    if (chunks_.size() > 1) prefault(chunk, sizeof(T) * per_chunk);
    next_ = chunk;
    end_ = chunk + per_chunk;
  }

  std::vector<T*> chunks_;
  std::size_t size_ = 0;
  // The free end of the newest chunk.
  T* next_ = nullptr;
  T* end_ = nullptr;
};

}  // namespace cellstore
