// Helpers of the cell file tests: a temporary directory, distinct names per test (the store is
// one per process), and short ways to build and inspect cells.
#pragma once

#include "cellstore/cellstore.h"
#include "cellstore/files/cellfiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace cellfiles::testing {

using namespace cellstore;

struct TempDir {
  std::filesystem::path path;
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "cellfiles-XXXXXX").string();
    path = mkdtemp(pattern.data());
  }
  ~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  }
  std::string file(const std::string& name) const { return (path / name).string(); }
  std::vector<std::string> names() const {
    std::vector<std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(path)) out.push_back(e.path().filename().string());
    return out;
  }
};

inline std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

inline void write_file(const std::string& path, std::string_view bytes) {
  std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A name no other test of this process uses.
inline std::string unique(const std::string& stem) {
  static int count = 0;
  return stem + std::to_string(++count);
}

// A registered dimension of a name of its own, in the dimension slice.
inline Cell* new_dimension(const std::string& stem = "d.t") {
  std::string name = unique(stem);
  Cell* d = create_dimension_cell(name);
  register_dimension(name, d);
  return d;
}

inline void hang(Cell* child, Cell* parent, Cell* dim) { link(position_for(child, dim), position_for(parent, dim)); }

inline std::vector<int32_t> rank_ids(Cell* c, const Cell* dim) {
  std::vector<Cell*> cells;
  rank(c, dim, cells);
  std::vector<int32_t> ids;
  for (Cell* x : cells) ids.push_back(x->id);
  return ids;
}

inline std::vector<int32_t> live_ids(const Slice* s) {
  std::vector<int32_t> ids;
  if (s) s->cells.visit([&](int32_t id, Cell* const& c) {
    if (!c->destroyed) ids.push_back(id);
  });
  return ids;
}

inline void undo_all(Slice* s) {
  while (undo(s)) {
  }
}

}  // namespace cellfiles::testing
