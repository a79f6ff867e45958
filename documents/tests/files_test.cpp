// The EDL file, the permascroll file and the log file, byte for byte, and their replacement.
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "documents/tests/fixture.h"

namespace documents::testing {
namespace {

// Builds small stores through the fixture helpers and compares the output of edl_file_text,
// edl_log_text and permascroll_text with literals, so a changed byte in a format fails here. Each
// test makes its own Registry. The save tests write into a fresh TempDir, read the target back and
// count directory entries to catch leftovers. One of them lowers a limit of the whole process,
// which has to be restored before the test goes on.
std::string read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

struct TempDir {
  std::string path;
  TempDir() {
    // mkdtemp writes the chosen name over the X's, so this has to be a writable array, not a
    // pointer to a literal.
    char tmpl[] = "/tmp/documents-files-XXXXXX";
    path = mkdtemp(tmpl);
  }
  // Runs also when an ASSERT leaves the test early, and takes subdirectories with it.
  ~TempDir() { std::system(("rm -rf '" + path + "'").c_str()); }
};

TEST(EdlFile, TheWorkedExample) {
  Registry r;
  Permascroll& notes = scroll(r, "notes");
  append(notes, "hello, world");
  Edl& e = edl(r);
  Strand& s = get_or_create_strand(e, 0);
  insert_one(r, s, 0, span(notes, 0, 12));
  Clink& k = get_or_create_clink(e, 0);
  set_type(k, "link");
  add_ends(r, k, Side::from, span(notes, 0, 5));
  add_ends(r, k, Side::to, span(notes, 6, 5));
  EXPECT_EQ(edl_file_text(e),
            "STRAND 0\n(s,a,notes,0,12)\n\nCLINK 0\ntype link\nfrom (s,a,notes,0,5)\n"
            "to (s,a,notes,6,5)\n\n");
}

TEST(EdlFile, Table) {
  struct Case {
    const char* name;
    std::function<void(Registry&, Edl&)> build;
    std::string text;
  } cases[] = {
      {"Empty", [](Registry&, Edl&) {}, ""},
      {"ContiguousRangesJoin",
       [](Registry& r, Edl& e) {
         Permascroll& p = scroll(r, "P");
         append(p, "abcdefgh");
         Strand& s = get_or_create_strand(e, 0);
         insert_one(r, s, 0, span(p, 0, 5));
         // Goes in at 5, where the first insert ends. Bytes 0 to 4 and 5 to 7 are neighbours in P
         // as well, so one line covers all eight.
         insert_one(r, s, 5, span(p, 5, 3));
       },
       "STRAND 0\n(s,a,P,0,8)\n\n"},
      {"TwoPermascrollsInStrandOrder",
       [](Registry& r, Edl& e) {
         Permascroll& p = scroll(r, "P");
         Permascroll& q = scroll(r, "Q");
         append(p, "abcde");
         append(q, "xyz");
         Strand& s = get_or_create_strand(e, 0);
         insert(r, s, 0, {whole(q), whole(p)});
       },
       "STRAND 0\n(s,a,Q,0,3)\n(s,a,P,0,5)\n\n"},
      {"ClinkEndsSortedByName",
       [](Registry& r, Edl& e) {
         Permascroll& z = scroll(r, "z");
         Permascroll& b = scroll(r, "b");
         append(z, "12");
         append(b, "34");
         Clink& k = get_or_create_clink(e, 0);
         // z goes in before b, but the expected text has b first.
         add_ends(r, k, Side::from, whole(z));
         add_ends(r, k, Side::from, whole(b));
       },
       "CLINK 0\ntype \nfrom (s,a,b,0,2)\nfrom (s,a,z,0,2)\n\n"},
      {"DestroyedOnesStay",
       [](Registry& r, Edl& e) {
         Permascroll& p = scroll(r, "P");
         append(p, "ab");
         Strand& s = get_or_create_strand(e, 3);
         insert_one(r, s, 0, whole(p));
         destroy_strand(e, 3);
         // -1 asks for a new id: one past the highest, or 0 here, as there is no clink yet.
         Clink& k = get_or_create_clink(e, -1);
         set_type(k, "t");
         add_ends(r, k, Side::to, whole(p));
         destroy_clink(e, 0);
       },
       "STRAND 3\n\nCLINK 0\ntype \n\n"},
  };
  for (const Case& c : cases) {
    Registry r;
    Edl& e = edl(r);
    c.build(r, e);
    EXPECT_EQ(edl_file_text(e), c.text) << c.name;
  }
}

TEST(LogFile, EveryLineKind) {
  Registry r;
  // The account name holds the comma and brackets that the format itself uses; the log writes them
  // unescaped.
  Permascroll& p = scroll(r, "notes", "a,(b)");
  append(p, "abcdefg");
  Edl& e = edl(r, "e", "a,(b)");
  Strand& s = get_or_create_strand(e, 0);
  insert_one(r, s, 0, span(p, 0, 7));
  mark(e);
  // The arguments are begin and end, not begin and length: only the byte at 2 goes, logged with
  // length 1.
  remove(s, 2, 3);
  Clink& k = get_or_create_clink(e, 4);
  set_type(k, "x y");
  add_ends(r, k, Side::to, span(p, 0, 2));
  add_ends(r, k, Side::from, span(p, 3, 1));
  destroy_clink(e, 4);
  // The strand now holds bytes 0 to 1 and 3 to 6 of notes. Both removals are logged at position 0,
  // since taking out the first two bytes moves the rest there.
  destroy_strand(e, 0);
  undo(e);  // undone actions are written like the others
  EXPECT_EQ(edl_log_text(e),
            "STRAND_CREATE 0\n"
            "STRAND_INSERT 0 0 (s,a,(b),notes,0,7) \n"
            "STRAND_REMOVE 0 2 (s,a,(b),notes,2,1) \n"
            "CLINK_CREATE 4\n"
            "CLINK_INSERT 4 (x y)\n"
            "CLINK_INSERT_TO 4 (s,a,(b),notes,0,2) \n"
            "CLINK_INSERT_FROM 4 (s,a,(b),notes,3,1) \n"
            "CLINK_REMOVE_TO 4 (s,a,(b),notes,0,2) \n"
            "CLINK_REMOVE_FROM 4 (s,a,(b),notes,3,1) \n"
            "CLINK_REMOVE 4 (x y)\n"
            "CLINK_DESTROY 4\n"
            "STRAND_REMOVE 0 0 (s,a,(b),notes,0,2) \n"
            "STRAND_REMOVE 0 0 (s,a,(b),notes,3,4) \n"
            "STRAND_DESTROY 0\n");
}

TEST(LogFile, CreateInsertAndMarkGiveTwoLines) {
  Registry r;
  Permascroll& p = scroll(r, "p");
  append(p, "x");
  Edl& e = edl(r);
  insert_one(r, get_or_create_strand(e, -1), 0, whole(p));
  mark(e);
  EXPECT_EQ(edl_log_text(e), "STRAND_CREATE 0\nSTRAND_INSERT 0 0 (s,a,p,0,1) \n");
}

TEST(PermascrollFile, ChunksWithNothingBetween) {
  Registry r;
  Permascroll& p = scroll(r, "p");
  for (const char* t : {"ab", "cd", "e\nf"}) append(p, t);
  EXPECT_EQ(permascroll_text(p), "abcde\nf");
}

TEST(Save, WritesReplacesAndKeepsTheOldFileOnFailure) {
  TempDir dir;
  Registry r;
  Permascroll& p = scroll(r, "p");
  append(p, "first");
  const std::string target = dir.path + "/out.txt";
  ASSERT_TRUE(save_permascroll(p, target));
  EXPECT_EQ(read(target), "first");
  append(p, " second");
  ASSERT_TRUE(save_permascroll(p, target));
  EXPECT_EQ(read(target), "first second");
  // A directory in the target's place cannot be replaced: nothing is left behind.
  const std::string blocked = dir.path + "/blocked";
  ASSERT_EQ(mkdir(blocked.c_str(), 0755), 0);
  EXPECT_FALSE(save_permascroll(p, blocked));
  EXPECT_FALSE(save_permascroll(p, dir.path + "/missing/out.txt"));
  EXPECT_FALSE(save_permascroll(p, ""));
  // ls -A counts hidden names too. The two expected entries are out.txt and blocked.
  EXPECT_EQ(std::system(("test $(ls -A '" + dir.path + "' | wc -l) -eq 2").c_str()), 0)
      << "a temporary file was left behind";
}

TEST(Save, AWriteFailingPartWayLeavesTheOldFileWhole) {
  TempDir dir;
  const std::string target = dir.path + "/keep.txt";
  { std::ofstream(target) << "old"; }
  Registry r;
  Permascroll& p = scroll(r, "p");
  append(p, std::string(4096, 'x'));
  // Files may grow to 100 bytes only: the write stops part-way with EFBIG.
  struct rlimit old_limit;
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old_limit), 0);
  // Only the soft limit changes. With the hard limit kept, an unprivileged process can raise it
  // again.
  struct rlimit small = old_limit;
  small.rlim_cur = 100;
  // SIGXFSZ ends the process by default, so it is ignored before the limit drops; the write then
  // returns an error instead.
  auto old_handler = signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  // Held in a variable and checked later, because a failing EXPECT prints, and under the limit
  // output going to a file could be cut off too.
  const bool saved = save_permascroll(p, target);
  // The limit goes back before the handler: the other way round, a large write in between could
  // end the process.
  setrlimit(RLIMIT_FSIZE, &old_limit);
  signal(SIGXFSZ, old_handler);
  EXPECT_FALSE(saved);
  EXPECT_EQ(read(target), "old");
  EXPECT_EQ(std::system(("test $(ls -A '" + dir.path + "' | wc -l) -eq 1").c_str()), 0)
      << "a temporary file was left behind";
}

}  // namespace
}  // namespace documents::testing
