// The ground floor every subsystem may use: the log writer, the one atomic file writer, memory
// on huge pages and the checks for states believed impossible. It knows nothing of the stores,
// the interpreter or the window.
#pragma once

#include <cassert>
#include <cstddef>
#include <string>
#include <string_view>

// ALWAYS(X) and NEVER(X) mark conditions believed always true or always false: a debug build
// asserts them; a release build keeps the test, so the branch behind it stays a safe fallback.
#ifdef NDEBUG
#define ALWAYS(X) (static_cast<bool>(X))
#define NEVER(X) (static_cast<bool>(X))
#else
#define ALWAYS(X) ((X) ? true : (assert(!"believed always true: " #X), false))
#define NEVER(X) ((X) ? (assert(!"believed never true: " #X), true) : false)
#endif

namespace base {

// ---- Log writer (log.cpp)

// Writes `text` unchanged to standard output and to "log.txt" in the current directory, which
// is opened and closed on each call so nothing logged is lost in a crash. Empties the file first
// when `start_new_file` is set. A file that cannot be opened leaves the console output alone and
// is not reported.
void log_write(std::string_view text, bool start_new_file = false);

// ---- Atomic file writer (atomic_file.cpp)

// A replacement of the file at `path` written in steps: the bytes go to a temporary file in the
// target's directory, which `commit` syncs and renames over the target, then syncs the
// directory. Until then, and after any failure, the target is as it was; the temporary file
// never outlives the writer. A symbolic link is written through: the file it names is replaced
// and the link stays. A replaced regular file keeps its mode; a new file (or one replacing
// anything else) gets the mode the umask gives new files. Temporaries of the same target left
// by processes that no longer run (killed saves) are removed. The first failure is logged once:
// "WARNING Could not save 'F': REASON".
class AtomicFile {
public:
  explicit AtomicFile(const std::string& path);
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;
  ~AtomicFile();

  // False once any step failed; later writes are then ignored.
  bool ok() const { return fd_ >= 0 && !failed_; }
  // Writes every byte, retrying interrupted and short writes.
  bool write(std::string_view bytes);
  // Syncs, closes and renames the temporary over the target; false when any step failed, in
  // which case the temporary is gone and the target untouched.
  bool commit();

private:
  void fail(int error);
  void discard();

  std::string path_;
  std::string target_;
  std::string temporary_;
  int fd_ = -1;
  bool failed_ = false;
};

// One-shot form: `bytes` become the file at `path` as above. False when any step failed.
bool replace_file(const std::string& path, std::string_view bytes);

// ---- Huge pages (huge_pages.cpp)

// Large arrays and pools that passes walk in full (scene lists, the document store's records)
// lie on huge pages where the system has them: with small pages such a pass would wait on an
// address translation every few records.
inline constexpr std::size_t huge_page_bytes = std::size_t{2} << 20;
// `bytes` rounded up to whole huge pages.
std::size_t huge_page_span(std::size_t bytes);
// Zeroed memory of huge_page_span(bytes) bytes on a huge-page boundary, asked to be backed by
// huge pages (ordinary pages where it cannot be). Throws std::bad_alloc when there is none.
std::byte* map_huge_pages(std::size_t bytes);
// Gives back memory from map_huge_pages, with the bytes it was asked for.
void unmap_huge_pages(void* at, std::size_t bytes);

}  // namespace base
