/*
 * Joins a permascroll's chunk texts into one string, which saving hands whole to replace_file.
 */
#include "base/base.h"
#include "documents/documents.h"

namespace documents {

std::string permascroll_text(const Permascroll& p) {
  std::string out;
  out.reserve(static_cast<size_t>(p.size()));
  // Chunks come in position order, so appending them rebuilds the text by offset.
  p.chunks.for_each([&](const Chunk& c) { out += c.text(); });
  return out;
}

bool save_permascroll(const Permascroll& p, const std::string& path) {
  return base::replace_file(path, permascroll_text(p));
}

}  // namespace documents
