#include "documents/apply.h"

namespace documents {
namespace {

// Strands and clinks alike: a destroyed one stays in its map, marked.
template <class Record>
void apply_existence(std::map<int32_t, Record>& records, Edl& edl, int32_t id, bool forward) {
  auto it = records.find(id);
  if (forward) {
    if (it == records.end()) {
      Record& r = records[id];
      r.edl = &edl;
      r.id = id;
    } else {
      it->second.destroyed = false;
    }
  } else if (it != records.end()) {
    it->second.destroyed = true;
  }
}

// Applies the action in its recorded direction, or the other way when `invert`.
void apply(Edl& edl, const Action& a, bool invert) {
  const bool forward = a.forward() != invert;
  switch (a.kind) {
    case ActionKind::strand_existence:
      apply_existence(edl.strands, edl, a.id, forward);
      break;
    case ActionKind::clink_existence:
      apply_existence(edl.clinks, edl, a.id, forward);
      break;
    case ActionKind::strand_content:
      if (forward) apply_strand_insert(*a.strand, a.position, *a.permascroll, a.start, a.length);
      else apply_strand_extract(*a.strand, a.position, *a.permascroll, a.start, a.length);
      break;
    case ActionKind::clink_type:
      if (forward) {
        a.clink->type = type_text(edl, a.type_index);
        a.clink->type_index = a.type_index;
      } else {
        a.clink->type.clear();
      }
      break;
    case ActionKind::clink_to:
    case ActionKind::clink_from: {
      const Side side = a.kind == ActionKind::clink_from ? Side::from : Side::to;
      if (forward) apply_add_ends(*a.clink, side, *a.permascroll, a.start, a.length);
      else apply_remove_ends(*a.clink, side, *a.permascroll, a.start, a.length);
      break;
    }
    case ActionKind::mark:
      break;
  }
}

// Whether `n` joins the last action `l`; if so, `l` becomes the joined action. Undoing l and
// redoing it widened changes the text exactly as applying n would, so n is then applied alone.
inline bool fold(Action& l, const Action& n) {
  if (l.kind != ActionKind::strand_content || n.kind != ActionKind::strand_content ||
      l.strand != n.strand || l.permascroll != n.permascroll || l.forward() != n.forward()) {
    return false;
  }
  const int64_t l_end = int64_t{l.position} + l.length;
  const int64_t l_start_end = int64_t{l.start} + l.length;
  if (l.forward()) {
    if (n.position != l_end || n.start != l_start_end) return false;
    l.length += n.length;
    return true;
  }
  if (int64_t{n.position} + n.length == l.position && int64_t{n.start} + n.length == l.start) {
    l.length += n.length;
    l.start -= n.length;
    l.position -= n.length;
    return true;
  }
  if (n.position == l.position && n.start == l_start_end) {
    l.length += n.length;
    return true;
  }
  return false;
}

// Folds `action` into the last one or appends it, once nothing is pending; apply_new(action)
// applies it, in the direction it is recorded.
template <class Apply>
void enter(Edl& edl, Action&& action, Apply&& apply_new) {
  if (!edl.actions.empty() && fold(edl.actions.back(), action)) {
    apply_new(action);
    return;
  }
  if (Permascroll* p = action.permascroll; p && p != edl.last_held) {
    edl.held.try_emplace(p, p->self.lock());
    edl.last_held = p;
  }
  edl.actions.push_back(std::move(action));
  apply_new(edl.actions.back());
  edl.position = edl.actions.size();
}

}  // namespace

std::string_view type_text(const Edl& edl, int32_t index) {
  if (index < 0 || static_cast<size_t>(index) >= edl.type_pool.size()) return {};
  std::string_view rest(edl.type_pool);
  rest.remove_prefix(static_cast<size_t>(index));
  return rest.substr(0, rest.find('\0'));
}

bool redo_pending(Edl& edl) {
  const size_t n = edl.actions.size();
  if (edl.position == n) return false;
  while (edl.position < n) apply(edl, edl.actions[edl.position++], false);
  return true;
}

void record(Edl& edl, Action action) {
  redo_pending(edl);
  enter(edl, std::move(action), [&](const Action& a) { apply(edl, a, false); });
}

void record_chunk_insert(Edl& edl, Action&& action, Chunk& c) {
  // What is redone may cut c or move the strand's entries: then the action is applied as any.
  if (edl.position != edl.actions.size() || c.start != action.start || c.length() != action.length) {
    record(edl, std::move(action));
    return;
  }
  enter(edl, std::move(action), [&](const Action& a) { apply_chunk_insert(*a.strand, c, a.position); });
}

void record_existence(Edl& edl, ActionKind kind, int32_t id, bool destroy) {
  Action a;
  a.kind = kind;
  a.direction = destroy ? 1 : 0;
  a.id = id;
  record(edl, std::move(a));
}

const Action* undo(Edl& edl) {
  if (edl.position == 0) return nullptr;
  const Action& a = edl.actions[--edl.position];
  apply(edl, a, true);
  return &a;
}

const Action* redo(Edl& edl) {
  if (edl.position == edl.actions.size()) return nullptr;
  const Action& a = edl.actions[edl.position++];
  apply(edl, a, false);
  return &a;
}

void mark(Edl& edl) {
  if (!edl.actions.empty() && edl.actions.back().kind == ActionKind::mark) return;
  record(edl, Action{});
}

const char* action_name(const Action& a) {
  const bool f = a.forward();
  switch (a.kind) {
    case ActionKind::strand_existence: return f ? "strand-create" : "strand-destroy";
    case ActionKind::strand_content: return f ? "strand-insert" : "strand-extract";
    case ActionKind::clink_existence: return f ? "clink-create" : "clink-destroy";
    // Setting a type is named as an unedit and clearing it as an edit; scripts compare
    // against these names.
    case ActionKind::clink_type: return f ? "strand-unedit" : "strand-edit";
    case ActionKind::clink_to: return f ? "clink-insert-to" : "clink-remove-to";
    case ActionKind::clink_from: return f ? "clink-insert-form" : "clink-remove-from";
    case ActionKind::mark: return "mark";
  }
  return "mark";
}

}  // namespace documents

