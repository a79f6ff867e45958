/*
 * Runs `replace_file` and `AtomicFile` against real files, each test in a `TempDir` of its own.
 * Most checks come in pairs: the target's bytes through `read_file`, and the directory's listing
 * through `names()`, which includes hidden files and so shows a temporary left behind. The umask,
 * the file size limit and the signal handling belong to the whole process, so tests that change
 * them put them back before asserting on the results. Failures are also logged, and the later
 * tests read those lines by capturing stdout.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>

#include "base/base.h"
#include "base/tests/temp_dir.h"

namespace base::testing {
namespace {

// Returns the file type bits along with the permissions, so callers mask with 07777 or use
// `S_ISREG`. `stat` follows links.
mode_t mode_of(const std::string& path) {
  struct stat st;
  EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
  return st.st_mode;
}

TEST(ReplaceFile, WritesThenReplacesLeavingOnlyTheTarget) {
  TempDir dir;
  const std::string path = dir.file("target.txt");
  ASSERT_TRUE(replace_file(path, "first"));
  EXPECT_EQ(read_file(path), "first");
  ASSERT_TRUE(replace_file(path, "second, longer"));
  EXPECT_EQ(read_file(path), "second, longer");
  ASSERT_TRUE(replace_file(path, ""));
  EXPECT_EQ(read_file(path), "");
  // `read_file` gives "" for a missing file too, so this listing is what proves that the empty
  // save left a file.
  EXPECT_EQ(dir.names(), (std::set<std::string>{"target.txt"}));
}

// Every way a save cannot happen: false, the old files as they were, no temporary left.
TEST(ReplaceFile, FailuresLeaveTheDirectoryAsItWas) {
  TempDir dir;
  write_file(dir.file("kept"), "old");
  std::filesystem::create_directory(dir.path / "a directory");
  const std::set<std::string> before = dir.names();
  // The cases stop at different steps. The empty name is refused before any temporary exists, and
  // `mkstemp` fails where the parent is missing or is a file. For the directory the temporary is
  // made and written, and only the rename in `commit` fails, so that case also tests the clean-up.
  const struct {
    const char* what;
    std::string path;
  } cases[] = {
      {"missing directory", dir.file("no/such/dir/x")},
      {"directory as target", dir.file("a directory")},
      {"target below a file", dir.file("kept/x")},
      {"empty name", ""},
  };
  for (const auto& c : cases) {
    EXPECT_FALSE(replace_file(c.path, "new")) << c.what;
    EXPECT_EQ(dir.names(), before) << c.what;
  }
  EXPECT_EQ(read_file(dir.file("kept")), "old");
}

TEST(ReplaceFile, ModesOfReplacedAndNewFiles) {
  TempDir dir;
  const std::string kept = dir.file("kept"), fresh = dir.file("fresh"), fifo = dir.file("fifo");
  write_file(kept, "old");
  ASSERT_EQ(::chmod(kept.c_str(), 0640), 0);
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // With this mask a new file gets 0666 & ~022 = 0644, which differs from both 0640 and the pipe's
  // 0600, so a mode taken from the wrong place shows. The result is asserted only after the mask
  // is restored, because a failing ASSERT returns from the test at once.
  const mode_t was = ::umask(022);
  const bool saved = replace_file(kept, "a") && replace_file(fresh, "b") && replace_file(fifo, "c");
  ::umask(was);
  ASSERT_TRUE(saved);
  EXPECT_EQ(mode_of(kept) & 07777, 0640u);
  EXPECT_EQ(mode_of(fresh) & 07777, 0644u);
  // Only a regular file passes its mode on: the pipe's is not taken.
  EXPECT_TRUE(S_ISREG(mode_of(fifo)));
  EXPECT_EQ(mode_of(fifo) & 07777, 0644u);
  EXPECT_EQ(read_file(fifo), "c");
}

TEST(AtomicFile, TheTargetChangesOnlyAtCommit) {
  TempDir dir;
  const std::string path = dir.file("data");
  write_file(path, "old");
  {
    AtomicFile file(path);
    ASSERT_TRUE(file.ok());
    ASSERT_TRUE(file.write("new "));
    ASSERT_TRUE(file.write("bytes"));
    EXPECT_EQ(read_file(path), "old");
    // The save in progress is a hidden file in the target's own directory.
    const std::set<std::string> names = dir.names();
    ASSERT_EQ(names.size(), 2u);
    // The set is sorted but the test does not rely on where the temporary falls: it takes
    // whichever name is not "data".
    const std::string temporary = *names.begin() == "data" ? *names.rbegin() : *names.begin();
    EXPECT_EQ(temporary.rfind(".data.", 0), 0u) << temporary;
    ASSERT_TRUE(file.commit());
    // The first commit left no descriptor, so `ok()` is false. It also cleared the temporary's
    // name, so the discard here has nothing to unlink and the new target stays.
    EXPECT_FALSE(file.commit());  // once only
  }
  EXPECT_EQ(read_file(path), "new bytes");
  EXPECT_EQ(dir.names(), (std::set<std::string>{"data"}));
}

TEST(AtomicFile, AWriterDroppedWithoutCommitLeavesNothing) {
  TempDir dir;
  const std::string path = dir.file("data");
  write_file(path, "old");
  {
    // Leaving this scope runs the destructor, which closes and unlinks the temporary.
    AtomicFile file(path);
    ASSERT_TRUE(file.write("never seen"));
  }
  EXPECT_EQ(read_file(path), "old");
  EXPECT_EQ(dir.names(), (std::set<std::string>{"data"}));
}

// A write stopped part-way (here by a file size limit, as a full disk would) fails the whole
// save: later writes are ignored, commit reports it, the old file stays whole.
TEST(AtomicFile, AFailedWriteFailsTheSave) {
  TempDir dir;
  const std::string path = dir.file("data");
  write_file(path, "old");
  struct rlimit was;
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &was), 0);
  struct rlimit small = was;
  small.rlim_cur = 100;
  // By default SIGXFSZ ends the process; when it is ignored, the write past the limit returns
  // EFBIG instead.
  auto previous = std::signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  bool first, second, committed;
  {
    AtomicFile file(path);
    // The first system call stores 100 of the 4096 bytes, a short write; the retry for the other
    // 3996 fails.
    first = file.write(std::string(4096, 'x'));
    second = file.write("y");
    committed = file.commit();
  }
  ::setrlimit(RLIMIT_FSIZE, &was);
  std::signal(SIGXFSZ, previous);
  EXPECT_FALSE(first);
  EXPECT_FALSE(second);
  EXPECT_FALSE(committed);
  EXPECT_EQ(read_file(path), "old");
  EXPECT_EQ(dir.names(), (std::set<std::string>{"data"}));
}

}  // namespace
}  // namespace base::testing

namespace base::testing {
namespace {

// The first failure of a save is logged once, with the name as given and the system's reason.
TEST(AtomicFile, FailuresAreLoggedOnce) {
  TempDir dir;
  std::filesystem::create_directory(dir.path / "sub");
  // "missing/x" already fails in the constructor, while "sub" accepts both writes and fails at the
  // rename, so one warning is expected whichever step breaks.
  const struct {
    std::string path;
    std::string reason;
  } cases[] = {
      {dir.file("missing/x"), "No such file or directory"},
      {dir.file("sub"), "Is a directory"},
      {"", "No such file or directory"},
  };
  for (const auto& c : cases) {
    ::testing::internal::CaptureStdout();
    {
      // The writer is destroyed before the captured text is read, so a second warning from the
      // destructor would be caught too.
      AtomicFile file(c.path);
      file.write("a");
      file.write("b");
      EXPECT_FALSE(file.commit());
    }
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "WARNING Could not save '" + c.path + "': " + c.reason + "\n");
  }
  ::testing::internal::CaptureStdout();
  EXPECT_TRUE(replace_file(dir.file("fine"), "ok"));
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
}

TEST(AtomicFile, WritesThroughSymbolicLinks) {
  TempDir dir;
  std::filesystem::create_directory(dir.path / "real");
  write_file(dir.file("real/data"), "old");
  // A relative link is resolved against its own directory. "chain" takes two hops, first to "link"
  // and then to "real/data"; "dangling" names a file that does not exist yet, which the save
  // creates.
  std::filesystem::create_symlink("real/data", dir.path / "link");
  std::filesystem::create_symlink(dir.path / "link", dir.path / "chain");
  std::filesystem::create_symlink("real/fresh", dir.path / "dangling");
  std::filesystem::create_symlink("loop", dir.path / "loop");
  ASSERT_TRUE(replace_file(dir.file("chain"), "new"));
  ASSERT_TRUE(replace_file(dir.file("dangling"), "made"));
  EXPECT_TRUE(std::filesystem::is_symlink(dir.path / "link"));
  EXPECT_TRUE(std::filesystem::is_symlink(dir.path / "chain"));
  EXPECT_TRUE(std::filesystem::is_symlink(dir.path / "dangling"));
  EXPECT_EQ(read_file(dir.file("real/data")), "new");
  EXPECT_EQ(read_file(dir.file("real/fresh")), "made");
  ::testing::internal::CaptureStdout();
  // "loop" names itself, so following it uses up the 40 hops and ends in ELOOP.
  EXPECT_FALSE(replace_file(dir.file("loop"), "x"));
  EXPECT_NE(::testing::internal::GetCapturedStdout().find("Too many levels of symbolic links"), std::string::npos);
  EXPECT_EQ(dir.names(), (std::set<std::string>{"chain", "dangling", "link", "loop", "real"}));
}

}  // namespace
}  // namespace base::testing
