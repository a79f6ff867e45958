// A permascroll's bytes: append-only and in one run, so that a chunk names its bytes by its
// start alone and needs no pointer of its own. The run moves when it grows: views of it last
// until the next append.
#pragma once

#include <algorithm>
#include <cstring>
#include <memory>
#include <string_view>

namespace documents {

class TextStore {
public:
  TextStore() = default;
  TextStore(const TextStore&) = delete;
  TextStore& operator=(const TextStore&) = delete;

  void append(std::string_view text) {
    if (text.size() > capacity_ - size_) grow(text.size());
    char* at = bytes_.get() + size_;
    // Typing stores a byte or two at a time: too few for a library call to pay.
    if (text.size() <= small_text) {
      for (size_t i = 0; i < text.size(); ++i) at[i] = text[i];
    } else {
      std::memcpy(at, text.data(), text.size());
    }
    size_ += text.size();
  }

  std::string_view view(size_t offset, size_t size) const { return {bytes_.get() + offset, size}; }

private:
  static constexpr size_t small_text = 16;
  static constexpr size_t first_capacity = 256;

  // Doubling from a small run, so that a short permascroll stays small and growing costs each
  // byte a bounded number of copies.
  [[gnu::noinline]] void grow(size_t more) {
    const size_t capacity = std::max(size_ + more, capacity_ == 0 ? first_capacity : 2 * capacity_);
    auto bytes = std::make_unique_for_overwrite<char[]>(capacity);
    if (size_ > 0) std::memcpy(bytes.get(), bytes_.get(), size_);
    bytes_ = std::move(bytes);
    capacity_ = capacity;
  }

  std::unique_ptr<char[]> bytes_;
  size_t size_ = 0;
  size_t capacity_ = 0;
};

}  // namespace documents
