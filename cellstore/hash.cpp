/*
 * Turns a run of bytes into a 32-bit hash and finds the next prime from a given number. The hash
 * starts from the length, mixes in four bytes per round, then the one to three bytes left over,
 * and ends with a final scramble; empty or null input gives 0.
 */
#include "cellstore/table.h"

namespace cellstore {
namespace {

// Built from single bytes, so the result depends neither on alignment nor on the machine's byte
// order.
inline uint32_t get16bits(const unsigned char* d) { return static_cast<uint32_t>(d[0]) | (static_cast<uint32_t>(d[1]) << 8); }

}  // namespace

uint32_t super_fast_hash(const char* chars, std::size_t length) {
  if (length == 0 || !chars) return 0;
  const auto* data = reinterpret_cast<const unsigned char*>(chars);
  uint32_t hash = static_cast<uint32_t>(length);
  // For 11 bytes this leaves 3, after two rounds of four.
  std::size_t rem = length & 3;
  for (std::size_t rounds = length >> 2; rounds > 0; --rounds) {
    hash += get16bits(data);
    uint32_t tmp = (get16bits(data + 2) << 11) ^ hash;
    hash = (hash << 16) ^ tmp;
    data += 4;
    hash += hash >> 11;
  }
  // The odd tail byte is read as a signed char, as in the published code.
  switch (rem) {
    case 3:
      hash += get16bits(data);
      hash ^= hash << 16;
      // Multiplied, not shifted, because the value may be negative; -128 * 262144 still fits 32
      // bits.
      hash ^= static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(data[2])) * (1 << 18));
      hash += hash >> 11;
      break;
    case 2:
      hash += get16bits(data);
      hash ^= hash << 11;
      hash += hash >> 17;
      break;
    case 1:
      hash += static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(data[0])));
      hash ^= hash << 10;
      hash += hash >> 1;
      break;
    default:
      break;
  }
  hash ^= hash << 3;
  hash += hash >> 5;
  hash ^= hash << 4;
  hash += hash >> 17;
  hash ^= hash << 25;
  hash += hash >> 6;
  return hash;
}

uint32_t prime_at_least(uint32_t n) {
  auto prime = [](uint32_t v) {
    if (v < 2) return false;
    // Dividing avoids the overflow that d * d could cause.
    for (uint32_t d = 2; d <= v / d; ++d)
      if (v % d == 0) return false;
    return true;
  };
  while (!prime(n)) ++n;
  return n;
}

}  // namespace cellstore
