#include "renderer/scene_list.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "renderer/scene.h"

namespace renderer {
namespace {

// A list grows from heap memory into huge-page mappings and keeps every record on the way,
// each record on its cache-line boundary; a large list starts on a huge-page boundary.
TEST(SceneList, GrowsFromTheHeapOntoHugePagesKeepingItsRecords) {
  VUnitList list;
  const int n = 20000;  // about 12 MB of records
  for (int i = 0; i < n; ++i) {
    VUnit& v = list.emplace_back();
    v.index = i;
    v.text = "record " + std::to_string(i);  // longer than a short string's inline room
    ASSERT_EQ(reinterpret_cast<std::uintptr_t>(list.data()) % alignof(VUnit), 0u) << i;
  }
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(list.data()) % (std::uintptr_t{2} << 20), 0u);
  for (int i = 0; i < n; ++i) {
    ASSERT_EQ(list[static_cast<std::size_t>(i)].index, i);
    ASSERT_EQ(list[static_cast<std::size_t>(i)].text, "record " + std::to_string(i));
  }
  VUnitList other(3);
  other.swap(list);  // the way a commit hands the new scene on
  EXPECT_EQ(other.size(), static_cast<std::size_t>(n));
  EXPECT_EQ(list.size(), 3u);
  other.clear();
  other.shrink_to_fit();
  EXPECT_EQ(other.capacity(), 0u);
}

}  // namespace
}  // namespace renderer
