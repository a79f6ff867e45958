// Template bodies of Content that walk the tree; included by documents/model.h.
#pragma once

namespace documents {

template <class F>
void Content::visit_from(const Entry* n, int64_t acc, int64_t lo, int64_t hi, F& f) {
  while (n) {
    const int64_t key = n->key + acc;
    const int64_t below = acc + n->shift;
    if (key > lo) visit_from(n->left, below, lo, hi, f);
    if (key >= hi) return;
    if (key >= lo) f(const_cast<Entry*>(n), key);
    // The right subtree is walked by the loop, so the depth of recursion follows left turns.
    n = n->right;
    acc = below;
  }
}

template <class F>
void Content::drain(Entry* n, F& f) {
  while (n) {
    drain(n->left, f);
    Entry* next = n->right;
    f(n);
    free_entry(n);
    n = next;
  }
}

}  // namespace documents
