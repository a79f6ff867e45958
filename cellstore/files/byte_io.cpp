/*
 * Turns numbers and strings into bytes and back for the binary cell file. The put functions append
 * to the caller's buffer, while ByteReader moves `at` through a view. A damage offset set by its
 * read methods marks the start of the item that failed.
 */
#include "cellstore/files/byte_io.h"

#include <cstring>

namespace cellfiles {

void put_int32(std::string& out, int32_t value) {
  // Shifting an unsigned copy keeps negative values in two's complement: -1 becomes four 0xff
  // bytes.
  uint32_t v = static_cast<uint32_t>(value);
  char bytes[4] = {static_cast<char>(v & 0xff), static_cast<char>((v >> 8) & 0xff),
                   static_cast<char>((v >> 16) & 0xff), static_cast<char>((v >> 24) & 0xff)};
  out.append(bytes, 4);
}

void put_string(std::string& out, std::string_view text) {
  out.append(text);
  out.push_back('\0');
}

bool ByteReader::fail(std::size_t offset, std::string reason) {
  if (!damage) damage = Damage{offset, std::move(reason)};
  return false;
}

bool ByteReader::int32(int32_t& out) {
  if (damage) return false;
  if (left() < 4) return fail(at, "the file ends inside a number");
  const auto* b = reinterpret_cast<const unsigned char*>(data.data() + at);
  out = static_cast<int32_t>(uint32_t{b[0]} | uint32_t{b[1]} << 8 | uint32_t{b[2]} << 16 | uint32_t{b[3]} << 24);
  at += 4;
  return true;
}

bool ByteReader::string(std::string& out) {
  if (damage) return false;
  // The extra byte leaves room for the NUL, so 32767 bytes still pass and 32768 without a NUL
  // fail.
  std::size_t span = std::min(left(), longest_string + 1);
  const void* nul = std::memchr(data.data() + at, '\0', span);
  if (!nul) {
    if (span == longest_string + 1) return fail(at, "a string longer than 32767 bytes");
    return fail(at, "the file ends inside a string");
  }
  std::size_t length = static_cast<std::size_t>(static_cast<const char*>(nul) - (data.data() + at));
  out.assign(data.data() + at, length);
  at += length + 1;
  return true;
}

bool ByteReader::count(int32_t& out) {
  std::size_t start = at;
  if (!int32(out)) return false;
  if (out < 0) return fail(start, "a negative count (" + std::to_string(out) + ")");
  // Widened to 64 bits because five times a large int32 would overflow. A count of 3 needs 15
  // bytes left.
  if (static_cast<uint64_t>(out) * smallest_record > left())
    return fail(start, "a count (" + std::to_string(out) + ") larger than the rest of the file can hold");
  return true;
}

}  // namespace cellfiles
