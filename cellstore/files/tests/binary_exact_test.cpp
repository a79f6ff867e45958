// Runs in a process of its own: the binary file holds the whole store, so the store must be
// the one static initialisation made.
#include "cellstore/files/byte_io.h"
#include "tests/fixture.h"

namespace cellfiles::testing {
namespace {

std::string ints(std::initializer_list<int32_t> values) {
  std::string out;
  for (int32_t v : values) put_int32(out, v);
  return out;
}

TEST(BinaryFileExact, FreshStoreThenASmallOne) {
  using namespace std::string_literals;
  // Only the clone dimension: one server, account and slice, all named "", and cell 1.
  const std::string fresh = "\x01\0\0\0" "\0" "\x01\0\0\0" "\0" "\x01\0\0\0" "\0" "\x01\0\0\0"
                            "\x01\0\0\0" "d.clone\0"
                            "\0\0\0\0"s;
  EXPECT_EQ(binary_bytes(), fresh);
  ReadResult first = read_binary(fresh, "fresh.bin");
  EXPECT_EQ(first.printed, "Total string length: 8\n");
  EXPECT_FALSE(first.damage);

  // Cell 2 serves as a dimension with the rank 1 -> 3; cell 4 is a clone of 3; cell 5 was destroyed.
  Slice* s = find_slice(find_account(find_server(""), ""), "");
  Cell* one = find_cell(s, 1);
  Cell* dim = create_cell(s, -1, "d.t");
  Cell* three = create_cell(s, -1, "y\nz");
  Cell* four = create_cell(s, -1);
  create_cell(s, -1, "gone");
  destroy_cell(s, 5);
  hang(three, one, dim);
  set_clone_head(four, three);
  const std::string small = ints({1}) + "\0"s + ints({1}) + "\0"s + ints({1}) + "\0"s + ints({5}) +
                            ints({1}) + "d.clone\0"s + ints({2}) + "d.t\0"s + ints({3}) + "y\nz\0"s +
                            ints({4}) + "y\nz\0"s + ints({5}) + "\0"s +
                            ints({1, 3, 4, 0, 0}) +  // the clone dimension: its rank 3, 4
                            ints({2, 1, 3, 0, 0}) +  // cell 2: its rank 1, 3
                            ints({0});
  EXPECT_EQ(binary_bytes(), small);
  TempDir dir;
  std::string path = dir.file("small.bin");
  ASSERT_TRUE(save_bin(path));
  EXPECT_EQ(read_file(path), small);

  // Read back into the same process: nothing new, the destroyed cell live again, links kept.
  ::testing::internal::CaptureStdout();
  load_bin(path);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "Total string length: 21\n");
  EXPECT_EQ(s->cells.size(), 5u);
  EXPECT_EQ(live_ids(s), (std::vector<int32_t>{1, 2, 3, 4, 5}));
  EXPECT_EQ(find_cell(s, 5)->value, "");
  EXPECT_EQ(rank_ids(one, dim), (std::vector<int32_t>{1, 3}));
  EXPECT_EQ(clone_head_of(four), three);
  EXPECT_EQ(binary_bytes(), small);
}

}  // namespace
}  // namespace cellfiles::testing
