// Huge-page memory: whole huge pages on a huge-page boundary, zeroed, writable to the last byte.
#include <gtest/gtest.h>

#include <cstdint>

#include "base/base.h"

namespace {

TEST(HugePages, SpansAreWholeHugePages) {
  const std::size_t page = base::huge_page_bytes;
  // Either side of a boundary: page - 1 rounds up to one page, an exact page stays, and page + 1
  // needs a second.
  const std::pair<std::size_t, std::size_t> cases[] = {{1, page}, {page - 1, page}, {page, page},
                                                       {page + 1, 2 * page}, {5 * page, 5 * page}};
  for (const auto& [bytes, span] : cases) EXPECT_EQ(base::huge_page_span(bytes), span) << bytes;
}

TEST(HugePages, MemoryIsAlignedZeroedAndWritableToItsEnd) {
  // The second size is no whole number of huge pages: its span is four, so the checks below reach
  // past the bytes asked for.
  for (const std::size_t bytes : {base::huge_page_bytes, 3 * base::huge_page_bytes + 12345}) {
    std::byte* at = base::map_huge_pages(bytes);
    ASSERT_NE(at, nullptr);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(at) % base::huge_page_bytes, 0u);
    const std::size_t span = base::huge_page_span(bytes);
    // One byte in every 4096 is sampled, not the whole span.
    for (std::size_t i = 0; i < span; i += 4096) ASSERT_EQ(at[i], std::byte{0}) << i;
    at[0] = at[span - 1] = std::byte{0x5a};
    EXPECT_EQ(at[span - 1], std::byte{0x5a});
    // Takes the requested size, not span; unmapping rounds it up again itself.
    base::unmap_huge_pages(at, bytes);
  }
}

}  // namespace
