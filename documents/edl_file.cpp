/*
 * Writes an EDL out as text and saves it: strands by ascending id, then clinks, each as a header,
 * its ranges one to a line and a closing blank line. Neighbouring chunks arrive already merged
 * into ranges, so how finely the text is split does not show.
 */
#include "base/base.h"
#include "documents/documents.h"

namespace documents {
namespace {

void put_range(std::string& out, const Range& r) {
  const Permascroll& p = *r.permascroll;
  out += '(';
  out += p.server_name;
  out += ',';
  out += p.account_name;
  out += ',';
  out += p.name;
  out += ',';
  out += std::to_string(r.start);
  out += ',';
  out += std::to_string(r.length);
  out += ')';
}

}  // namespace

std::string edl_file_text(const Edl& edl) {
  std::string out;
  // Destroyed strands stay in the map and get their header too.
  for (const auto& [id, s] : edl.strands) {
    out += "STRAND " + std::to_string(id) + "\n";
    for (const Range& r : strand_ranges(s)) {
      put_range(out, r);
      out += '\n';
    }
    out += '\n';
  }
  for (const auto& [id, k] : edl.clinks) {
    out += "CLINK " + std::to_string(id) + "\n";
    out += "type " + k.type + "\n";
    for (Side side : {Side::from, Side::to}) {
      // No filter: the ranges are wanted whatever the clink's type.
      for (const Range& r : clink_ranges(k, side, nullptr)) {
        out += side == Side::from ? "from " : "to ";
        put_range(out, r);
        out += '\n';
      }
    }
    out += '\n';
  }
  return out;
}

bool save_edl(const Edl& edl, const std::string& path) {
  return base::replace_file(path, edl_file_text(edl));
}

}  // namespace documents
