#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>

#include "base/base.h"

namespace base {
namespace {

std::string directory_of(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string name_of(const std::string& path) { return path.substr(directory_of(path).size()); }

// The file a save replaces: `path` itself, or through symbolic links the file they name (which
// need not exist yet). False, with errno set, for a link that cannot be followed.
bool resolve_links(const std::string& path, std::string& out) {
  out = path;
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st;
    if (::lstat(out.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return true;
    std::string link(PATH_MAX, '\0');
    const ssize_t n = ::readlink(out.c_str(), link.data(), link.size());
    if (n < 0) return false;
    link.resize(static_cast<std::size_t>(n));
    out = !link.empty() && link[0] == '/' ? link : directory_of(out) + link;
  }
  errno = ELOOP;
  return false;
}

// A replaced regular file keeps its mode; anything else gets what the umask gives a new file.
mode_t mode_for(const std::string& path) {
  struct stat old;
  if (::stat(path.c_str(), &old) == 0 && S_ISREG(old.st_mode)) return old.st_mode & 07777;
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

// ".name.PID." beside "name": hidden, so a listing does not show a save in progress, and naming
// the process that writes it, so a later save can tell a dead one's leftovers.
std::string temporary_prefix(const std::string& target, long pid) {
  return "." + name_of(target) + "." + std::to_string(pid) + ".";
}

// Removes the temporaries of `target` that processes no longer running left behind (a save
// killed part-way). Only names of the writer's own form are touched.
void remove_stale_temporaries(const std::string& target) {
  const std::string dir = directory_of(target);
  const std::string stem = "." + name_of(target) + ".";
  DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
  if (!d) return;
  while (const dirent* e = ::readdir(d)) {
    const std::string name = e->d_name;
    if (name.size() <= stem.size() || name.compare(0, stem.size(), stem) != 0) continue;
    // What follows the stem: PID "." and six characters from mkstemp.
    const std::string rest = name.substr(stem.size());
    const std::size_t dot = rest.find('.');
    if (dot == 0 || dot == std::string::npos || rest.size() - dot - 1 != 6) continue;
    if (rest.find_first_not_of("0123456789") != dot || dot > 9) continue;
    const long pid = std::stol(rest.substr(0, dot));
    if (pid <= 0 || pid == ::getpid()) continue;
    if (::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) continue;
    ::unlink((dir + name).c_str());
  }
  ::closedir(d);
}

// After the rename, so that a power cut keeps the new name; a directory that cannot be synced
// (some file systems refuse) leaves the save as it is.
void sync_directory(const std::string& target) {
  const std::string dir = directory_of(target);
  const int fd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

AtomicFile::AtomicFile(const std::string& path) : path_(path) {
  if (path.empty()) {
    fail(ENOENT);
    return;
  }
  if (!resolve_links(path, target_)) {
    fail(errno);
    return;
  }
  remove_stale_temporaries(target_);
  temporary_ = directory_of(target_) + temporary_prefix(target_, ::getpid()) + "XXXXXX";
  fd_ = ::mkstemp(temporary_.data());
  if (fd_ < 0) {
    const int error = errno;
    temporary_.clear();
    fail(error);
    return;
  }
  // mkstemp makes the file private.
  if (::fchmod(fd_, mode_for(target_)) != 0) fail(errno);
}

AtomicFile::~AtomicFile() { discard(); }

void AtomicFile::fail(int error) {
  if (failed_) return;
  failed_ = true;
  log_write("WARNING Could not save '" + path_ + "': " + std::strerror(error) + "\n");
}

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
      fail(n < 0 ? errno : EIO);
      break;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return ok();
}

bool AtomicFile::commit() {
  if (ok() && ::fsync(fd_) != 0) fail(errno);
  if (!ok()) {
    discard();
    return false;
  }
  const int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0) fail(errno);
  else if (std::rename(temporary_.c_str(), target_.c_str()) != 0) fail(errno);
  if (failed_) {
    discard();
    return false;
  }
  temporary_.clear();
  sync_directory(target_);
  return true;
}

bool replace_file(const std::string& path, std::string_view bytes) {
  AtomicFile file(path);
  return file.write(bytes) && file.commit();
}

}  // namespace base
