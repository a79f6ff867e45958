/*
 * Replaces a file by writing a temporary file beside it, syncing that and renaming it over the
 * target. A failure at any step returns false before the target's contents change, and the
 * temporary file is removed on the way out.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "documents/documents.h"

namespace documents {
namespace {

// Closes the descriptor and, unless kept, removes the temporary file.
struct TempFile {
  int fd = -1;
  std::string path;
  bool keep = false;
  ~TempFile() {
    if (fd >= 0) ::close(fd);
    if (!keep && !path.empty()) ::unlink(path.c_str());
  }
};

bool write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

// The mode a new file would get from the umask, or the mode of the file being replaced.
mode_t mode_for(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) == 0) return st.st_mode & 07777;
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

}  // namespace

bool replace_file(const std::string& path, std::string_view bytes) {
  if (path.empty()) return false;
  const size_t slash = path.rfind('/');
  // Sharing the target's directory keeps the rename within one filesystem.
  const std::string dir = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
  const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  TempFile tmp;
  tmp.path = dir + "." + base + ".XXXXXX";
  tmp.fd = ::mkstemp(tmp.path.data());
  if (tmp.fd < 0) {
    // No file was made, so the destructor must have no path to unlink.
    tmp.path.clear();
    return false;
  }
  if (::fchmod(tmp.fd, mode_for(path)) != 0 || !write_all(tmp.fd, bytes) ||
      ::fsync(tmp.fd) != 0) {
    return false;
  }
  const int fd = tmp.fd;
  // Closed by hand because its error counts; the descriptor is given up first so that the
  // destructor does not close it again.
  tmp.fd = -1;
  if (::close(fd) != 0) return false;
  if (std::rename(tmp.path.c_str(), path.c_str()) != 0) return false;
  tmp.keep = true;
  return true;
}

}  // namespace documents
