// Template bodies of Content that walk the tree; included by documents/model.h.
#pragma once

namespace documents {

template <class F>
void Content::visit_from(const Node* n, int64_t base, int64_t lo, int64_t hi, F& f) {
  if (n->leaf) {
    for (int i = 0; i < n->count; ++i) {
      const int64_t p = base + n->key[i];
      if (p >= hi) return;
      if (p >= lo) f(n->entry(i), p);
    }
    return;
  }
  // Children before the last one starting at or below lo hold only positions below lo.
  int i = 0;
  while (i + 1 < n->count && base + n->key[i + 1] <= lo) ++i;
  for (; i < n->count && base + n->key[i] < hi; ++i) {
    visit_from(n->child(i), base + n->key[i], lo, hi, f);
  }
}

template <class F>
void Content::drain(Node* n, F& f) {
  if (!n) return;
  for (int i = 0; i < n->count; ++i) {
    if (n->leaf) {
      f(n->entry(i));
      pool_.release(n->entry(i));
    } else {
      drain(n->child(i), f);
    }
  }
  delete n;
}

template <class F>
void Content::erase_range(int64_t lo, int64_t hi, F&& f) {
  // One leaf's run at a time: after each removal the next run starts at the first entry at lo
  // or above again.
  Node* n;
  int i;
  int64_t base;
  while (lower_bound(lo, n, i, base)) {
    int j = i;
    while (j < n->count && base + n->key[j] < hi) ++j;
    if (j == i) return;
    for (int k = i; k < j; ++k) {
      f(n->entry(k));
      free_entry(n->entry(k));
    }
    remove_items(n, i, j);
  }
}

}  // namespace documents
