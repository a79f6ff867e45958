#include "renderer/scene.h"

#include <algorithm>
#include <array>
#include <unordered_set>

namespace renderer {
namespace {

// The cells a walk has met: a short list searched in place, spilling into a hash set for
// long walks.
class Seen {
 public:
  explicit Seen(const cellstore::Cell* first) { small_[count_++] = first; }
  // True when `c` was met before; otherwise remembers it.
  bool again(const cellstore::Cell* c) {
    if (big_.empty()) {
      if (std::find(small_.begin(), small_.begin() + count_, c) != small_.begin() + count_) return true;
      if (count_ < small_.size()) {
        small_[count_++] = c;
        return false;
      }
      big_.insert(small_.begin(), small_.end());
    }
    return !big_.insert(c).second;
  }

 private:
  std::array<const cellstore::Cell*, 32> small_;
  std::size_t count_ = 0;
  std::unordered_set<const cellstore::Cell*> big_;
};

}  // namespace

void cells_following(cellstore::Cell* start, const cellstore::Cell* dim, std::vector<cellstore::Cell*>& out) {
  if (!start || !dim) return;
  Seen seen(start);
  for (cellstore::Cell* c = cellstore::next_cell(start, dim); c && !seen.again(c); c = cellstore::next_cell(c, dim))
    out.push_back(c);
}

cellstore::Cell* first_of_rank(cellstore::Cell* c, const cellstore::Cell* dim) {
  if (!c || !dim) return c;
  Seen seen(c);
  for (cellstore::Cell* p = cellstore::previous_cell(c, dim); p && !seen.again(p); p = cellstore::previous_cell(p, dim))
    c = p;
  return c;
}

}  // namespace renderer
