/*
 * Turns Python tuples into document records and records back into tuples. Incoming tuples are
 * first read into a Handle or a Source, whose elements then drive lookups that descend from the
 * registry: server, account, then permascroll or edl, then strand or clink. Each lookup calls the
 * one above it and passes a null result on. The builders put names and numbers in the order the
 * readers expect, so a returned handle can be read again.
 */
#include "documents/python/handles.h"

#include "scripting/convert.h"

namespace qv {

using namespace documents;

// The registry is built on the first call and shared by every lookup here.
Registry& store() {
  static Registry registry;
  return registry;
}

// Resetting h first leaves a reused Handle with count 0 when the value is refused.
bool read_handle(PyObject* value, Handle& h) {
  h = Handle{};
  if (!value || !PyTuple_CheckExact(value)) return false;
  // Elements past the sixth are ignored, which keeps i within the two arrays of three.
  const Py_ssize_t n = std::min<Py_ssize_t>(PyTuple_GET_SIZE(value), 6);
  for (Py_ssize_t i = 0; i < n; ++i) {
    PyObject* item = PyTuple_GET_ITEM(value, i);
    const bool ok = i < 3 ? convert::to_exact_string(item, h.names[i])
                          : convert::to_int(item, h.numbers[i - 3]);
    // A wrong element ends the reading but isn't a failure: ("s", "a", 7) returns true with count
    // 2, so account_of can still look it up while permascroll_of gives null.
    if (!ok) break;
    ++h.count;
  }
  return true;
}

PyObject* spread(PyObject* args) {
  PyObject* first = convert::Fields(args).at(0);
  return first && (PyTuple_Check(first) || PyList_Check(first)) ? first : args;
}

// The count is a minimum, so a longer handle also finds the server, account or document it lies
// in.
Server* server_of(const Handle& h) { return h.count >= 1 ? store().find_server(h.names[0]) : nullptr; }

Account* account_of(const Handle& h) {
  Server* s = h.count >= 2 ? server_of(h) : nullptr;
  return s ? s->find_account(h.names[1]) : nullptr;
}

Permascroll* permascroll_of(const Handle& h) {
  Account* a = h.count >= 3 ? account_of(h) : nullptr;
  return a ? a->find_permascroll(h.names[2]) : nullptr;
}

// Takes the same three names as permascroll_of; the caller's choice of function decides which kind
// is looked up.
Edl* edl_of(const Handle& h) {
  Account* a = h.count >= 3 ? account_of(h) : nullptr;
  return a ? a->find_edl(h.names[2]) : nullptr;
}

Strand* strand_of(const Handle& h) {
  Edl* e = h.count >= 4 ? edl_of(h) : nullptr;
  return e ? e->live_strand(h.numbers[0]) : nullptr;
}

Clink* clink_of(const Handle& h) {
  Edl* e = h.count >= 4 ? edl_of(h) : nullptr;
  return e ? e->live_clink(h.numbers[0]) : nullptr;
}

// The two numbers are the start and length that chunk_handle writes after the names.
Chunk* chunk_of(const Handle& h) {
  if (h.count < 5) return nullptr;
  return resolve_chunk(store(), h.names[0], h.names[1], h.names[2], h.numbers[0], h.numbers[1]);
}

// The form is set only after the names and any id have been read, so an early return leaves it at
// its default even if some names are already filled in.
Source read_source(PyObject* value) {
  Source s;
  if (!value || !PyTuple_CheckExact(value)) return s;
  const Py_ssize_t n = PyTuple_GET_SIZE(value);
  if (n < 3 || n > 6) return s;
  std::string* names[] = {&s.server, &s.account, &s.name};
  for (Py_ssize_t i = 0; i < 3; ++i) {
    if (!convert::to_exact_string(PyTuple_GET_ITEM(value, i), *names[i])) return s;
  }
  using Form = Source::Form;
  // Only the strand forms carry an id, which moves start and length from elements 3 and 4 to 4 and
  // 5.
  if (n == 4 || n == 6) {
    if (!convert::to_int(PyTuple_GET_ITEM(value, 3), s.id)) return s;
  }
  switch (n) {
    case 3: s.form = Form::permascroll; break;
    case 4: s.form = Form::strand; break;
    case 5:
      s.form = Form::permascroll_range;
      s.start = convert::tuple_int(value, 3);
      s.length = convert::tuple_int(value, 4);
      break;
    default:
      s.form = Form::strand_range;
      s.start = convert::tuple_int(value, 4);
      s.length = convert::tuple_int(value, 5);
      break;
  }
  return s;
}

namespace {

PyObject* name(const std::string& s) { return convert::from_string(s); }
PyObject* number(int64_t v) { return convert::from_int(v); }

}  // namespace

PyObject* server_handle(const Server& s) { return convert::tuple_of({name(s.name)}); }

PyObject* account_handle(const Account& a) {
  return convert::tuple_of({name(a.server->name), name(a.name)});
}

PyObject* permascroll_handle(const Permascroll& p) {
  return convert::tuple_of({name(p.server_name), name(p.account_name), name(p.name)});
}

PyObject* edl_handle(const Edl& e) {
  return convert::tuple_of({name(server_name(e)), name(account_name(e)), name(e.name)});
}

PyObject* strand_handle(const Strand& s) {
  const Edl& e = *s.edl;
  return convert::tuple_of(
      {name(server_name(e)), name(account_name(e)), name(e.name), number(s.id)});
}

PyObject* clink_handle(const Clink& k) {
  const Edl& e = *k.edl;
  return convert::tuple_of(
      {name(server_name(e)), name(account_name(e)), name(e.name), number(k.id)});
}

PyObject* chunk_handle(const Chunk& c) {
  const Permascroll& p = *c.permascroll();
  return convert::tuple_of({name(p.server_name), name(p.account_name), name(p.name),
                            number(c.start), number(c.length())});
}

// The position isn't stored in the entry but looked up through its strand, so the entry must still
// be in one.
PyObject* strand_chunk_handle(const Entry& x) {
  const Edl& e = *strand_of(x).edl;
  return convert::tuple_of({name(server_name(e)), name(account_name(e)), name(e.name),
                            number(strand_of(x).id), number(static_cast<int32_t>(position(x))),
                            number(x.chunk->length())});
}

PyObject* range_tuple(const Range& r) {
  const Permascroll& p = *r.permascroll;
  return convert::tuple_of({name(p.server_name), name(p.account_name), name(p.name),
                            number(r.start), number(r.length)});
}

// The action's name comes first and its kind decides what follows; a permascroll is nested as its
// own handle tuple.
PyObject* description(const Edl& edl, const Action& a) {
  PyObject* n = convert::from_string(action_name(a));
  switch (a.kind) {
    case ActionKind::strand_existence:
    case ActionKind::clink_existence:
      return convert::tuple_of({n, number(a.id)});
    case ActionKind::strand_content:
      return convert::tuple_of({n, number(a.strand->id), number(a.position),
                                permascroll_handle(*a.permascroll), number(a.start),
                                number(a.length)});
    case ActionKind::clink_type:
      return convert::tuple_of({n, name(std::string(type_text(edl, a.type_index)))});
    case ActionKind::clink_to:
    case ActionKind::clink_from:
      return convert::tuple_of({n, number(a.clink->id), permascroll_handle(*a.permascroll),
                                number(a.start), number(a.length)});
    case ActionKind::mark:
      break;
  }
  // A mark has nothing to add, so its name stands alone.
  return convert::tuple_of({n});
}

}  // namespace qv
