// Hash tables of the cell store: chained buckets at a prime bucket count, load factor at most 1,
// visited in bucket order (and within a bucket in insertion order). Entries are never removed,
// so the order a listing sees only changes when an insertion grows the table.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <utility>
#include <vector>

namespace cellstore {

// SuperFastHash (Paul Hsieh) over `length` bytes; 0 for no bytes.
uint32_t super_fast_hash(const char* data, std::size_t length);
inline uint32_t string_hash(const std::string& s) { return super_fast_hash(s.data(), s.size()); }

// Smallest prime at least `n`.
uint32_t prime_at_least(uint32_t n);

struct NameHash {
  uint32_t operator()(const std::string& name) const { return string_hash(name); }
};
struct IdHash {
  uint32_t operator()(int32_t id) const { return static_cast<uint32_t>(id); }
};

template <class Key, class Value, class Hash>
class HashTable {
  static constexpr uint32_t none = UINT32_MAX;

  struct Entry {
    Key key;
    Value value;
    uint32_t next;
  };

public:
  HashTable() : buckets_(prime_at_least(100), none) {}

  // The value stored under `key`, or null.
  Value* find(const Key& key) {
    for (uint32_t e = buckets_[Hash{}(key) % buckets_.size()]; e != none; e = entries_[e].next)
      if (entries_[e].key == key) return &entries_[e].value;
    return nullptr;
  }
  const Value* find(const Key& key) const { return const_cast<HashTable*>(this)->find(key); }

  // Enters a key that is not in the table yet. The returned pointer stays valid until the next
  // insertion.
  Value& insert(const Key& key, Value value) {
    if (entries_.size() + 1 > buckets_.size()) grow();
    uint32_t index = static_cast<uint32_t>(entries_.size());
    entries_.push_back(Entry{key, std::move(value), none});
    link(buckets_, index);
    return entries_.back().value;
  }

  std::size_t size() const { return entries_.size(); }
  std::size_t bucket_count() const { return buckets_.size(); }

  // Every entry in bucket order: f(const Key&, Value&).
  template <class F>
  void visit(F&& f) {
    for (uint32_t head : buckets_)
      for (uint32_t e = head; e != none; e = entries_[e].next) f(entries_[e].key, entries_[e].value);
  }
  template <class F>
  void visit(F&& f) const {
    for (uint32_t head : buckets_)
      for (uint32_t e = head; e != none; e = entries_[e].next)
        f(entries_[e].key, static_cast<const Value&>(entries_[e].value));
  }

private:
  // Appends entry `index` to the end of its bucket's chain.
  void link(std::vector<uint32_t>& buckets, uint32_t index) {
    uint32_t* slot = &buckets[Hash{}(entries_[index].key) % buckets.size()];
    while (*slot != none) slot = &entries_[*slot].next;
    *slot = index;
  }

  void grow() {
    std::vector<uint32_t> order;
    order.reserve(entries_.size());
    for (uint32_t head : buckets_)
      for (uint32_t e = head; e != none; e = entries_[e].next) order.push_back(e);
    std::vector<uint32_t> buckets(prime_at_least(static_cast<uint32_t>(buckets_.size() * 2 + 1)), none);
    std::vector<uint32_t> tails(buckets.size(), none);
    for (uint32_t e : order) {
      entries_[e].next = none;
      std::size_t b = Hash{}(entries_[e].key) % buckets.size();
      if (tails[b] == none) buckets[b] = e;
      else entries_[tails[b]].next = e;
      tails[b] = e;
    }
    buckets_ = std::move(buckets);
  }

  std::vector<uint32_t> buckets_;
  std::deque<Entry> entries_;  // grows without moving what it holds
};

}  // namespace cellstore
