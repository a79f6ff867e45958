#include "renderer/cell_index.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace renderer {
namespace {

using cellstore::Cell;

// The index only compares addresses, so cells are stood in for by addresses it never reads.
const Cell* cell_at(std::uintptr_t address) { return reinterpret_cast<const Cell*>(address); }

TEST(CellIndex, FindsWhatWasEnteredAndNothingElse) {
  CellIndex index;
  EXPECT_EQ(index.find(cell_at(0x1000)), -1);
  EXPECT_EQ(index.find(nullptr), -1);
  EXPECT_TRUE(index.insert(cell_at(0x1000), 0));
  EXPECT_TRUE(index.insert(cell_at(0x1040), 7));
  EXPECT_EQ(index.find(cell_at(0x1000)), 0);
  EXPECT_EQ(index.find(cell_at(0x1040)), 7);
  EXPECT_EQ(index.find(cell_at(0x1020)), -1);
  EXPECT_FALSE(index.insert(nullptr, 3));
  EXPECT_EQ(index.size(), 2u);
}

TEST(CellIndex, AnEntryStaysAsFirstEntered) {
  CellIndex index;
  EXPECT_TRUE(index.insert(cell_at(0x2000), 4));
  EXPECT_FALSE(index.insert(cell_at(0x2000), 9));
  EXPECT_EQ(index.find(cell_at(0x2000)), 4);
  EXPECT_EQ(index.size(), 1u);
}

// Cells next to each other in a pool, and cells whose addresses differ by large powers of two
// (the start of pool chunks), through several growths of the table.
TEST(CellIndex, ManyCellsOfEveryPattern) {
  for (const std::uintptr_t stride : {std::uintptr_t{48}, std::uintptr_t{16384}, std::uintptr_t{1} << 24}) {
    CellIndex index;
    const int n = 100000;
    for (int i = 0; i < n; ++i) ASSERT_TRUE(index.insert(cell_at(0x10000 + stride * i), i)) << stride << " " << i;
    EXPECT_EQ(index.size(), static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) ASSERT_EQ(index.find(cell_at(0x10000 + stride * i)), i) << stride << " " << i;
    EXPECT_EQ(index.find(cell_at(0x10000 + stride * n)), -1);
    EXPECT_EQ(index.find(cell_at(0x10000 + stride / 2)), -1);
  }
}

// Clearing forgets every entry, whether the room is kept (a scene as large) or given back (a
// scene far smaller), and the index works the same afterwards.
TEST(CellIndex, ClearingForgetsEverything) {
  CellIndex index;
  for (int i = 0; i < 50000; ++i) index.insert(cell_at(0x10000 + 32 * i), i);
  index.clear();
  EXPECT_TRUE(index.empty());
  for (int i = 0; i < 50000; i += 97) EXPECT_EQ(index.find(cell_at(0x10000 + 32 * i)), -1);
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(index.insert(cell_at(0x90000 + 32 * i), 2 - i));
  index.clear();  // the last scene held 3: most of the room goes
  EXPECT_EQ(index.find(cell_at(0x90000)), -1);
  for (int i = 0; i < 1000; ++i) EXPECT_TRUE(index.insert(cell_at(0x10000 + 32 * i), i));
  for (int i = 0; i < 1000; ++i) EXPECT_EQ(index.find(cell_at(0x10000 + 32 * i)), i);
  EXPECT_EQ(index.size(), 1000u);
}

}  // namespace
}  // namespace renderer
