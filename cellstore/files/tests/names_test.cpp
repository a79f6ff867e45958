#include "tests/fixture.h"

namespace cellfiles::testing {
namespace {

TEST(DefaultSliceName, CutsExtensionThenDirectory) {
  struct Case {
    const char* file;
    const char* slice;
  } cases[] = {
      {"dir\\x.y.krs", "x.y"},       // only the last extension goes
      {"dir/x.y.krs", "x.y"},
      {"a/b\\c.krs", "c"},           // whichever separator comes later
      {"a\\b/c.krs", "c"},
      {"c:x.krs", "x"},              // a drive letter without a directory
      {"c:dir/x.krs", "x"},          // a separator wins over ":"
      {"c:dir\\sub:x", "sub:x"},
      {"plain", "plain"},
      {"", ""},
      {".krs", ""},
      {"dir/", ""},
      {"dir.d/file", "dir"},         // the extension is cut first, even inside a directory name
      {"/abs/path/slice.xml", "slice"},
  };
  for (const Case& c : cases) EXPECT_EQ(default_slice_name(c.file), c.slice) << c.file;
}

TEST(DefaultFileName, IsSliceNameWithKrs) {
  Slice* s = default_chain_slice(unique("named"));
  EXPECT_EQ(default_file_name(*s), s->name + ".krs");
}

}  // namespace
}  // namespace cellfiles::testing
