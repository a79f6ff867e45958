#include <cstdint>
#include <string_view>
#include <unordered_map>

#include "renderer/scene.h"
#include "renderer/transition.h"

namespace renderer {
namespace {

// What a vunit stands for: its represents type and the head of its represents cell (null for
// none). The text views a vunit of the new scene, which outlives the table's use.
struct Key {
  std::string_view type;
  const cellstore::Cell* head;
  bool operator==(const Key&) const = default;
};

struct KeyHash {
  std::size_t operator()(const Key& k) const {
    const auto address = reinterpret_cast<std::uintptr_t>(k.head);
    return cellstore::super_fast_hash(k.type.data(), k.type.size()) ^ static_cast<std::size_t>(address >> 3) * 0x9E3779B1u;
  }
};

using KeyTable = std::unordered_map<Key, VUnit*, KeyHash>;

Key key_of(const VUnit& v) { return {v.represents_type, v.represents_head.get()}; }

// The unit a key names, taken out of the table so that nothing else matches it; null when the
// key is absent or already taken.
VUnit* take(KeyTable& table, const Key& key) {
  auto it = table.find(key);
  if (it == table.end() || !it->second) return nullptr;
  VUnit* unit = it->second;
  it->second = nullptr;
  return unit;
}

void add_record(VUnitList& transitions, VUnit* from, VUnit* to, int mode) {
  VUnit& r = transitions.emplace_back();
  r.from_unit = from;
  r.to_unit = to;
  r.transition_mode = mode;
  if (to) {
    r.cell = to->cell;
    r.cell_head = to->cell_head;
    r.represents_head = to->represents_head;
    r.source_cell = to->source_cell;
    r.represents_type = to->represents_type;
  }
}

// Fades in every new vunit still in the table, in index order; tetroids only or all others.
void fade_in(VUnitList& fresh, KeyTable& table, VUnitList& transitions, bool tetroids) {
  for (VUnit& v : fresh) {
    if (v.shape_type == shape_none || (v.shape_type == shape_tetroid) != tetroids) continue;
    auto it = table.find(key_of(v));
    // An earlier vunit with an equal key lost its place to a later one and is not shown yet.
    if (it != table.end() && it->second == &v) add_record(transitions, nullptr, &v, 0);
  }
}

}  // namespace

void match_scenes(VUnitList& shown, VUnitList& fresh, VUnitList& transitions) {
  static KeyTable table;  // kept between sworphs for its buckets
  table.clear();
  transitions.clear();
  for (VUnit& v : fresh)
    if (v.shape_type != shape_none) table[key_of(v)] = &v;
  for (VUnit& old : shown) {
    if (old.shape_type == shape_none) continue;
    VUnit* match = nullptr;
    if (old.continuity) match = take(table, {std::string_view(), old.continuity_head.get()});
    if (!match) match = take(table, key_of(old));
    if (!match) {
      add_record(transitions, &old, nullptr, 0);
    } else if (match->shape_type == old.shape_type) {
      add_record(transitions, &old, match, 0);
    } else {
      add_record(transitions, &old, match, 1);
      add_record(transitions, &old, match, 2);
    }
  }
  fade_in(fresh, table, transitions, false);
  fade_in(fresh, table, transitions, true);
  table.clear();
}

}  // namespace renderer
