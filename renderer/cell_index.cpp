/*
 * Fills, empties and regrows the table that find probes. A collision moves on to the next slot,
 * and the free slots that the growth rule keeps make each probe end.
 */
#include "renderer/cell_index.h"

#include <algorithm>
#include <bit>

namespace renderer {

namespace {
constexpr std::size_t least_slots = 64;
}

bool CellIndex::insert(const cellstore::Cell* cell, int vunit) {
  if (!cell || vunit < 0) return false;
  // With 64 slots the 32nd entry still fits; an insert after it doubles the table to 128.
  if ((count_ + 1) * 2 > slots_.size()) rehash(std::max(least_slots, slots_.size() * 2));
  for (std::size_t at = home(cell);; at = (at + 1) & mask()) {
    Slot& s = slots_[at];
    if (s.cell == cell) return false;
    if (!s.cell) {
      s = {cell, vunit};
      ++count_;
      return true;
    }
  }
}

void CellIndex::clear() {
  // The room the last scene needed; far more than that is given back.
  const std::size_t needed = std::max(least_slots, std::bit_ceil(count_ * 2));
  // After 100 cells needed is 256, so 4096 slots shrink to 512 while 2048 stay.
  if (slots_.size() > 8 * needed) {
    std::vector<Slot>(2 * needed).swap(slots_);
    shift_ = static_cast<unsigned>(64 - std::countr_zero(slots_.size()));
  } else {
    std::fill(slots_.begin(), slots_.end(), Slot{});
  }
  count_ = 0;
}

void CellIndex::rehash(std::size_t slots) {
  std::vector<Slot> old(slots);
  old.swap(slots_);
  // 64 slots give a shift of 58, so home yields the top 6 bits, 0 to 63.
  shift_ = static_cast<unsigned>(64 - std::countr_zero(slots));
  for (const Slot& s : old) {
    if (!s.cell) continue;
    std::size_t at = home(s.cell);
    while (slots_[at].cell) at = (at + 1) & mask();
    slots_[at] = s;
  }
}

}  // namespace renderer
