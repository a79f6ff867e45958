#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "base/base.h"

namespace base {
namespace {

// A replaced regular file keeps its mode; anything else gets what the umask gives a new file.
mode_t mode_for(const std::string& path) {
  struct stat old;
  if (::stat(path.c_str(), &old) == 0 && S_ISREG(old.st_mode)) return old.st_mode & 07777;
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

// "dir/.name.XXXXXX" beside "dir/name": hidden, so a listing of the directory does not show a
// save in progress.
std::string temporary_name(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  const std::size_t name = slash == std::string::npos ? 0 : slash + 1;
  return path.substr(0, name) + "." + path.substr(name) + ".XXXXXX";
}

}  // namespace

AtomicFile::AtomicFile(const std::string& path) : path_(path) {
  if (path.empty()) return;
  temporary_ = temporary_name(path);
  fd_ = ::mkstemp(temporary_.data());
  if (fd_ < 0) {
    temporary_.clear();
    return;
  }
  // mkstemp makes the file private.
  if (::fchmod(fd_, mode_for(path)) != 0) failed_ = true;
}

AtomicFile::~AtomicFile() { discard(); }

void AtomicFile::discard() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (!temporary_.empty()) ::unlink(temporary_.c_str());
  temporary_.clear();
}

bool AtomicFile::write(std::string_view bytes) {
  while (ok() && !bytes.empty()) {
    const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      failed_ = true;
      break;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return ok();
}

bool AtomicFile::commit() {
  if (!ok() || ::fsync(fd_) != 0) {
    discard();
    return false;
  }
  const int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0 || std::rename(temporary_.c_str(), path_.c_str()) != 0) {
    discard();
    return false;
  }
  temporary_.clear();
  return true;
}

bool replace_file(const std::string& path, std::string_view bytes) {
  AtomicFile file(path);
  return file.write(bytes) && file.commit();
}

}  // namespace base
