/*
 * Exercises loading and saving through real files: how a reader is picked, what a refused or
 * damaged file yields, and what a failed or successful save leaves on disk. The tests work in
 * temporary directories, but several change settings of the whole process, such as the file size
 * limit, a signal handler and the umask. These are put back before any check that could end the
 * test early.
 */
#include "tests/fixture.h"

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>

#include <set>

namespace cellfiles::testing {
namespace {

TEST(LoadSlice, ChoosesTheReaderByTheFirstFourBytes) {
  TempDir dir;
  // On a POSIX system the backslash is an ordinary character of the file name, so no subdirectory
  // is needed. Only the naming of the slice treats it as a separator, leaving "kv.one" once the
  // last extension is cut.
  std::string kv = dir.file("dir.d\\kv.one.krs");  // a backslash is a separator too
  write_file(kv, "KEY=1\nVAL=from key/value\n");
  std::string xml = dir.file("xmlpick.xml");
  write_file(xml, "<?xml version=\"1.0\"?><KRSpace><CELL data=\"TEXT\" id=\"2\">from xml</CELL></KRSpace>");
  Slice* a = load_slice(kv);
  ASSERT_TRUE(a);
  EXPECT_EQ(a->name, "kv.one");
  EXPECT_EQ(find_cell(a, 1)->value, "from key/value");
  Slice* b = load_slice(xml);
  ASSERT_TRUE(b);
  EXPECT_EQ(b->name, "xmlpick");
  EXPECT_EQ(find_cell(b, 2)->value, "from xml");
}

TEST(LoadSlice, AnythingElseGivesNothing) {
  TempDir dir;
  std::size_t servers = space().servers.size();
  struct Case {
    const char* name;
    std::string bytes;
  } cases[] = {{"empty", ""}, {"short", "KEY"}, {"lower case", "key=1\nVAL=x\n"}, {"binary", std::string("\1\0\0\0", 4)},
               {"xml without declaration", "<KRSpace></KRSpace>"}, {"BOM", "\xef\xbb\xbfKEY=1\nVAL=x\n"}};
  for (const Case& c : cases) {
    std::string path = dir.file(unique("other") + ".krs");
    write_file(path, c.bytes);
    EXPECT_FALSE(load_slice(path)) << c.name;
  }
  EXPECT_FALSE(load_slice(dir.file("missing.krs")));
  EXPECT_FALSE(load_slice(dir.path.string()));
  EXPECT_FALSE(load_slice("/dev/zero"));  // no regular file: never read without end
  // A refused file must leave no trace in the store, so not even a server may have been added.
  EXPECT_EQ(space().servers.size(), servers);
}

TEST(LoadSlice, DamagePrintsOneLine) {
  TempDir dir;
  std::string path = dir.file(unique("kvdamaged") + ".krs");
  write_file(path, "KEY=1\nVAL=kept\nKEY=2\nVAL=cut sho");
  ::testing::internal::CaptureStdout();
  Slice* s = load_slice(path);
  std::string printed = ::testing::internal::GetCapturedStdout();
  ASSERT_TRUE(s);
  // The first pair takes 6 + 9 = 15 bytes, so the damaged second pair starts at byte 15.
  EXPECT_EQ(printed, "Cell file '" + path + "' is damaged at byte 15: the file ends inside a line; nothing after it was read\n");
  EXPECT_EQ(live_ids(s), (std::vector<int32_t>{1}));
}

// Saves past a file size limit fail like a full disk: the old file stays whole and no temporary
// file is left behind.
TEST(SaveFiles, FailedSaveLeavesTheOldFile) {
  TempDir dir;
  Slice* s = default_chain_slice(unique("kvfull"));
  // Over two chunks of output, so that the file is written while the slice is walked.
  for (int i = 0; i < 40000; ++i) create_cell(s, -1, "a value long enough to pass the limit");
  std::string kv = dir.file("full.krs"), bin = dir.file("full.bin");
  write_file(kv, "KEY=1\nVAL=old\n");
  write_file(bin, "old binary");
  struct rlimit was;
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &was), 0);
  // Just the soft limit is lowered, as an unprivileged process cannot raise a hard limit again.
  // SIGXFSZ has to be ignored, because by default it ends the process; ignored, the write fails
  // with an error the save can report. The values alone come to well over a megabyte, far past
  // 4096 bytes.
  struct rlimit small = was;
  small.rlim_cur = 4096;
  auto previous = std::signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  bool kv_saved = save_slice(s, &kv);
  bool bin_saved = save_bin(bin);
  setrlimit(RLIMIT_FSIZE, &was);
  std::signal(SIGXFSZ, previous);
  EXPECT_FALSE(kv_saved);
  EXPECT_FALSE(bin_saved);
  EXPECT_EQ(read_file(kv), "KEY=1\nVAL=old\n");
  EXPECT_EQ(read_file(bin), "old binary");
  EXPECT_EQ(dir.names(), (std::set<std::string>{"full.bin", "full.krs"}));
  // Without the limit the same saves replace the files.
  ASSERT_TRUE(save_slice(s, &kv));
  ASSERT_TRUE(save_bin(bin));
  EXPECT_EQ(read_file(kv), key_value_text(*s));
  EXPECT_EQ(read_file(bin), binary_bytes());
  EXPECT_EQ(dir.names().size(), 2u);
}

TEST(SaveFiles, ReplacedFileKeepsItsModesNewFileTakesTheUmask) {
  TempDir dir;
  Slice* s = default_chain_slice(unique("kvmode"));
  create_cell(s, 1, "x");
  std::string kept = dir.file("kept.krs"), fresh = dir.file("fresh.krs");
  write_file(kept, "old");
  ASSERT_EQ(chmod(kept.c_str(), 0640), 0);
  mode_t was = umask(022);
  bool saved = save_slice(s, &kept) && save_slice(s, &fresh);
  umask(was);
  ASSERT_TRUE(saved);
  struct stat k, f;
  ASSERT_EQ(stat(kept.c_str(), &k), 0);
  ASSERT_EQ(stat(fresh.c_str(), &f), 0);
  // 0640 differs from the 0644 that a new file gets here (0666 without the bits of 022), so a
  // replacement that merely took the umask would show.
  EXPECT_EQ(k.st_mode & 07777, 0640u);
  EXPECT_EQ(f.st_mode & 07777, 0644u);
  EXPECT_EQ(read_file(kept), key_value_text(*s));
}

TEST(SaveFiles, UnwritablePlaceFailsQuietly) {
  TempDir dir;
  Slice* s = default_chain_slice(unique("kvnowhere"));
  std::string nowhere = dir.file("no/such/dir/x.krs");
  EXPECT_FALSE(save_slice(s, &nowhere));
  EXPECT_FALSE(save_slice(nullptr, &nowhere));
  EXPECT_FALSE(save_bin(dir.file("no/such/dir/x.bin")));
  // A failed save must not create the missing directories either.
  EXPECT_TRUE(dir.names().empty());
}

}  // namespace
}  // namespace cellfiles::testing
