// The slice change log: records, apply in both directions, undo, redo, marks, discarding a log,
// and the slice log file.
#include "base/base.h"
#include "cellstore/internal.h"

namespace cellstore {
namespace {

// Where an edit record's text goes in the value: its position, or the end when that is past it.
std::size_t edit_place(const LogRecord& r) {
  // The cast makes a negative position huge, so it lands at the end like any other past it: in a
  // value of 5 bytes, both 9 and -1 give 5.
  return std::min<std::size_t>(static_cast<uint32_t>(r.second.edit.position), r.first.cell->value.size());
}

void insert_text(const LogRecord& r, std::string_view text) {
  std::string& value = r.first.cell->value;
  std::size_t at = edit_place(r);
  if (at == value.size()) value.append(text);
  else value.insert(at, text);
}

void apply_edit(const Slice* slice, const LogRecord& r, bool reverse) {
  if (reverse) r.first.cell->value.erase(edit_place(r), r.second.edit.length);
  else insert_text(r, slice->log_text.view(r.text_offset, r.second.edit.length));
}

inline void apply(Slice* slice, const LogRecord& r, bool flip) {
  // The two flags cancel out: undoing (flip) a destroy record (direction 1) gives reverse false,
  // so the cell's destroyed flag goes back to 0.
  bool reverse = (r.direction != 0) != flip;
  switch (r.kind) {
    case RecordKind::create:
      r.first.cell->destroyed = reverse ? 1 : 0;
      break;
    case RecordKind::edit:
      apply_edit(slice, r, reverse);
      break;
    case RecordKind::link:
      if (reverse) apply_unlink(r.second.node);
      else apply_link(r.first.node, r.second.node);
      break;
    case RecordKind::insert:
      if (reverse) apply_extract(r.first.node);
      else apply_insert(r.first.node, r.second.node);
      break;
    default:
      break;
  }
}

bool names_cell(const LogRecord& r) { return r.kind == RecordKind::create || r.kind == RecordKind::edit; }
bool names_nodes(const LogRecord& r) { return r.kind == RecordKind::link || r.kind == RecordKind::insert; }

void release_node(RankNode* n) {
  // A node still named by a log record, or still tied to a parent or child, must outlive this
  // call.
  if (n && n->log_refs == 0 && !n->parent && !n->first_child) free_position(n);
}

void append_line(std::string& out, const char* word, std::string_view rest) {
  out += word;
  out += rest;
  out += '\n';
}

std::string parent_text(const RankNode* parent, const RankNode* child) {
  const Cell* p = parent->cell;
  // A bare id is enough within the child's own slice; a parent elsewhere is spelled out as
  // (server,account,slice,id).
  if (p->slice == child->cell->slice) return std::to_string(p->id);
  const Slice* s = p->slice;
  return "(" + s->account->server->name + "," + s->account->name + "," + s->name + "," + std::to_string(p->id) + ")";
}

}  // namespace

bool redo_undone(Slice* slice) {
  bool redid = false;
  while (slice->log_position < slice->log.size()) {
    // Applied directly, without count_applied, so the log listener hears of a record when it is
    // logged and not again when it is redone.
    apply(slice, slice->log[slice->log_position], false);
    ++slice->log_position;
    redid = true;
  }
  return redid;
}

namespace {

[[gnu::always_inline]] inline void take_references(const LogRecord& r) {
  // Counted once per record, however often it is undone and redone; clear_slice gives the counts
  // back. Link and insert records need both nodes set, as both are dereferenced here.
  if (names_cell(r)) ++r.first.cell->refs;
  if (names_nodes(r)) {
    ++r.first.node->log_refs;
    ++r.second.node->log_refs;
  }
}

[[gnu::always_inline]] inline void count_applied(Slice* slice, const LogRecord& r) {
  ++slice->log_position;
  // The listener runs last, so it sees the change made and the position already past the record.
  if (the_space->log_listener) the_space->log_listener(slice, r);
}

}  // namespace

void commit_record(Slice* slice, LogRecord& r) {
  take_references(r);
  apply(slice, r, false);
  count_applied(slice, r);
}

void commit_edit(Slice* slice, LogRecord& r, std::string_view text) {
  take_references(r);
  // Takes the text straight from the caller instead of reading it back from the log text. It
  // always inserts, so the record must be an edit of direction 0.
  insert_text(r, text);
  count_applied(slice, r);
}

void log(Slice* slice, const LogRecord& record) {
  // Every caller logs in a checked slice or in a cell's own slice, which every cell has.
  if (NEVER(!slice)) return;
  LogRecord& r = open_record(slice);
  r = record;
  commit_record(slice, r);
}

const LogRecord* undo(Slice* slice) {
  if (!slice || slice->log_position == 0) return nullptr;
  // The position counts applied records, so with 3 applied the one to undo is at index 2. The
  // record stays in the log for redo.
  --slice->log_position;
  const LogRecord& r = slice->log[slice->log_position];
  apply(slice, r, true);
  return &r;
}

const LogRecord* redo(Slice* slice) {
  if (!slice || slice->log_position == slice->log.size()) return nullptr;
  const LogRecord& r = slice->log[slice->log_position];
  apply(slice, r, false);
  ++slice->log_position;
  return &r;
}

// Without a "/" rfind gives npos, and adding 1 wraps to 0, which keeps the whole name; "a/b.db"
// gives "b.db".
std::string file_stem(const Slice& slice) { return slice.name.substr(slice.name.rfind('/') + 1); }

void mark(Slice* slice) {
  if (!slice || (!slice->log.empty() && slice->log.back().kind == RecordKind::mark)) return;
  // A default record is already a mark, and names no cell or node to count.
  log(slice, LogRecord{});
}

void clear_slice(Slice* slice) {
  if (!slice) return;
  std::vector<int32_t> ids;
  slice->cells.visit([&](int32_t id, Cell*&) { ids.push_back(id); });
  // Destroying logs records of its own, so it has to come before the log is discarded: the loop
  // below then gives back their references too.
  for (int32_t id : ids) destroy_cell(slice, id);
  slice->last_id = 0;
  for (std::size_t i = slice->log.size(); i-- > 0;) {
    const LogRecord& r = slice->log[i];
    if (names_cell(r)) CellRef::release(r.first.cell);
    if (names_nodes(r)) {
      // Both counts drop before either node is considered for release, so a node is freed at the
      // last record that names it.
      --r.first.node->log_refs;
      --r.second.node->log_refs;
      release_node(r.first.node);
      // When both names are the same node, the first call may have freed it already.
      if (r.second.node != r.first.node) release_node(r.second.node);
    }
  }
  // Ends the life of every record, including those whose pointers undo and redo handed out.
  slice->log.clear();
  slice->log_position = 0;
}

std::string_view record_text(const Slice* slice, const LogRecord& r) {
  if (r.kind != RecordKind::edit || !slice) return {};
  return slice->log_text.view(r.text_offset, r.second.edit.length);
}

bool write_slice_log(const Slice* slice, const std::string* path) {
  if (!slice) return false;
  std::string out;
  // Covers the whole log, so records currently undone are written as well.
  for (const LogRecord& r : slice->log) {
    bool reverse = r.direction != 0;
    switch (r.kind) {
      case RecordKind::create:
        append_line(out, reverse ? "DESTROY " : "CREATE ", std::to_string(r.first.cell->id));
        break;
      case RecordKind::edit:
        append_line(out, reverse ? "UNEDIT " : "EDIT ",
                    std::to_string(r.second.edit.position) + " (" + std::string(record_text(slice, r)) + ")");
        break;
      case RecordKind::link:
        // Dimension, parent, child: linking cell 7 under cell 3 along "d.1" gives "LINK d.1,3,7".
        // The dimension is read from the child node's present rank.
        append_line(out, reverse ? "UNLINK " : "LINK ",
                    value_of(r.second.node->rank->dimension) + "," + parent_text(r.first.node, r.second.node) + "," +
                        std::to_string(r.second.node->cell->id));
        break;
      case RecordKind::insert:
        append_line(out, reverse ? "EXTRACT " : "INSERT ",
                    value_of(r.first.node->rank->dimension) + "," + std::to_string(r.first.node->cell->id) + "," +
                        std::to_string(r.second.node->cell->id));
        break;
      case RecordKind::mark:
        out += '\n';
        break;
    }
  }
  return base::replace_file(path ? *path : file_stem(*slice) + ".slicelog", out);
}

}  // namespace cellstore
