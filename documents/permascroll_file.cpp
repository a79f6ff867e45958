#include "documents/documents.h"

namespace documents {

std::string permascroll_text(const Permascroll& p) {
  std::string out;
  out.reserve(static_cast<size_t>(p.size()));
  for (const auto& [start, c] : p.chunks) out += c.text();
  return out;
}

bool save_permascroll(const Permascroll& p, const std::string& path) {
  return replace_file(path, permascroll_text(p));
}

}  // namespace documents
