// Hash tables of the cell store: chained buckets at a prime bucket count, load factor at most 1,
// visited in bucket order (and within a bucket in insertion order). Entries are never removed,
// so the order a listing sees only changes when an insertion grows the table.
#pragma once

#include "cellstore/chunked_array.h"
#include "cellstore/prefault.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace cellstore {

// SuperFastHash (Paul Hsieh) over `length` bytes; 0 for no bytes.
uint32_t super_fast_hash(const char* data, std::size_t length);
inline uint32_t string_hash(const std::string& s) { return super_fast_hash(s.data(), s.size()); }

// Smallest prime at least `n`.
uint32_t prime_at_least(uint32_t n);

// `x % divisor` for 32-bit numbers by two multiplications instead of a division (Lemire's
// direct remainder); exact for every x and every divisor above 0.
class Modulo {
public:
  explicit Modulo(uint32_t divisor) : divisor_(divisor), inverse_(UINT64_MAX / divisor + 1) {}
  uint32_t operator()(uint32_t x) const {
    uint64_t low = inverse_ * x;
    // The high 64 bits of low * divisor, without a 128-bit type.
    return static_cast<uint32_t>(((low >> 32) * divisor_ + (((low & UINT32_MAX) * divisor_) >> 32)) >> 32);
  }
  uint32_t divisor() const { return divisor_; }

private:
  uint32_t divisor_;
  uint64_t inverse_;
};

struct NameHash {
  uint32_t operator()(const std::string& name) const { return string_hash(name); }
};
struct IdHash {
  uint32_t operator()(int32_t id) const { return static_cast<uint32_t>(id); }
};
template <class T>
struct AddressHash {
  uint32_t operator()(const T* p) const {
    auto a = reinterpret_cast<uintptr_t>(p);
    return static_cast<uint32_t>(a >> 3) ^ static_cast<uint32_t>(a >> 35);
  }
};

template <class Key, class Value, class Hash>
class HashTable {
  static constexpr uint32_t none = UINT32_MAX;

  struct Entry {
    Key key;
    uint32_t next;  // beside the key: an int32 key, its link and a pointer fill 16 bytes
    Value value;
  };

public:
  HashTable() : buckets_(prime_at_least(100), none), bucket_of_(static_cast<uint32_t>(buckets_.size())) {}

  // The value stored under `key`, or null.
  Value* find(const Key& key) {
    for (uint32_t e = buckets_[bucket_of_(Hash{}(key))]; e != none; e = entries_[e].next)
      if (entries_[e].key == key) return &entries_[e].value;
    return nullptr;
  }
  const Value* find(const Key& key) const { return const_cast<HashTable*>(this)->find(key); }

  // Enters a key that is not in the table yet. Values never move: the returned reference stays
  // valid for the life of the table.
  Value& insert(const Key& key, Value value) {
    if (entries_.size() + 1 > buckets_.size()) grow();
    return append(end_of_chain(key), key, std::move(value));
  }

  // The value stored under `key`; when there is none, `make()` gives the value entered. `added`
  // says which.
  template <class Make>
  Value& find_or_insert(const Key& key, Make&& make, bool& added) {
    uint32_t* slot = &buckets_[bucket_of_(Hash{}(key))];
    for (; *slot != none; slot = &entries_[*slot].next)
      if (entries_[*slot].key == key) {
        added = false;
        return entries_[*slot].value;
      }
    added = true;
    if (entries_.size() + 1 > buckets_.size()) {
      grow();
      slot = end_of_chain(key);
    }
    return append(slot, key, make());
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
  uint32_t* end_of_chain(const Key& key) {
    uint32_t* slot = &buckets_[bucket_of_(Hash{}(key))];
    while (*slot != none) slot = &entries_[*slot].next;
    return slot;
  }

  // A new entry at `slot`, the end of its bucket's chain.
  Value& append(uint32_t* slot, const Key& key, Value value) {
    uint32_t index = static_cast<uint32_t>(entries_.size());
    Entry& entry = entries_.emplace_back(Entry{key, none, std::move(value)});
    *slot = index;
    return entry.value;
  }

  // Rehashes into a larger prime bucket count. Entries sharing a new bucket keep the order in
  // which a listing saw them: they are taken in reverse listing order (old buckets from the last,
  // each chain reversed first) and put in front of their new chain.
  [[gnu::noinline]] void grow() {
    Modulo bucket_of(prime_at_least(static_cast<uint32_t>(buckets_.size() * 2 + 1)));
    std::vector<uint32_t> buckets;  // filled at once: its pages are asked for at once
    buckets.reserve(bucket_of.divisor());
    prefault(buckets.data(), bucket_of.divisor() * sizeof(uint32_t));
    buckets.assign(bucket_of.divisor(), none);
    for (std::size_t old = buckets_.size(); old-- > 0;) {
      uint32_t first = buckets_[old];
      if (first == none) continue;
      if (Entry& only = entries_[first]; only.next == none) {  // most chains hold one entry
        uint32_t& head = buckets[bucket_of(Hash{}(only.key))];
        only.next = head;
        head = first;
        continue;
      }
      uint32_t reversed = none;
      for (uint32_t e = buckets_[old]; e != none;) {
        uint32_t next = entries_[e].next;
        entries_[e].next = reversed;
        reversed = e;
        e = next;
      }
      for (uint32_t e = reversed; e != none;) {
        Entry& entry = entries_[e];
        uint32_t next = entry.next;
        uint32_t& head = buckets[bucket_of(Hash{}(entry.key))];
        entry.next = head;
        head = e;
        e = next;
      }
    }
    buckets_ = std::move(buckets);
    bucket_of_ = bucket_of;
  }

  std::vector<uint32_t> buckets_;
  Modulo bucket_of_;
  ChunkedArray<Entry> entries_;  // grows without moving what it holds
};

}  // namespace cellstore
