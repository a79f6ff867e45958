// The binary file's primitives: little-endian int32 and NUL-ended strings, written to a byte
// buffer and read back from a byte range with every read checked against what is left.
#pragma once

#include "cellstore/files/cellfiles.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace cellfiles {

// Longest string the reader takes, not counting its NUL.
inline constexpr std::size_t longest_string = 32767;
// Fewest bytes any counted record occupies: a NUL-ended name or value and an int32.
inline constexpr std::size_t smallest_record = 5;

void put_int32(std::string& out, int32_t value);
// The bytes of `text` and a NUL; `text` holds no NUL (names and values never do).
void put_string(std::string& out, std::string_view text);

// Reads from `data`. The first failed read records where and why in `damage`; every later read
// fails too, so a reader can stop at its next check.
struct ByteReader {
  std::string_view data;
  std::size_t at = 0;
  std::optional<Damage> damage;

  std::size_t left() const { return data.size() - at; }
  bool ok() const { return !damage; }

  bool int32(int32_t& out);
  // At most `longest_string` bytes before the NUL.
  bool string(std::string& out);
  // A count of records of at least `smallest_record` bytes each: not negative and no more than
  // the rest of the data can hold.
  bool count(int32_t& out);
  // Records damage at `offset` (the first damage wins); always false.
  bool fail(std::size_t offset, std::string reason);
};

}  // namespace cellfiles
