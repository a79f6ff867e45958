// A strand's content: its strand chunks ordered by position.
//
// A treap whose nodes are the entries themselves. Moving every entry at or above a position
// costs one walk down the tree, not a walk over the later entries: a node's `key` is its
// position less the `shift`s of its ancestors, and a node's `shift` is owed to its children.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>

#include "documents/pool.h"

namespace documents {

struct Entry;

class Content {
public:
  static constexpr int64_t no_limit = std::numeric_limits<int64_t>::max();

  Content() = default;
  Content(const Content&) = delete;
  Content& operator=(const Content&) = delete;

  bool empty() const { return root_ == nullptr; }
  size_t size() const { return size_; }

  // The entry with the greatest position not above `p`, or none; its position goes to `at`.
  Entry* floor(int64_t p, int64_t* at = nullptr) const;
  // The entry at exactly `p`, or none.
  Entry* at(int64_t p) const;
  Entry* first() const;
  Entry* last() const { return last_; }
  // Position of an entry of this content.
  static int64_t position(const Entry& e);

  // Moves every entry at `p` or above by `d`. The caller keeps the order: nothing may end up
  // at or below an entry that was below `p`.
  void shift_from(int64_t p, int64_t d);
  // Moves every entry at `p` or above by `d` as shift_from does, then makes a new entry at `p`,
  // where there must be none by then. One walk down the tree does both. The caller fills in
  // the new entry's strand and chunk.
  Entry* insert(int64_t p, int64_t d = 0);
  // Takes the entry out and frees it.
  void erase(Entry* e);

  // Calls f(entry, position) for every entry with lo <= position < hi, in position order.
  template <class F>
  void visit(int64_t lo, int64_t hi, F&& f) const {
    visit_from(root_, 0, lo, hi, f);
  }
  // Takes every entry with lo <= position < hi out, calls f(entry) for each, then frees them.
  template <class F>
  void erase_range(int64_t lo, int64_t hi, F&& f) {
    drain(cut_range(lo, hi), f);
  }
  // Calls f(entry) for every entry and frees them all.
  template <class F>
  void clear(F&& f) {
    Entry* all = root_;
    root_ = last_ = nullptr;
    drain(all, f);
  }

private:
  template <class F>
  static void visit_from(const Entry* n, int64_t acc, int64_t lo, int64_t hi, F& f);
  // Calls f(entry) for every node of a tree already taken out, freeing each after its call.
  template <class F>
  void drain(Entry* n, F& f);
  // Walks from the root towards `p`, moving every entry at `p` or above by `d`. The empty link
  // where an entry at `p` belongs, with its parent-to-be and the shifts owed below it.
  Entry** walk_moving(int64_t p, int64_t d, Entry*& parent, int64_t& owed);
  Entry* cut_range(int64_t lo, int64_t hi);
  void rotate_up(Entry* x);
  void free_entry(Entry* e);
  void find_last();

  SlotPool pool_;  // declared before the tree, which lives in it
  Entry* root_ = nullptr;
  // The entry with the greatest position and that position, kept through every change.
  Entry* last_ = nullptr;
  int64_t last_at_ = 0;
  size_t size_ = 0;
  uint32_t seed_ = 2463534242u;
};

}  // namespace documents

// The template bodies need the complete Entry: documents/model.h includes them.
