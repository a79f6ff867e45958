#include <gtest/gtest.h>
#include <unistd.h>

#include "base/base.h"
#include "base/tests/temp_dir.h"

namespace base::testing {
namespace {

// The log writer writes to the current directory's "log.txt": each test runs in a directory of
// its own.
struct InTempDir {
  TempDir dir;
  std::filesystem::path was = std::filesystem::current_path();
  InTempDir() { std::filesystem::current_path(dir.path); }
  ~InTempDir() { std::filesystem::current_path(was); }
};

TEST(LogWrite, EveryTextGoesUnchangedToTheConsoleAndTheFile) {
  InTempDir here;
  ::testing::internal::CaptureStdout();
  log_write("Starting up\n", true);
  log_write("Step... ");
  log_write(std::string_view("ok\nnot this", 3));
  const std::string printed = ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(printed, "Starting up\nStep... ok\n");
  EXPECT_EQ(read_file("log.txt"), "Starting up\nStep... ok\n");
}

TEST(LogWrite, ANewFileEmptiesTheOldOne) {
  InTempDir here;
  write_file("log.txt", "from an earlier run\n");
  ::testing::internal::CaptureStdout();
  log_write("kept\n");
  EXPECT_EQ(read_file("log.txt"), "from an earlier run\nkept\n");
  log_write("fresh\n", true);
  ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(read_file("log.txt"), "fresh\n");
}

// Without a writable file the console still gets the text.
TEST(LogWrite, AnUnwritableFileLeavesTheConsoleAlone) {
  InTempDir here;
  std::filesystem::create_directory("log.txt");
  ::testing::internal::CaptureStdout();
  log_write("still printed\n");
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "still printed\n");
}

}  // namespace
}  // namespace base::testing
