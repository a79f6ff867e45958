// A permascroll's bytes: append-only, in blocks that never move, each stored text whole in one
// block. A chunk's text is then a run of bytes in here, and splitting a chunk copies nothing.
#pragma once

#include <algorithm>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

namespace documents {

class TextStore {
public:
  TextStore() = default;
  TextStore(const TextStore&) = delete;
  TextStore& operator=(const TextStore&) = delete;

  // Where a copy of `text` now lies, for as long as the store does.
  const char* store(std::string_view text) {
    if (text.size() > left_) {
      // Blocks double from a small one, so a short permascroll stays small; a long text gets a
      // block of its own size.
      block_ = std::min(largest_block, block_ == 0 ? first_block : 2 * block_);
      const size_t size = std::max(block_, text.size());
      blocks_.push_back(std::make_unique_for_overwrite<char[]>(size));
      next_ = blocks_.back().get();
      left_ = size;
    }
    char* at = next_;
    // Typing stores a byte or two at a time: too few for a library call to pay.
    if (text.size() <= small_text) {
      for (size_t i = 0; i < text.size(); ++i) at[i] = text[i];
    } else {
      std::memcpy(at, text.data(), text.size());
    }
    next_ += text.size();
    left_ -= text.size();
    return at;
  }

private:
  static constexpr size_t small_text = 16;
  static constexpr size_t first_block = 256;
  static constexpr size_t largest_block = 64 * 1024;

  std::vector<std::unique_ptr<char[]>> blocks_;
  char* next_ = nullptr;
  size_t left_ = 0;
  size_t block_ = 0;  // size of the last block of the doubling sequence
};

}  // namespace documents
