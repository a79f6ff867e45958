// Template bodies of PositionTree that take a callable; included by documents/model.h.
#pragma once

#include <algorithm>

namespace documents {

template <class Item>
template <class F>
void PositionTree<Item>::visit_from(const Node* n, int64_t base, int64_t lo, int64_t hi, F& f) {
  const int64_t from = relative_position(lo, base);
  if (n->leaf) {
    for (int i = n->count_below(from); i < n->count; ++i) {
      const int64_t p = base + n->key[i];
      if (p >= hi) return;
      f(n->item(i), p);
    }
    return;
  }
  // Children before the last one starting at or below lo hold only positions below lo.
  for (int i = std::max(0, n->count_at_most(from) - 1); i < n->count && base + n->key[i] < hi;
       ++i) {
    visit_from(n->child(i), base + n->key[i], lo, hi, f);
  }
}

template <class Item>
template <class F>
void PositionTree<Item>::drain(Node* n, F& f) {
  if (!n) return;
  for (int i = 0; i < n->count; ++i) {
    if (n->leaf) {
      f(n->item(i));
      release_storage(n->item(i));
    } else {
      drain(n->child(i), f);
    }
  }
  free_node(n);
}

template <class Item>
template <class F>
void PositionTree<Item>::erase_range(int64_t lo, int64_t hi, F&& f) {
  // One leaf's run at a time: after each removal the next run starts at the first item at lo
  // or above again.
  forget_finger();
  Node* n;
  int i;
  int64_t base;
  while (lower_bound(lo, n, i, base)) {
    int j = i;
    while (j < n->count && base + n->key[j] < hi) ++j;
    if (j == i) return;
    for (int k = i; k < j; ++k) {
      f(n->item(k));
      free_item(n->item(k));
    }
    remove_links(n, i, j);
  }
}

}  // namespace documents
