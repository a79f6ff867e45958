#include "cellstore/output.h"

#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace cellstore {

Output::Output(const std::string& path) : path_(path), temporary_(path + ".XXXXXX") {
  fd_ = mkstemp(temporary_.data());
  if (fd_ < 0) {
    failed_ = true;
    return;
  }
  // mkstemp makes the file private: a replaced file keeps its modes, a new one gets those any
  // new file would.
  struct stat old;
  mode_t mode;
  if (stat(path.c_str(), &old) == 0 && S_ISREG(old.st_mode)) {
    mode = old.st_mode & 07777;
  } else {
    mode_t mask = umask(0);
    umask(mask);
    mode = 0666 & ~mask;
  }
  if (fchmod(fd_, mode) != 0) failed_ = true;
  buffer.reserve(chunk + chunk / 2);
}

Output::~Output() {
  if (fd_ >= 0) {
    ::close(fd_);
    ::unlink(temporary_.c_str());
  }
}

void Output::write_out() {
  for (std::size_t done = 0; !failed_ && done < buffer.size();) {
    ssize_t n = ::write(fd_, buffer.data() + done, buffer.size() - done);
    if (n < 0) failed_ = true;
    else done += static_cast<std::size_t>(n);
  }
  buffer.clear();
}

bool Output::commit() {
  if (fd_ < 0) return false;
  write_out();
  if (fsync(fd_) != 0) failed_ = true;
  int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0) failed_ = true;
  if (!failed_ && std::rename(temporary_.c_str(), path_.c_str()) == 0) return true;
  failed_ = true;
  ::unlink(temporary_.c_str());
  return false;
}

}  // namespace cellstore
