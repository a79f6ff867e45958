// The cell-to-vunit index: from a cell, by identity, to the index of its vunit in the new scene.
// Open addressing over a power-of-two table at most half full, so that a lookup costs about one
// memory access however large the scene; a rebuild clears it and keeps its room.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace cellstore {
struct Cell;
}

namespace renderer {

class CellIndex {
public:
  // The vunit index entered for `cell`, or -1.
  int find(const cellstore::Cell* cell) const {
    if (!cell || slots_.empty()) return -1;
    for (std::size_t at = home(cell);; at = (at + 1) & mask()) {
      const Slot& s = slots_[at];
      if (s.cell == cell) return s.vunit;
      if (!s.cell) return -1;
    }
  }
  bool contains(const cellstore::Cell* cell) const { return find(cell) >= 0; }
  // Asks for the slot where a lookup of `cell` starts: over a large scene each probe is a wait
  // on memory, which a caller that knows the next cells can hide.
  void prefetch(const cellstore::Cell* cell) const {
    if (!slots_.empty()) __builtin_prefetch(&slots_[home(cell)], 1);
  }

  // Enters `cell` with `vunit` (0 or more); false, changing nothing, when it is there already.
  bool insert(const cellstore::Cell* cell, int vunit);

  std::size_t size() const { return count_; }
  bool empty() const { return count_ == 0; }

  // Empties the index. Its room stays for the next scene, unless the last one used only a small
  // part of it.
  void clear();

private:
  struct Slot {
    const cellstore::Cell* cell = nullptr;
    int vunit = -1;
  };

  std::size_t mask() const { return slots_.size() - 1; }
  // Fibonacci hashing of the address: neighbouring cells land far apart.
  std::size_t home(const cellstore::Cell* cell) const {
    const auto a = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(cell));
    return static_cast<std::size_t>((a * 0x9E3779B97F4A7C15ull) >> shift_);
  }
  void rehash(std::size_t slots);

  std::vector<Slot> slots_;
  std::size_t count_ = 0;
  unsigned shift_ = 64;
};

}  // namespace renderer
