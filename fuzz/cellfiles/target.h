// What every cell file fuzz target shares: each input is read into a fresh store, so a long run
// keeps the speed of its first inputs however many names and ids the inputs invent.
#pragma once

#include "cellstore/files/cellfiles.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace cellfiles::fuzz {

inline std::string_view bytes(const uint8_t* data, std::size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

// Puts back the store as it was at start; nothing holds a record of the old one.
inline void fresh_store() { cellstore::renew_space(); }

}  // namespace cellfiles::fuzz
