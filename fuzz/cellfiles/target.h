// What every cell file fuzz target shares: after each input the slices it made are destroyed,
// so the one store of the process stays small over a long run.
#pragma once

#include "cellstore/files/cellfiles.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace cellfiles::fuzz {

inline std::string_view bytes(const uint8_t* data, std::size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

// Destroys every slice but the one holding the clone dimension.
inline void forget_slices() {
  cellstore::Slice* home = cellstore::clone_dimension()->slice;
  cellstore::space().servers.visit([&](const std::string&, std::unique_ptr<cellstore::Server>& s) {
    s->accounts.visit([&](const std::string&, std::unique_ptr<cellstore::Account>& a) {
      a->slices.visit([&](const std::string&, std::unique_ptr<cellstore::Slice>& sl) {
        if (sl.get() != home && !sl->destroyed) cellstore::destroy_slice(sl.get());
      });
    });
  });
}

}  // namespace cellfiles::fuzz
