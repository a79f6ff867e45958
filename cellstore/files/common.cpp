#include "cellstore/files/common.h"

#include <cstdio>
#include <fcntl.h>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>

namespace cellfiles {

int32_t atoi_id(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  int64_t v = 0;
  constexpr int64_t limit = int64_t{std::numeric_limits<int32_t>::max()} + 1;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) v = std::min(limit, v * 10 + (text[i] - '0'));
  if (negative) return static_cast<int32_t>(-v);
  return static_cast<int32_t>(std::min<int64_t>(v, limit - 1));
}

std::string damage_line(std::string_view file, const Damage& damage) {
  return "Cell file '" + std::string(file) + "' is damaged at byte " + std::to_string(damage.offset) + ": " +
         damage.reason + "; nothing after it was read\n";
}

std::string_view before_nul(std::string_view bytes, std::optional<Damage>& damage) {
  std::size_t nul = bytes.find('\0');
  if (nul == std::string_view::npos) return bytes;
  damage = Damage{nul, "a NUL byte"};
  return bytes.substr(0, nul);
}

cellstore::Slice* SliceByName::operator()(std::string_view wanted) {
  if (!slice || wanted != name) {
    name.assign(wanted);
    slice = cellstore::default_chain_slice(name);
  }
  return slice;
}

std::optional<std::string> read_whole_file(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  struct stat st;
  // Only regular files: a device or a pipe could feed a reader without end.
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return std::nullopt;
  }
  std::string bytes(static_cast<std::size_t>(st.st_size), '\0');
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      ::close(fd);
      return std::nullopt;
    }
    if (n == 0) break;  // shrank while being read
    done += static_cast<std::size_t>(n);
  }
  ::close(fd);
  bytes.resize(done);
  return bytes;
}

}  // namespace cellfiles
