// A permascroll's bytes: append-only, in blocks that never move, each appended text whole in
// one block. A chunk, a run of one appended text, then finds its bytes by its start alone and
// needs no pointer of its own, and splitting a chunk copies nothing.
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

  // Stores `text` at offset size().
  void append(std::string_view text) {
    if (text.size() > left_) {
      // Blocks double from a small one, so a short permascroll stays small; a long text gets a
      // block of its own size.
      block_ = std::min(largest_block, block_ == 0 ? first_block : 2 * block_);
      const size_t size = std::max(block_, text.size());
      blocks_.push_back({size_, std::make_unique_for_overwrite<char[]>(size)});
      next_ = blocks_.back().bytes.get();
      left_ = size;
    }
    // Typing stores a byte or two at a time: too few for a library call to pay.
    if (text.size() <= small_text) {
      for (size_t i = 0; i < text.size(); ++i) next_[i] = text[i];
    } else {
      std::memcpy(next_, text.data(), text.size());
    }
    next_ += text.size();
    left_ -= text.size();
    size_ += text.size();
  }

  size_t size() const { return size_; }

  // The bytes from `offset` on, which lie within one appended text.
  std::string_view view(size_t offset, size_t size) const {
    // The newest text, which typing reads, is in the last block.
    auto b = blocks_.end() - 1;
    if (offset < b->first) {
      b = std::upper_bound(blocks_.begin(), blocks_.end(), offset,
                           [](size_t o, const Block& k) { return o < k.first; }) - 1;
    }
    return {b->bytes.get() + (offset - b->first), size};
  }

private:
  struct Block {
    size_t first;  // offset of its first byte
    std::unique_ptr<char[]> bytes;
  };

  static constexpr size_t small_text = 16;
  static constexpr size_t first_block = 256;
  static constexpr size_t largest_block = 64 * 1024;

  std::vector<Block> blocks_;
  char* next_ = nullptr;
  size_t left_ = 0;
  size_t size_ = 0;
  size_t block_ = 0;  // size of the last block of the doubling sequence
};

}  // namespace documents
