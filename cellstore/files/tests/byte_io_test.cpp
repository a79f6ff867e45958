/*
 * Checks the byte layout that the put functions append to a string, and that ByteReader takes the
 * same bytes apart again. A reader walks a buffer from a given offset, and a successful read moves
 * it on. A read that cannot be met returns false and leaves a damage record of offset and reason,
 * which later failures do not replace.
 */
#include "cellstore/files/byte_io.h"

#include <gtest/gtest.h>

namespace cellfiles {
namespace {

using namespace std::string_literals;

TEST(ByteWriter, LittleEndianIntsAndNulEndedStrings) {
  std::string out;
  put_int32(out, 0x01020304);
  put_int32(out, -1);
  put_int32(out, 0);
  put_string(out, "ab");
  put_string(out, "");
  EXPECT_EQ(out, "\x04\x03\x02\x01\xff\xff\xff\xff\0\0\0\0ab\0\0"s);
}

TEST(ByteReader, ReadsBackWhatWasWritten) {
  std::string bytes;
  for (int32_t v : {0, 1, -1, INT32_MIN, INT32_MAX, 0x7f80ff00}) put_int32(bytes, v);
  put_string(bytes, "name");
  ByteReader in{bytes, 0, std::nullopt};
  for (int32_t want : {0, 1, -1, INT32_MIN, INT32_MAX, 0x7f80ff00}) {
    int32_t v = 7;
    ASSERT_TRUE(in.int32(v));
    EXPECT_EQ(v, want);
  }
  std::string s;
  ASSERT_TRUE(in.string(s));
  EXPECT_EQ(s, "name");
  EXPECT_EQ(in.left(), 0u);
  EXPECT_TRUE(in.ok());
}

TEST(ByteReader, CutNumberAndStringAreDamageAndStaySo) {
  const std::string three = "\x01\x02\x03";
  ByteReader in{three, 0, std::nullopt};
  int32_t v;
  EXPECT_FALSE(in.int32(v));
  ASSERT_TRUE(in.damage);
  EXPECT_EQ(in.damage->offset, 0u);
  EXPECT_NE(in.damage->reason.find("number"), std::string::npos);

  // The literal is in two pieces because \x00abc would be taken as one hex escape, and the s
  // suffix keeps the zero bytes. The string starts at byte 4, and the damage is placed there, not
  // at the end of the data.
  const std::string cut_string = "\x05\x00\x00\x00" "abc"s;
  ByteReader s{cut_string, 0, std::nullopt};
  ASSERT_TRUE(s.int32(v));
  std::string text;
  EXPECT_FALSE(s.string(text));
  ASSERT_TRUE(s.damage);
  EXPECT_EQ(s.damage->offset, 4u);
  EXPECT_NE(s.damage->reason.find("string"), std::string::npos);
  // Failing once fails everything after, and the first place is kept.
  EXPECT_FALSE(s.int32(v));
  EXPECT_FALSE(s.fail(99, "later"));
  EXPECT_EQ(s.damage->offset, 4u);
}

TEST(ByteReader, StringsUpTo32767BytesOnly) {
  std::string longest(longest_string, 'x');
  std::string bytes = longest + '\0' + longest + "x" + '\0';
  ByteReader in{bytes, 0, std::nullopt};
  std::string s;
  ASSERT_TRUE(in.string(s));
  EXPECT_EQ(s.size(), longest_string);
  EXPECT_FALSE(in.string(s));
  ASSERT_TRUE(in.damage);
  // The first string fills bytes 0 to 32766 and its NUL is byte 32767, so the second, one byte too
  // long, starts at 32768.
  EXPECT_EQ(in.damage->offset, longest_string + 1);
  EXPECT_NE(in.damage->reason.find("longer than 32767"), std::string::npos);
}

TEST(ByteReader, CountsMustFitTheRestOfTheData) {
  struct Case {
    int32_t count;
    std::size_t rest;  // bytes after the count
    bool ok;
  } cases[] = {{0, 0, true},   {1, 5, true},          {1, 4, false},          {2, 10, true}, {3, 10, false},
               {-1, 100, false}, {INT32_MIN, 100, false}, {INT32_MAX, 100, false}};
  // The table asks for 5 bytes per counted item: 2 fit in 10, but 3 would need 15. INT32_MAX times
  // 5 overflows 32 bits and must still be refused.
  for (const Case& c : cases) {
    std::string bytes;
    put_int32(bytes, c.count);
    bytes.append(c.rest, '\0');
    ByteReader in{bytes, 0, std::nullopt};
    int32_t n = 0;
    EXPECT_EQ(in.count(n), c.ok) << c.count << " with " << c.rest;
    if (!c.ok) {
      ASSERT_TRUE(in.damage);
      EXPECT_EQ(in.damage->offset, 0u);
      EXPECT_NE(in.damage->reason.find(std::to_string(c.count)), std::string::npos);
    }
  }
}

}  // namespace
}  // namespace cellfiles
