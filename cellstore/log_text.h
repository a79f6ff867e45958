// The append-only text of a slice's change log. A stored text never moves and growing copies
// nothing: texts go into chunks (small at first, up to 64 KB), a text never straddles two chunks,
// and a text longer than a chunk gets a block of its own; every block after the first is backed
// at once (prefault.h). An offset names a chunk's slot (its high bits) and a byte in it; offsets
// fit 32 bits for up to 4 GB of text.
#pragma once

#include "cellstore/prefault.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

namespace cellstore {

class LogText {
public:
  static constexpr unsigned slot_shift = 16;
  static constexpr std::size_t slot_bytes = std::size_t{1} << slot_shift;

  LogText() = default;
  LogText(const LogText&) = delete;
  LogText& operator=(const LogText&) = delete;

  // Stores `text`; its offset.
  uint32_t append(std::string_view text) {
    if (text.size() > static_cast<std::size_t>(end_ - next_)) return append_elsewhere(text);
    uint32_t at = next_offset_;
    copy(next_, text);
    next_ += text.size();
    next_offset_ += static_cast<uint32_t>(text.size());
    return at;
  }

  // The `length` bytes stored at `offset`; empty when they were never stored there.
  std::string_view view(uint32_t offset, uint32_t length) const {
    std::size_t slot = offset >> slot_shift;
    if (length == 0 || slot >= slots_.size()) return {};
    const char* at = slots_[slot].begin + (offset & (slot_bytes - 1));
    const char* written = slot == current_ ? next_ : slots_[slot].written;
    if (at > written || length > static_cast<std::size_t>(written - at)) return {};
    return {at, length};
  }

private:
  // Most texts are short: those are copied without a call.
  static void copy(char* to, std::string_view text) {
    std::size_t n = text.size();
    const char* from = text.data();
    if (n >= 8 && n <= 16) {
      std::memcpy(to, from, 8);
      std::memcpy(to + n - 8, from + n - 8, 8);
    } else if (n >= 4 && n < 8) {
      std::memcpy(to, from, 4);
      std::memcpy(to + n - 4, from + n - 4, 4);
    } else if (n > 16) {
      std::memcpy(to, from, n);
    } else {
      for (std::size_t i = 0; i < n; ++i) to[i] = from[i];
    }
  }

  struct Slot {
    char* begin;
    char* written;  // end of what is stored; for the current chunk, next_ says it
  };

  [[gnu::noinline]] uint32_t append_elsewhere(std::string_view text) {
    std::size_t slot = slots_.size();
    if (text.size() > slot_bytes) {
      std::unique_ptr<char[]>& block = blocks_.emplace_back(new char[text.size()]);
      std::memcpy(block.get(), text.data(), text.size());
      for (std::size_t done = 0; done < text.size(); done += slot_bytes)
        slots_.push_back(Slot{block.get() + done, block.get() + text.size()});
      return static_cast<uint32_t>(slot << slot_shift);
    }
    // A new current chunk, four times the last one, with room for the text.
    std::size_t size = std::max<std::size_t>(text.size(), std::min(slot_bytes, chunk_size_ * 4));
    chunk_size_ = std::max(chunk_size_, std::min(slot_bytes, chunk_size_ * 4));
    std::unique_ptr<char[]>& chunk = blocks_.emplace_back(new char[size]);
    if (blocks_.size() > 1) prefault(chunk.get(), size);
    if (current_ < slots_.size()) slots_[current_].written = next_;
    slots_.push_back(Slot{chunk.get(), chunk.get()});
    current_ = slot;
    next_ = chunk.get();
    end_ = next_ + size;
    next_offset_ = static_cast<uint32_t>(slot << slot_shift);
    return append(text);
  }

  std::vector<Slot> slots_;  // slot i holds offsets i << slot_shift and on
  std::vector<std::unique_ptr<char[]>> blocks_;
  std::size_t current_ = SIZE_MAX;  // slot of the chunk being filled
  std::size_t chunk_size_ = 64;     // of the last chunk made
  char* next_ = nullptr;            // free room of the current chunk
  char* end_ = nullptr;
  uint32_t next_offset_ = 0;
};

}  // namespace cellstore
