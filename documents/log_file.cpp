/*
 * Turns an EDL's change log into text, one line per action in recorded order with marks left out,
 * and saves it. The word that opens a line comes from the action's kind and direction; ranges come
 * from the action itself, not from the strand or clink as it now stands.
 */
#include "base/base.h"
#include "documents/documents.h"

namespace documents {
namespace {

// " (" S "," A "," P "," start "," length ") ": the range of a strand-content or end line.
void put_range(std::string& out, const Action& a) {
  const Permascroll& p = *a.permascroll;
  out += " (" + p.server_name + "," + p.account_name + "," + p.name + "," +
         std::to_string(a.start) + "," + std::to_string(a.length) + ") ";
}

}  // namespace

std::string edl_log_text(const Edl& edl) {
  std::string out;
  // The whole log is written, undone actions past edl.position included.
  for (const Action& a : edl.actions) {
    const bool f = a.forward();
    switch (a.kind) {
      case ActionKind::strand_existence:
        out += (f ? "STRAND_CREATE " : "STRAND_DESTROY ") + std::to_string(a.id);
        break;
      case ActionKind::strand_content:
        // Three bytes from start 10 put at position 5 of strand 2 give "STRAND_INSERT 2 5
        // (S,A,P,10,3) ".
        out += (f ? "STRAND_INSERT " : "STRAND_REMOVE ") + std::to_string(a.strand->id) + " " +
               std::to_string(a.position);
        put_range(out, a);
        break;
      case ActionKind::clink_existence:
        out += (f ? "CLINK_CREATE " : "CLINK_DESTROY ") + std::to_string(a.id);
        break;
      case ActionKind::clink_type:
        out += (f ? "CLINK_INSERT " : "CLINK_REMOVE ") + std::to_string(a.clink->id) + " (";
        // The type as recorded; the clink's own may have changed since.
        out += type_text(edl, a.type_index);
        out += ")";
        break;
      case ActionKind::clink_to:
        out += (f ? "CLINK_INSERT_TO " : "CLINK_REMOVE_TO ") + std::to_string(a.clink->id);
        put_range(out, a);
        break;
      case ActionKind::clink_from:
        out += (f ? "CLINK_INSERT_FROM " : "CLINK_REMOVE_FROM ") + std::to_string(a.clink->id);
        put_range(out, a);
        break;
      case ActionKind::mark:
        // Continues the outer loop, past the newline below, so a mark leaves no blank line.
        continue;
    }
    out += '\n';
  }
  return out;
}

bool save_edl_log(const Edl& edl, const std::string& path) {
  return base::replace_file(path, edl_log_text(edl));
}

}  // namespace documents
