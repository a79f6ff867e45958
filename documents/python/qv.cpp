// The qv module: one small function per script function. Each converts its arguments, calls
// the store and builds the result; none raises for a bad argument.
#include "documents/python/qv.h"

#include "documents/python/handles.h"
#include "scripting/convert.h"

namespace qv {
namespace {

using namespace documents;
using convert::Fields;

// Keeps the order of items. T may be a value or a pointer: ranges passes range_tuple directly,
// while chunks passes a lambda that dereferences.
template <class T, class F>
PyObject* tuple_map(const std::vector<T>& items, F&& f) {
  std::vector<PyObject*> out;
  out.reserve(items.size());
  for (const T& item : items) out.push_back(f(item));
  return convert::tuple_of(out);
}

// The list functions give this for unusable arguments, so a script can loop over the result
// without testing it first.
PyObject* empty_tuple() { return convert::tuple_of({}); }

// The handle given by the spread rule, read; false when it is not a plain tuple.
bool spread_handle(PyObject* args, Handle& h) { return read_handle(spread(args), h); }

// A name argument: a string, or the empty name for anything else.
std::string name_arg(PyObject* value) {
  // Clearing on failure makes the result empty whatever the conversion left behind.
  std::string out;
  if (!convert::to_exact_string(value, out)) out.clear();
  return out;
}

// An id argument for strand and clink lookups: an exact int other than -1.
bool id_arg(PyObject* value, int32_t& id) { return convert::to_exact_int(value, id) && id != -1; }

// A parent handle as the first argument (a tuple whose first `count` elements read) followed
// by a name.
bool parent_and_name(PyObject* args, int count, Handle& parent, std::string& child) {
  // Tests how many leading elements were read, not the tuple's size, so a longer handle also
  // serves as a parent: with count 1, an account handle stands for its server. A second argument
  // that is no string gives an empty child name, not a failure.
  if (!read_handle(Fields(args).at(0), parent) || parent.count < count) return false;
  child = name_arg(Fields(args).at(1));
  return true;
}

// ---- lists

template <class F>
void each_account(const Handle& h, F&& f) {
  // Count 0 visits every account, 1 those of the named server, 2 the named account within it. The
  // maps are being walked while f runs, so f must not add or remove servers or accounts.
  for (auto& [sn, server] : store().servers) {
    if (h.count >= 1 && sn != h.names[0]) continue;
    for (auto& [an, account] : server->accounts) {
      if (h.count >= 2 && an != h.names[1]) continue;
      f(*account);
    }
  }
}

// The handle of a list function; its size chooses the scope, `deepest` elements at most.
bool list_scope(PyObject* args, int deepest, Handle& h) {
  // Called without arguments, spread gives the empty args tuple; size and count are then both 0
  // and the scope is everything.
  PyObject* handle = spread(args);
  if (!read_handle(handle, h)) return false;
  // The size macro does no type check, so it must come after read_handle has confirmed a tuple.
  const Py_ssize_t size = PyTuple_GET_SIZE(handle);
  // Comparing count with size rejects a handle with a bad element, which would otherwise widen the
  // scope: ("s", 5) reads as count 1 and would list all of server s.
  return size <= deepest && h.count == size;
}

// Takes no scope; arguments are accepted and ignored.
PyObject* servers(PyObject*, PyObject*) {
  std::vector<PyObject*> out;
  for (auto& [n, s] : store().servers) out.push_back(server_handle(*s));
  return convert::tuple_of(out);
}

// The narrowest scope is one server, so an account handle of two elements gives the empty tuple.
PyObject* accounts(PyObject*, PyObject* args) {
  Handle h;
  if (!list_scope(args, 1, h)) return empty_tuple();
  std::vector<PyObject*> out;
  each_account(h, [&](Account& a) { out.push_back(account_handle(a)); });
  return convert::tuple_of(out);
}

// The scope goes down to one account. A permascroll handle has three elements and gives the empty
// tuple, not the permascroll itself.
PyObject* permascrolls(PyObject*, PyObject* args) {
  Handle h;
  if (!list_scope(args, 2, h)) return empty_tuple();
  std::vector<PyObject*> out;
  each_account(h, [&](Account& a) {
    for (auto& [n, p] : a.permascrolls) out.push_back(permascroll_handle(*p));
  });
  return convert::tuple_of(out);
}

// Accepts the same scopes as permascrolls.
PyObject* edls(PyObject*, PyObject* args) {
  Handle h;
  if (!list_scope(args, 2, h)) return empty_tuple();
  std::vector<PyObject*> out;
  each_account(h, [&](Account& a) {
    for (auto& [n, e] : a.edls) out.push_back(edl_handle(*e));
  });
  return convert::tuple_of(out);
}

// Adds the third name to the filtering of each_account, so a handle of fewer than three elements
// reaches all EDLs of the accounts visited.
template <class F>
void each_edl(const Handle& h, F&& f) {
  each_account(h, [&](Account& a) {
    for (auto& [n, e] : a.edls) {
      if (h.count < 3 || n == h.names[2]) f(*e);
    }
  });
}

PyObject* strands(PyObject*, PyObject* args) {
  Handle h;
  if (!list_scope(args, 3, h)) return empty_tuple();
  std::vector<PyObject*> out;
  each_edl(h, [&](Edl& e) {
    for (auto& [id, s] : e.strands) {
      // Destroyed strands can still be in the map with their flag set, so walking it directly
      // needs this test, which live_strand makes unnecessary elsewhere.
      if (!s.destroyed) out.push_back(strand_handle(s));
    }
  });
  return convert::tuple_of(out);
}

PyObject* clinks(PyObject*, PyObject* args) {
  Handle h;
  if (!list_scope(args, 3, h)) return empty_tuple();
  std::vector<PyObject*> out;
  each_edl(h, [&](Edl& e) {
    for (auto& [id, k] : e.clinks) {
      // As for strands, the flag must be tested because the map is walked directly.
      if (!k.destroyed) out.push_back(clink_handle(k));
    }
  });
  return convert::tuple_of(out);
}

// ---- getting one object

PyObject* server(PyObject*, PyObject* args) {
  Handle h;
  Server* s = spread_handle(args, h) ? server_of(h) : nullptr;
  PyObject* first = Fields(args).at(0);
  // A failed lookup gets this second try only if there is a first argument and it is not a plain
  // string. So a tuple naming an unknown server gets here, while an unknown name given as a string
  // ends in None.
  if (!s && first && !PyUnicode_CheckExact(first)) s = store().find_server("");
  return s ? server_handle(*s) : convert::none();
}

// Accepts ("s", "a") whole or spread, or a server handle and a name. For account(("s",), "a"),
// spread gives ("s",) with count 1, so the first form is skipped and the second looks up a in s.
Account* find_account(PyObject* args) {
  Handle h;
  std::string child;
  if (spread_handle(args, h) && h.count >= 2) {
    // A miss does not end the search: account(("s", "a"), "b") tries a first and then b, both in
    // server s.
    if (Account* a = account_of(h)) return a;
  }
  if (!parent_and_name(args, 1, h, child)) return nullptr;
  Server* s = server_of(h);
  return s ? s->find_account(child) : nullptr;
}

PyObject* account(PyObject*, PyObject* args) {
  Account* a = find_account(args);
  return a ? account_handle(*a) : convert::none();
}

// The same two forms one level down: three names, or an account handle and a name. permascroll_of
// tests the count itself, so none is tested here.
PyObject* permascroll(PyObject*, PyObject* args) {
  Handle h;
  if (spread_handle(args, h)) {
    if (Permascroll* p = permascroll_of(h)) return permascroll_handle(*p);
  }
  std::string child;
  // Refills h from the first argument alone, replacing what the first form read.
  if (!parent_and_name(args, 2, h, child)) return convert::none();
  Account* a = account_of(h);
  Permascroll* p = a ? a->find_permascroll(child) : nullptr;
  return p ? permascroll_handle(*p) : convert::none();
}

// Looks up only; if neither form finds an EDL the result is None and nothing is created.
PyObject* edl(PyObject*, PyObject* args) {
  Handle h;
  if (spread_handle(args, h)) {
    if (Edl* e = edl_of(h)) return edl_handle(*e);
  }
  std::string child;
  if (!parent_and_name(args, 2, h, child)) return convert::none();
  Account* a = account_of(h);
  Edl* e = a ? a->find_edl(child) : nullptr;
  return e ? edl_handle(*e) : convert::none();
}

// A full strand or clink handle, or an EDL handle and an id other than -1.
template <class Find>
auto* member(PyObject* args, Find&& find) {
  // Tries two forms in order; the id in a full handle is used as it stands, while a separate id
  // argument must also pass id_arg.
  Handle h;
  // The pointer type is taken from what find returns, so one body serves strands and clinks. The
  // call inside decltype is not executed.
  decltype(find(std::declval<Edl&>(), 0)) found = nullptr;
  if (spread_handle(args, h) && h.count >= 4) {
    if (Edl* e = edl_of(h)) found = find(*e, h.numbers[0]);
  }
  int32_t id = 0;
  // For strand(("s", "a", "e"), 7) the first form fails, as spread gives only three elements; this
  // one reads the EDL from the first argument and 7 from the second.
  if (!found && read_handle(Fields(args).at(0), h) && h.count >= 3 && id_arg(Fields(args).at(1), id)) {
    if (Edl* e = edl_of(h)) found = find(*e, id);
  }
  return found;
}

// Searching through live_strand makes a destroyed strand give None, as an unknown id does.
PyObject* strand(PyObject*, PyObject* args) {
  Strand* s = member(args, [](Edl& e, int32_t id) { return e.live_strand(id); });
  return s ? strand_handle(*s) : convert::none();
}

PyObject* clink(PyObject*, PyObject* args) {
  Clink* k = member(args, [](Edl& e, int32_t id) { return e.live_clink(id); });
  return k ? clink_handle(*k) : convert::none();
}

PyObject* chunk(PyObject*, PyObject* args) {
  // Decides by the number of arguments instead of by spread: a single argument is the handle,
  // several are its elements.
  PyObject* handle = Fields(args).size() == 1 ? Fields(args).at(0) : args;
  Handle h;
  if (!read_handle(handle, h)) return convert::none();
  const Py_ssize_t size = PyTuple_GET_SIZE(handle);
  const Chunk* c = nullptr;
  // The exact size is tested because chunk_of would also accept the first five of six elements and
  // take a strand id for a start.
  if (size == 5) {
    c = chunk_of(h);
  } else if (size == 6 && h.count == 6) {
    // Six elements are the names, a strand id, a position in the strand and a length. The result
    // is the chunk's own five-element handle in its permascroll, not the strand form that was
    // passed in.
    Strand* s = strand_of(h);
    const Entry* e = s ? resolve_strand_chunk(*s, h.numbers[1], h.numbers[2]) : nullptr;
    c = e ? e->chunk : nullptr;
  }
  return c ? chunk_handle(*c) : convert::none();
}

// ---- creating

PyObject* createserver(PyObject*, PyObject* args) {
  // Only a call without arguments is refused. createserver(5) reads no name and so uses the server
  // with the empty name.
  if (Fields(args).size() == 0) return convert::none();
  Handle h;
  const bool named = spread_handle(args, h) && h.count >= 1;
  return server_handle(store().get_server(named ? h.names[0] : std::string()));
}

// The server and account names of a full account handle, or a server handle and a name.
bool account_names(PyObject* args, std::string& server, std::string& account) {
  // Gives names instead of objects, since neither the server nor the account has to exist yet.
  Handle h;
  // A full handle settles it, and a further argument is ignored: (("s", "a"), "b") means account
  // a. find_account, by contrast, goes on to b when a is missing.
  if (spread_handle(args, h) && h.count >= 2) {
    server = h.names[0];
    account = h.names[1];
    return true;
  }
  if (!parent_and_name(args, 1, h, account)) return false;
  server = h.names[0];
  return true;
}

PyObject* createaccount(PyObject*, PyObject* args) {
  std::string s, a;
  if (!account_names(args, s, a)) return convert::none();
  // get_server and get_account return references, so there is no miss to test for, unlike with the
  // find functions.
  return account_handle(store().get_server(s).get_account(a));
}

// The account (created) and the name of a full permascroll or EDL handle, or of an account
// handle and a name.
Account* creating_in_account(PyObject* args, std::string& child) {
  Handle h;
  if (spread_handle(args, h) && h.count >= 3) {
    child = h.names[2];
  } else if (!parent_and_name(args, 2, h, child)) {
    return nullptr;
  }
  // Either branch leaves the server and account names in h, because parent_and_name refills it
  // from the parent handle. Nothing is created until one form has been read, so bad arguments
  // leave the store unchanged.
  return &store().get_server(h.names[0]).get_account(h.names[1]);
}

PyObject* createpermascroll(PyObject*, PyObject* args) {
  std::string child;
  Account* a = creating_in_account(args, child);
  return a ? permascroll_handle(a->get_permascroll(child)) : convert::none();
}

PyObject* createedl(PyObject*, PyObject* args) {
  std::string child;
  Account* a = creating_in_account(args, child);
  return a ? edl_handle(a->get_edl(child)) : convert::none();
}

// Callers must have checked for a count of at least 3; otherwise unread, empty names would be used
// to create objects.
Edl& created_edl(const Handle& h) {
  return store().get_server(h.names[0]).get_account(h.names[1]).get_edl(h.names[2]);
}

PyObject* createstrand(PyObject*, PyObject* args) {
  Handle h;
  if (spread_handle(args, h) && h.count >= 4) {
    return strand_handle(get_or_create_strand(created_edl(h), h.numbers[0]));
  }
  // Checked before created_edl runs, so a short handle does not leave a new server, account or EDL
  // behind.
  if (!read_handle(Fields(args).at(0), h) || h.count < 3) return convert::none();
  int32_t id = -1;
  // -1 is what id_arg refuses as an id, so it is passed on when the script gave no usable one. It
  // is set again because a failed conversion may have changed id.
  if (!convert::to_exact_int(Fields(args).at(1), id)) id = -1;
  return strand_handle(get_or_create_strand(created_edl(h), id));
}

PyObject* createclink(PyObject*, PyObject* args) {
  Handle h;
  // A full handle takes this path at once, and no type argument is read.
  if (spread_handle(args, h) && h.count >= 4) {
    return clink_handle(get_or_create_clink(created_edl(h), h.numbers[0]));
  }
  if (!read_handle(Fields(args).at(0), h) || h.count < 3) return convert::none();
  int32_t id = -1;
  PyObject* type_arg = Fields(args).at(1);
  // The second argument may be the id or the type. (edl, 4, "quote") gives id 4 and takes the type
  // from the third argument; (edl, "quote") gives id -1 and takes the type from the second.
  if (id_arg(type_arg, id)) type_arg = Fields(args).at(2);
  else id = -1;
  std::string type;
  // Done before the EDL is fetched, because str() may run a script that destroys it. h holds
  // copies of the names, so it stays usable.
  if (type_arg && !convert::to_text(type_arg, type)) type.clear();
  Clink& k = get_or_create_clink(created_edl(h), id);
  // An empty type is not written, so a clink that already exists under this id keeps its type.
  if (!type.empty()) set_type(k, type);
  return clink_handle(k);
}

// ---- destroying

PyObject* destroyserver(PyObject*, PyObject* args) {
  Handle h;
  // The count test keeps a call without a readable name from destroying the server with the empty
  // name.
  return convert::from_bool(spread_handle(args, h) && h.count >= 1 &&
                            store().destroy_server(h.names[0]));
}

// Only a full handle works, whole or spread. A parent and a name are not tried, so
// destroyaccount(("s",), "a") gives False.
PyObject* destroyaccount(PyObject*, PyObject* args) {
  Handle h;
  Server* s = spread_handle(args, h) && h.count >= 2 ? server_of(h) : nullptr;
  return convert::from_bool(s && s->destroy_account(h.names[1]));
}

PyObject* destroypermascroll(PyObject*, PyObject* args) {
  Handle h;
  Account* a = spread_handle(args, h) && h.count >= 3 ? account_of(h) : nullptr;
  return convert::from_bool(a && a->destroy_permascroll(h.names[2]));
}

// The count is a lower limit, so a strand handle passed here names its EDL, and the whole EDL is
// destroyed.
PyObject* destroyedl(PyObject*, PyObject* args) {
  Handle h;
  Account* a = spread_handle(args, h) && h.count >= 3 ? account_of(h) : nullptr;
  return convert::from_bool(a && a->destroy_edl(h.names[2]));
}

PyObject* destroystrand(PyObject*, PyObject* args) {
  Handle h;
  // Passes the id on without looking for a live strand first, so destroy_strand decides the answer
  // for an id that is unknown or already destroyed.
  Edl* e = spread_handle(args, h) && h.count >= 4 ? edl_of(h) : nullptr;
  return convert::from_bool(e && destroy_strand(*e, h.numbers[0]));
}

// Strand and clink handles have the same shape; a strand's handle given here is read as the id of
// a clink in the same EDL.
PyObject* destroyclink(PyObject*, PyObject* args) {
  Handle h;
  Edl* e = spread_handle(args, h) && h.count >= 4 ? edl_of(h) : nullptr;
  return convert::from_bool(e && destroy_clink(*e, h.numbers[0]));
}

// ---- text and strands

Strand* strand_arg(PyObject* args) {
  Handle h;
  return read_handle(Fields(args).at(0), h) ? strand_of(h) : nullptr;
}

// Reads the first argument only, without spread, because the arguments after it are operands. The
// pointer is good only while the clink's EDL exists, so any conversion that may run a script must
// come before this call.
Clink* clink_arg(PyObject* args) {
  Handle h;
  return read_handle(Fields(args).at(0), h) ? clink_of(h) : nullptr;
}

PyObject* ranges(PyObject*, PyObject* args) {
  Strand* s = strand_arg(args);
  if (!s) return empty_tuple();
  // A missing or unusable position falls back to these values instead of failing the call; they
  // are assigned again below in case a failed conversion changed them.
  int32_t first = 0, second = -1;
  if (!convert::to_int(Fields(args).at(1), first)) first = 0;
  if (!convert::to_int(Fields(args).at(2), second)) second = -1;
  return tuple_map(strand_ranges(*s, first, second), range_tuple);
}

PyObject* chunks(PyObject*, PyObject* args) {
  std::vector<Chunk*> found;
  // When collect reports failure, whatever it had already gathered is dropped.
  if (!collect(store(), read_source(Fields(args).at(0)), found)) return empty_tuple();
  return tuple_map(found, [](const Chunk* c) { return chunk_handle(*c); });
}

PyObject* value(PyObject*, PyObject* args) {
  std::vector<Chunk*> found;
  // The result is not tested: the text is that of whatever was gathered, where chunks would give
  // the empty tuple.
  collect(store(), read_source(Fields(args).at(0)), found);
  return convert::from_string(text(found));
}

PyObject* strandchunks(PyObject*, PyObject* args) {
  Handle h;
  if (!read_handle(Fields(args).at(0), h)) return empty_tuple();
  std::vector<PyObject*> out;
  // A chunk handle lists the places where the chunk is used; a strand handle lists the strand's
  // own entries. Four elements are too few for chunk_of, so a strand handle goes on to the second
  // branch, as does a longer handle that matches no chunk.
  if (const Chunk* c = chunk_of(h)) {
    // Follows the links held in the entries themselves. They may lie in different strands, and
    // strand_chunk_handle finds the strand of each.
    for (const Entry* e = c->uses; e; e = e->next_use) out.push_back(strand_chunk_handle(*e));
  } else if (Strand* s = strand_of(h)) {
    s->content.for_each([&](const Entry& e) { out.push_back(strand_chunk_handle(e)); });
  }
  return convert::tuple_of(out);
}

PyObject* insert(PyObject*, PyObject* args) {
  Strand* s = strand_arg(args);
  int32_t p = 0;
  if (!s || !convert::to_int(Fields(args).at(1), p)) return convert::none();
  std::vector<Source> sources;
  for (Py_ssize_t i = 2; i < Fields(args).size(); ++i) {
    // An unreadable source is still added, in its starting form, so the list has one element for
    // each argument from the third on.
    sources.push_back(read_source(Fields(args).at(i)));
  }
  // The qualifier is needed: a plain insert would name this function. All sources are read before
  // the strand changes.
  documents::insert(store(), *s, p, sources);
  return convert::none();
}

PyObject* remove(PyObject*, PyObject* args) {
  Strand* s = strand_arg(args);
  int32_t begin = 0, end = 0;
  // Both positions are required, with no defaults as in ranges. If either is unusable nothing is
  // removed, and the script gets None in both cases.
  if (s && convert::to_int(Fields(args).at(1), begin) && convert::to_int(Fields(args).at(2), end)) {
    documents::remove(*s, begin, end);
  }
  return convert::none();
}

PyObject* append(PyObject*, PyObject* args) {
  // The text first: its str() may run a script that destroys the permascroll.
  std::string text;
  if (!convert::to_text(Fields(args).at(1), text)) return convert::none();
  Handle h;
  Permascroll* p = read_handle(Fields(args).at(0), h) ? permascroll_of(h) : nullptr;
  if (!p) return convert::none();
  // May give no chunk, which becomes None like a bad argument.
  const Chunk* c = documents::append(*p, text);
  return c ? chunk_handle(*c) : convert::none();
}

// ---- clinks

PyObject* clinks_of_chunk(PyObject* args, Side side) {
  Handle h;
  const Chunk* c = read_handle(Fields(args).at(0), h) ? chunk_of(h) : nullptr;
  if (!c) return empty_tuple();
  std::string type;
  // Without a string as second argument a null filter is passed, which differs from a filter that
  // is an empty string. The string lives until the call ends, so passing its address is fine.
  const bool filtered = convert::to_exact_string(Fields(args).at(1), type);
  return tuple_map(clinks_of(*c, side, filtered ? &type : nullptr),
                   [](const Clink* k) { return clink_handle(*k); });
}

PyObject* fromclinks(PyObject*, PyObject* args) { return clinks_of_chunk(args, Side::from); }
PyObject* toclinks(PyObject*, PyObject* args) { return clinks_of_chunk(args, Side::to); }

// A missing clink and a clink with an empty type give the same result, so a script cannot tell
// them apart by this call.
PyObject* type(PyObject*, PyObject* args) {
  const Clink* k = clink_arg(args);
  return convert::from_string(k ? k->type : std::string());
}

PyObject* settype(PyObject*, PyObject* args) {
  // The text first: its str() may run a script that destroys the clink's EDL.
  std::string text;
  if (!convert::to_text(Fields(args).at(1), text)) return convert::none();
  // Empty text is passed on as well, whereas createclink leaves the type alone in that case.
  if (Clink* k = clink_arg(args)) set_type(*k, text);
  return convert::none();
}

// The handles are built before returning, so no Chunk pointer is kept after the call.
PyObject* chunks_of_clink(PyObject* args, Side side) {
  const Clink* k = clink_arg(args);
  if (!k) return empty_tuple();
  return tuple_map(ends(*k, side), [](const Chunk* c) { return chunk_handle(*c); });
}

PyObject* fromchunks(PyObject*, PyObject* args) { return chunks_of_clink(args, Side::from); }
PyObject* tochunks(PyObject*, PyObject* args) { return chunks_of_clink(args, Side::to); }

PyObject* ranges_of_clink(PyObject* args, Side side) {
  const Clink* k = clink_arg(args);
  if (!k) return empty_tuple();
  std::string filter;
  // Here the filter is passed as a string in every case, empty when the argument is not one,
  // rather than as null as in clinks_of_chunk.
  if (!convert::to_exact_string(Fields(args).at(1), filter)) filter.clear();
  return tuple_map(clink_ranges(*k, side, &filter), range_tuple);
}

PyObject* fromranges(PyObject*, PyObject* args) { return ranges_of_clink(args, Side::from); }
PyObject* toranges(PyObject*, PyObject* args) { return ranges_of_clink(args, Side::to); }

// Shared by the four functions below, which choose the side and the direction. An unreadable
// second argument is not caught here: the Source is passed on in its starting form.
PyObject* change_ends(PyObject* args, Side side, bool adding) {
  if (Clink* k = clink_arg(args)) {
    const Source source = read_source(Fields(args).at(1));
    if (adding) add_ends(store(), *k, side, source);
    else remove_ends(store(), *k, side, source);
  }
  return convert::none();
}

PyObject* addfrom(PyObject*, PyObject* args) { return change_ends(args, Side::from, true); }
PyObject* addto(PyObject*, PyObject* args) { return change_ends(args, Side::to, true); }
PyObject* removefrom(PyObject*, PyObject* args) { return change_ends(args, Side::from, false); }
PyObject* removeto(PyObject*, PyObject* args) { return change_ends(args, Side::to, false); }

// ---- change log

Edl* edl_arg(PyObject* args) {
  // Three names are enough, and longer handles pass too, so undo, redo and mark given a strand
  // handle work on the EDL that holds it.
  Handle h;
  return read_handle(Fields(args).at(0), h) ? edl_of(h) : nullptr;
}

PyObject* undo(PyObject*, PyObject* args) {
  Edl* e = edl_arg(args);
  // The action is described after it has been undone, so the strand, clink or permascroll it
  // points to must still exist then. Null means there is nothing to report and gives None.
  const Action* a = e ? documents::undo(*e) : nullptr;
  return a ? description(*e, *a) : convert::none();
}

// Works as undo does, and description needs the same EDL to look up type names.
PyObject* redo(PyObject*, PyObject* args) {
  Edl* e = edl_arg(args);
  const Action* a = e ? documents::redo(*e) : nullptr;
  return a ? description(*e, *a) : convert::none();
}

// Gives None whether or not an EDL was found.
PyObject* mark(PyObject*, PyObject* args) {
  if (Edl* e = edl_arg(args)) documents::mark(*e);
  return convert::none();
}

// ---- saving

std::string file_arg(PyObject* args, const std::string& fallback) {
  // The caller derives the fallback from the object's name; it is used when the second argument is
  // missing or not a string.
  std::string name;
  return convert::to_exact_string(Fields(args).at(1), name) ? name : fallback;
}

PyObject* saveedl(PyObject*, PyObject* args) {
  if (const Edl* e = edl_arg(args)) save_edl(*e, file_arg(args, e->name));
  return convert::none();
}

PyObject* savepermascroll(PyObject*, PyObject* args) {
  Handle h;
  if (const Permascroll* p = read_handle(Fields(args).at(0), h) ? permascroll_of(h) : nullptr) {
    save_permascroll(*p, file_arg(args, p->name));
  }
  return convert::none();
}

PyObject* saveedllog(PyObject*, PyObject* args) {
  // The suffix keeps the default names apart: an EDL named notes gives notes in saveedl and
  // notes.edllog here.
  if (const Edl* e = edl_arg(args)) save_edl_log(*e, file_arg(args, e->name + ".edllog"));
  return convert::none();
}

// The second argument of guarded names a fallback result, of the same kind as the function gives
// for bad arguments: an empty tuple for lists, False for destroying, an empty string for texts.
// Keep the two in step when adding a row. Python reads rows until the null one, so that must stay
// last.
PyMethodDef methods[] = {
    {"servers", convert::guarded<servers, convert::empty_tuple>, METH_VARARGS, "Get a list of servers"},
    {"accounts", convert::guarded<accounts, convert::empty_tuple>, METH_VARARGS, "Get a list of known accounts for a server, or globally"},
    {"permascrolls", convert::guarded<permascrolls, convert::empty_tuple>, METH_VARARGS,
     "get a list of known permascrolls for an account, server, or globally"},
    {"edls", convert::guarded<edls, convert::empty_tuple>, METH_VARARGS, "Get a list of known edls for an account, server, or globally"},
    {"strands", convert::guarded<strands, convert::empty_tuple>, METH_VARARGS,
     "Get a list of known strands for an edl, account, server, or globally"},
    {"clinks", convert::guarded<clinks, convert::empty_tuple>, METH_VARARGS,
     "Get a list of known clinks for an edl, account, server, or globally"},
    {"server", convert::guarded<server>, METH_VARARGS, "Get a server"},
    {"account", convert::guarded<account>, METH_VARARGS, "Get an account"},
    {"permascroll", convert::guarded<permascroll>, METH_VARARGS, "Get a permascroll"},
    {"edl", convert::guarded<edl>, METH_VARARGS, "Get an edl"},
    {"strand", convert::guarded<strand>, METH_VARARGS, "Get a strand"},
    {"clink", convert::guarded<clink>, METH_VARARGS, "Get a clink"},
    {"chunk", convert::guarded<chunk>, METH_VARARGS, "Get a chunk"},
    {"createserver", convert::guarded<createserver>, METH_VARARGS, "Create a server"},
    {"createaccount", convert::guarded<createaccount>, METH_VARARGS, "Create an account"},
    {"createpermascroll", convert::guarded<createpermascroll>, METH_VARARGS, "Create a permascroll"},
    {"createedl", convert::guarded<createedl>, METH_VARARGS, "Create an EDL"},
    {"createstrand", convert::guarded<createstrand>, METH_VARARGS, "Create a strand for an EDL"},
    {"createclink", convert::guarded<createclink>, METH_VARARGS, "Create a clink for an EDL"},
    {"destroyserver", convert::guarded<destroyserver, convert::false_result>, METH_VARARGS, "Destroy a server"},
    {"destroyaccount", convert::guarded<destroyaccount, convert::false_result>, METH_VARARGS, "Destroy an account"},
    {"destroypermascroll", convert::guarded<destroypermascroll, convert::false_result>, METH_VARARGS, "Destroy a permascroll"},
    {"destroyedl", convert::guarded<destroyedl, convert::false_result>, METH_VARARGS, "Destroy an edl"},
    {"destroystrand", convert::guarded<destroystrand, convert::false_result>, METH_VARARGS, "Destroy a strand"},
    {"destroyclink", convert::guarded<destroyclink, convert::false_result>, METH_VARARGS, "Destroy a clink"},
    {"ranges", convert::guarded<ranges, convert::empty_tuple>, METH_VARARGS,
     "Get a list of ranges in a strand, permascroll, strand range or permascroll range"},
    {"chunks", convert::guarded<chunks, convert::empty_tuple>, METH_VARARGS,
     "Get a list of chunks in a strand, permascroll, strand range or permascroll range"},
    {"value", convert::guarded<value, convert::empty_string>, METH_VARARGS,
     "Get a text value for a chunk, strand, permascroll, strand range or permascroll range"},
    {"strandchunks", convert::guarded<strandchunks, convert::empty_tuple>, METH_VARARGS,
     "Get a list of strand chunks in a strand, strand range, or for a chunk"},
    {"insert", convert::guarded<insert>, METH_VARARGS,
     "Insert chunks from chunk, strand, permascroll, strand range or permascroll range into a "
     "strand"},
    {"remove", convert::guarded<remove>, METH_VARARGS, "Remove chunks from a strand"},
    {"append", convert::guarded<append>, METH_VARARGS, "Append a chunk of text to a permascroll"},
    {"fromclinks", convert::guarded<fromclinks, convert::empty_tuple>, METH_VARARGS, "Get a list of from clinks for a chunk"},
    {"toclinks", convert::guarded<toclinks, convert::empty_tuple>, METH_VARARGS, "Get a list of to clinks for a chunk"},
    {"type", convert::guarded<type, convert::empty_string>, METH_VARARGS, "Get the type of a clink"},
    {"settype", convert::guarded<settype>, METH_VARARGS, "Set a clink's type"},
    {"fromchunks", convert::guarded<fromchunks, convert::empty_tuple>, METH_VARARGS,
     "Get a list of all 'from' chunks for a clink, or those limited to a 'type'"},
    {"tochunks", convert::guarded<tochunks, convert::empty_tuple>, METH_VARARGS,
     "Get a list of all 'to' chunks for a clink, or those limited to a 'type'"},
    {"fromranges", convert::guarded<fromranges, convert::empty_tuple>, METH_VARARGS,
     "Get a list of all 'from' ranges for a clink, or those limited to a 'type'"},
    {"toranges", convert::guarded<toranges, convert::empty_tuple>, METH_VARARGS,
     "Get a list of all 'to' ranges for a clink, or those limited to a 'type'"},
    {"addfrom", convert::guarded<addfrom>, METH_VARARGS, "Add a chunk to a clink's 'from' chunks"},
    {"addto", convert::guarded<addto>, METH_VARARGS, "Add a chunk to a clink's 'to' chunks"},
    {"removefrom", convert::guarded<removefrom>, METH_VARARGS, "Remove a chunk from a clink's 'from' chunks"},
    {"removeto", convert::guarded<removeto>, METH_VARARGS, "Remove a chunk from a clink's 'to' chunks"},
    {"undo", convert::guarded<undo>, METH_VARARGS, "Undo action from EDL change log"},
    {"redo", convert::guarded<redo>, METH_VARARGS, "Redo action from EDL change log"},
    {"mark", convert::guarded<mark>, METH_VARARGS, "Add an undo/redo point to the EDL log"},
    {"saveedl", convert::guarded<saveedl>, METH_VARARGS, "Save an edl to file"},
    {"savepermascroll", convert::guarded<savepermascroll>, METH_VARARGS, "Save a permascroll to file"},
    {"saveedllog", convert::guarded<saveedllog>, METH_VARARGS, "Save an edl log to file"},
    {nullptr, nullptr, 0, nullptr},
};

// The size of -1 tells Python that the module keeps its state in globals, which fits the single
// registry behind store(). Python keeps using this object and the table after creation, so both
// must be static.
PyModuleDef module = {PyModuleDef_HEAD_INIT, "qv", nullptr, -1, methods,
                      nullptr, nullptr, nullptr, nullptr};

}  // namespace

// Gives a new module object, or null with a Python error set if creation fails. The registry is
// not touched here; it is built when store() is first called.
PyObject* PyInit_qv() { return PyModule_Create(&module); }

}  // namespace qv
