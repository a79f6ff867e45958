/*
 * Holds the id parsing, damage reporting, slice lookup and file loading that the readers build on.
 * FileBytes::open supplies the bytes, and before_nul cuts a text file at its first NUL. For
 * key/value files, SliceByName and atoi_id then turn the parts of a key into a slice and a cell
 * id.
 */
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
  // Clamping at 2^31 after each digit keeps the product within int64. "9999999999" gives
  // 2147483647 and "-9999999999" gives -2147483648.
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
  // The null test matters on the first call: `name` starts empty, so a wanted "" would otherwise
  // match it and return null.
  if (!slice || wanted != name) {
    name.assign(wanted);
    slice = cellstore::default_chain_slice(name);
  }
  return slice;
}

std::optional<FileBytes> FileBytes::open(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  struct stat st;
  FileBytes file;
  // Asked of the open descriptor, so the type and size belong to the very file read below.
  bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  if (ok) {
    std::size_t size = static_cast<std::size_t>(st.st_size);
    file.data_.reset(new char[size ? size : 1]);
    // A file that shrinks while it is read gives what it still holds.
    while (ok && file.size_ < size) {
      ssize_t n = ::read(fd, file.data_.get() + file.size_, size - file.size_);
      if (n < 0) ok = false;
      else if (n == 0) break;
      else file.size_ += static_cast<std::size_t>(n);
    }
  }
  ::close(fd);
  if (!ok) return std::nullopt;
  return file;
}

}  // namespace cellfiles
