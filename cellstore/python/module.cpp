// The kr module: one small function per script function. Each converts its arguments by the
// shared rules, calls the store and builds its result; bad arguments give the fallback result.
#include "cellstore/python/cell_files.h"
#include "cellstore/python/values.h"
#include "scripting/interpreter.h"

namespace kr {
namespace {

using cellstore::Cell;
using cellstore::Dir;
using cellstore::Slice;
using convert::Fields;

PyObject* empty_tuple() { return convert::tuple_of({}); }
PyObject* empty_list() { return convert::list_of({}); }

PyObject* server_tuple(const cellstore::Server* s) { return convert::tuple_of({convert::from_string(s->name)}); }
PyObject* account_tuple(const cellstore::Account* a) {
  return convert::tuple_of({convert::from_string(a->server->name), convert::from_string(a->name)});
}

template <class F>
void live_servers(F&& f) {
  // A destroyed server can still be in the map with its flag set, so the walk filters by flag; the
  // account, slice and cell walks below do the same at their level.
  cellstore::space().servers.visit([&](const std::string&, std::unique_ptr<cellstore::Server>& s) {
    if (!s->destroyed) f(s.get());
  });
}
template <class F>
void live_accounts(cellstore::Server* s, F&& f) {
  s->accounts.visit([&](const std::string&, std::unique_ptr<cellstore::Account>& a) {
    if (!a->destroyed) f(a.get());
  });
}
template <class F>
void live_slices(cellstore::Account* a, F&& f) {
  a->slices.visit([&](const std::string&, std::unique_ptr<Slice>& s) {
    if (!s->destroyed) f(s.get());
  });
}
void live_cells(Slice* s, std::vector<Cell*>& out) {
  s->cells.visit([&](int32_t, Cell*& c) {
    if (!c->destroyed) out.push_back(c);
  });
}

// ---- listing and lookup

PyObject* servers(PyObject*, PyObject*) {
  std::vector<PyObject*> out;
  live_servers([&](cellstore::Server* s) { out.push_back(server_tuple(s)); });
  return convert::tuple_of(out);
}

PyObject* accounts(PyObject*, PyObject* args) {
  std::vector<std::string> names;
  // No name means every live server and one name means that server alone; more names, or arguments
  // that cannot be read, give an empty tuple, as does an unknown server.
  if (!container_names(args, names) || names.size() > 1) return empty_tuple();
  std::vector<PyObject*> out;
  auto add = [&](cellstore::Server* s) { live_accounts(s, [&](cellstore::Account* a) { out.push_back(account_tuple(a)); }); };
  if (names.empty()) live_servers(add);
  else if (cellstore::Server* s = cellstore::find_server(names[0])) add(s);
  return convert::tuple_of(out);
}

PyObject* slices(PyObject*, PyObject* args) {
  std::vector<std::string> names;
  if (!container_names(args, names) || names.size() > 2) return empty_tuple();
  std::vector<Slice*> found;
  auto of_account = [&](cellstore::Account* a) { live_slices(a, [&](Slice* s) { found.push_back(s); }); };
  auto of_server = [&](cellstore::Server* s) { live_accounts(s, of_account); };
  if (names.empty()) live_servers(of_server);
  else if (cellstore::Server* s = cellstore::find_server(names[0])) {
    if (names.size() == 1) of_server(s);
    else if (cellstore::Account* a = cellstore::find_account(s, names[1])) of_account(a);
  }
  std::vector<PyObject*> out;
  for (Slice* s : found) out.push_back(home_cell(s));
  return convert::tuple_of(out);
}

PyObject* cells(PyObject*, PyObject* args) {
  std::vector<std::string> names;
  if (!container_names(args, names) || names.size() > 3) return empty_tuple();
  std::vector<Cell*> found;
  // Each walker calls the one below it, and the number of names picks where to start. With ("srv",
  // "acct") the start is of_account: its live slices go to of_slice, which adds their live cells
  // to found.
  auto of_slice = [&](Slice* s) { live_cells(s, found); };
  auto of_account = [&](cellstore::Account* a) { live_slices(a, of_slice); };
  auto of_server = [&](cellstore::Server* s) { live_accounts(s, of_account); };
  if (names.empty()) live_servers(of_server);
  else if (cellstore::Server* s = cellstore::find_server(names[0])) {
    if (names.size() == 1) of_server(s);
    else if (cellstore::Account* a = cellstore::find_account(s, names[1])) {
      if (names.size() == 2) of_account(a);
      else if (Slice* sl = cellstore::find_slice(a, names[2])) of_slice(sl);
    }
  }
  return handle_tuple(found);
}

PyObject* server(PyObject*, PyObject* args) {
  std::vector<std::string> names;
  // Exactly one name must come out. The number passed to prefixed_names(), 0 here and 1 and 2 in
  // the next two functions, is how many containers lie above the one asked for.
  if (!prefixed_names(args, 0, names) || names.size() != 1) return convert::none();
  cellstore::Server* s = cellstore::find_server(names[0]);
  return s ? server_tuple(s) : convert::none();
}

PyObject* account(PyObject*, PyObject* args) {
  std::vector<std::string> names;
  if (!prefixed_names(args, 1, names) || names.size() != 2) return convert::none();
  // The lookups are chained without a test between them: an unknown server goes into
  // find_account() as null, so that function has to accept null. slice() relies on the same.
  cellstore::Account* a = cellstore::find_account(cellstore::find_server(names[0]), names[1]);
  return a ? account_tuple(a) : convert::none();
}

PyObject* slice(PyObject*, PyObject* args) {
  std::vector<std::string> names;
  if (!prefixed_names(args, 2, names) || names.size() != 3) return convert::none();
  Slice* s = cellstore::find_slice(cellstore::find_account(cellstore::find_server(names[0]), names[1]), names[2]);
  return s ? home_cell(s) : convert::none();
}

PyObject* cell(PyObject*, PyObject* args) {
  Fields f(args);
  PyObject* first = f.at(0);
  // Three forms are tried. A tuple is first read as a full cell address; if that names no cell, it
  // is taken as a slice with the id in the second argument. A handle goes straight to the slice
  // and id form. Anything else, even no argument, makes the arguments themselves the address.
  if (first && PyTuple_CheckExact(first)) {
    if (Cell* c = address_cell(first, false)) return handle(c);
  } else if (!is_handle(first)) {
    return handle(address_cell(args, false));
  }
  int32_t id;
  if (!convert::to_int(f.at(1), id)) return convert::none();
  return handle(cellstore::find_cell(slice_argument(first, false), id));
}

// ---- creation and destruction

PyObject* createserver(PyObject*, PyObject* args) {
  // The name leads the container address: the first argument when it is a tuple, else the
  // arguments themselves.
  PyObject* first = Fields(args).at(0);
  std::string name;
  if (Fields(first && PyTuple_CheckExact(first) ? first : args).text(name).count() < 1) return convert::none();
  return server_tuple(cellstore::create_server(name));
}

// A live container given as a handle or a short tuple, or names that are created.
bool given_live(PyObject* args, std::size_t prefix) {
  PyObject* first = Fields(args).at(0);
  // The length must equal prefix exactly. With prefix 1, the arguments (("srv",), "acct") refer to
  // a live server, while a first argument of ("srv", "acct") has length 2 and counts as names to
  // create.
  return is_handle(first) || (first && PyTuple_CheckExact(first) && static_cast<std::size_t>(PyTuple_GET_SIZE(first)) == prefix);
}

PyObject* createaccount(PyObject*, PyObject* args) {
  std::vector<std::string> names;
  if (!prefixed_names(args, 1, names) || names.size() != 2) return convert::none();
  // A live reference is only looked up, so one to an unknown server does not bring it into being.
  // Plain names go to create_server() instead.
  cellstore::Server* s = given_live(args, 1) ? cellstore::find_server(names[0]) : cellstore::create_server(names[0]);
  cellstore::Account* a = cellstore::create_account(s, names[1]);
  return a ? account_tuple(a) : convert::none();
}

PyObject* createslice(PyObject*, PyObject* args) {
  std::vector<std::string> names;
  if (!prefixed_names(args, 2, names) || names.size() != 3) return convert::none();
  // Both levels follow one choice: either server and account are looked up, or both go through the
  // create calls. A first argument like ("srv",), of length 1, takes the create path.
  cellstore::Account* a = given_live(args, 2)
                              ? cellstore::find_account(cellstore::find_server(names[0]), names[1])
                              : cellstore::create_account(cellstore::create_server(names[0]), names[1]);
  Slice* s = cellstore::create_slice(a, names[2]);
  return s ? home_cell(s) : convert::none();
}

PyObject* createcell(PyObject*, PyObject* args) {
  Fields f(args);
  if (f.size() == 0) return convert::none();
  PyObject* first = f.at(0);
  PyObject* address = first && PyTuple_CheckExact(first) ? first : args;
  // A full address ends here: the cell is returned and no value is set, even if more arguments
  // follow.
  if (Cell* c = address_cell(address, true)) return handle(c);
  // The value first: its str() may run a script that changes the store.
  int32_t id;
  // An integer other than -1 in second place is the id, and the value is then the third argument:
  // (s, 5, "x") asks for cell 5 with text x. Otherwise the second argument is the value: (s, "x")
  // passes -1 as the id. The order of the test matters, since id is read only after to_int()
  // succeeded.
  const bool numbered = convert::to_int(f.at(1), id) && id != -1;
  std::string text;
  convert::to_text(f.at(numbered ? 2 : 1), text);
  Slice* s = slice_argument(first, true);
  if (!s) return convert::none();
  Cell* c = cellstore::create_cell(s, numbered ? id : -1);
  cellstore::set_value(c, text);
  return handle(c);
}

PyObject* destroyserver(PyObject*, PyObject* args) {
  std::vector<std::string> names;
  // The count must match the level exactly, 1 here, 2 for an account and 3 for a slice. A longer
  // or shorter address therefore destroys nothing, rather than the container it passes through.
  if (!container_names(args, names) || names.size() != 1) return convert::from_bool(false);
  cellstore::Server* s = cellstore::find_server(names[0]);
  cellstore::destroy_server(s);
  // After the call s serves only as a found flag and is not dereferenced, so it does not matter
  // here what the destroy did to the object.
  return convert::from_bool(s != nullptr);
}

PyObject* destroyaccount(PyObject*, PyObject* args) {
  std::vector<std::string> names;
  if (!container_names(args, names) || names.size() != 2) return convert::from_bool(false);
  cellstore::Account* a = cellstore::find_account(cellstore::find_server(names[0]), names[1]);
  cellstore::destroy_account(a);
  return convert::from_bool(a != nullptr);
}

PyObject* destroyslice(PyObject*, PyObject* args) {
  std::vector<std::string> names;
  if (!container_names(args, names) || names.size() != 3) return convert::from_bool(false);
  Slice* s = cellstore::find_slice(cellstore::find_account(cellstore::find_server(names[0]), names[1]), names[2]);
  cellstore::destroy_slice(s);
  return convert::from_bool(s != nullptr);
}

PyObject* destroycell(PyObject*, PyObject* args) {
  PyObject* first = Fields(args).at(0);
  Cell* c = address_cell(first && PyTuple_CheckExact(first) ? first : args, false);
  return convert::from_bool(c && cellstore::destroy_cell(c->slice, c->id));
}

// ---- values and clones

PyObject* createclone(PyObject*, PyObject* args) {
  Fields f(args);
  Cell* original = cell_argument(f.at(0));
  if (!original) return convert::none();
  Slice* s = slice_argument(f.at(1), false);
  // The clone goes into the original's slice unless the second argument names another. The id -1
  // is the same one createcell() passes when no id was given.
  Cell* c = cellstore::create_cell(s ? s : original->slice, -1);
  cellstore::set_clone_head(c, original);
  return handle(c);
}

PyObject* value(PyObject*, PyObject* args) {
  return convert::from_string(cellstore::value_of(cell_argument(Fields(args).at(0))));
}

PyObject* executecell(PyObject*, PyObject* args) {
  if (Cell* c = cell_argument(Fields(args).at(0))) {
    std::string source = cellstore::value_of(c);  // a copy: the script may change the cell
    // The outcome of the run is not passed on: the caller gets None whether or not the cell
    // existed.
    scripting::run_text(source);
  }
  return convert::none();
}

PyObject* clonehead(PyObject*, PyObject* args) {
  return handle(cellstore::clone_head_of(cell_argument(Fields(args).at(0))));
}

PyObject* clones(PyObject*, PyObject* args) {
  std::vector<Cell*> family;
  cellstore::clone_family(cell_argument(Fields(args).at(0)), family);
  return handle_list(family);
}

PyObject* setclonehead(PyObject*, PyObject* args) {
  Fields f(args);
  Cell* c = cell_argument(f.at(0));
  Cell* head = cell_argument(f.at(1));
  if (c && head) cellstore::set_clone_head(c, head);
  return convert::none();
}

PyObject* setvalue(PyObject*, PyObject* args) {
  Fields f(args);
  std::string text;
  convert::to_text(f.at(1), text);  // first: str() may run a script that changes the store
  Cell* c = cell_argument(f.at(0));
  cellstore::set_value(c, text);
  return convert::none();
}

// ---- ranks and dimensions

struct CellAndDimension {
  Cell* cell;
  Dimension dim;
  bool given;  // at least two arguments
};

CellAndDimension cell_and_dimension(PyObject* args) {
  Fields f(args);
  CellAndDimension r{cell_argument(f.at(0)), {}, f.size() >= 2};
  // A lone cell still gets a dimension lookup, with the second argument missing, and next() and
  // following() go on with what that yields. last(), rank() and place() insist on given instead.
  // Only when there is neither a cell nor a second argument is the lookup skipped.
  if (r.cell || f.size() >= 2) r.dim = dimension_argument(f.at(1));
  return r;
}

PyObject* next(PyObject*, PyObject* args) {
  CellAndDimension a = cell_and_dimension(args);
  if (!a.cell || !a.dim.cell) return convert::none();
  return handle(cellstore::next(a.cell, a.dim.cell, a.dim.dir));
}

PyObject* last(PyObject*, PyObject* args) {
  CellAndDimension a = cell_and_dimension(args);
  if (!a.given || !a.cell || !a.dim.cell) return convert::none();
  return handle(cellstore::last(a.cell, a.dim.cell, a.dim.dir));
}

PyObject* following(PyObject*, PyObject* args) {
  CellAndDimension a = cell_and_dimension(args);
  if (!a.cell || !a.dim.cell) return empty_list();
  int32_t limit = -1;
  // A missing or unreadable limit counts as -1, the lowest value let through. The reset covers a
  // to_int() that wrote to limit before failing.
  if (!convert::to_int(Fields(args).at(2), limit)) limit = -1;
  if (limit < -1) {
    // Unlike the other bad arguments here, which give a fallback, a limit such as -2 sets a
    // SystemError. It is tested after the cell and dimension, so without those even -2 gives an
    // empty list.
    PyErr_BadInternalCall();
    return nullptr;
  }
  std::vector<Cell*> out;
  cellstore::following(cellstore::position_of(a.cell, a.dim.cell), a.dim.dir, limit, out);
  return handle_list(out);
}

PyObject* rank(PyObject*, PyObject* args) {
  CellAndDimension a = cell_and_dimension(args);
  // One argument gives None, but two arguments that name no cell or dimension give an empty list.
  if (!a.given) return convert::none();
  std::vector<Cell*> out;
  if (a.cell && a.dim.cell) cellstore::rank(a.cell, a.dim.cell, out);
  return handle_list(out);
}

// One body for brek, insert and append. The operation is a template argument because a method
// table holds plain function pointers, which cannot carry a captured value.
template <Cell* (*Operation)(Cell*, Cell*, Dir, std::span<const cellstore::RankValue>)>
PyObject* place(PyObject*, PyObject* args) {
  // Every value's text first: its str() may run a script that changes the store.
  Fields f(args);
  std::vector<std::string> texts;
  for (Py_ssize_t i = 2; i < f.size(); ++i) texts.push_back(value_text(f.at(i)));
  CellAndDimension a = cell_and_dimension(args);
  if (!a.given || !a.cell || !a.dim.cell) return convert::none();
  std::vector<cellstore::RankValue> values;
  // Values start at argument 2 and texts at 0, hence i - 2: for (c, d, "a", "b"), argument 3 pairs
  // with texts[1]. Each text is used once, so it can be moved.
  for (Py_ssize_t i = 2; i < f.size(); ++i) values.push_back(rank_value(f.at(i), std::move(texts[static_cast<std::size_t>(i - 2)])));
  return handle(Operation(a.cell, a.dim.cell, a.dim.dir, values));
}

PyObject* nothing(PyObject*, PyObject*) { return convert::none(); }

PyObject* remove(PyObject*, PyObject* args) {
  Fields f(args);
  Cell* c = cell_argument(f.at(0));
  Cell* d = cell_argument(f.at(1));  // a name does not select a dimension here
  if (c && d) cellstore::remove(c, d);
  return convert::none();
}

PyObject* dimkeys(PyObject*, PyObject* args) {
  std::vector<Cell*> out;
  if (Fields(args).size() == 0) {
    cellstore::space().dimensions.visit([&](const std::string&, Cell*& c) { out.push_back(c); });
  } else {
    PyObject* first = Fields(args).at(0);
    cellstore::dimensions_of(address_cell(first && PyTuple_CheckExact(first) ? first : args, false), out);
  }
  return handle_list(out);
}

PyObject* dimkey(PyObject*, PyObject* args) {
  std::string name;
  if (Fields(args).text(name).count() < 1) return convert::none();
  return signed_dimension(cellstore::find_dimension(name), Dir::pos);
}

PyObject* reverse(PyObject*, PyObject* args) {
  Dimension d = dimension_argument(Fields(args).at(0));
  // Only the direction flips and the cell stays: pos becomes neg, neg becomes pos. An argument
  // naming no dimension can leave d.cell null, which signed_dimension() has to accept.
  return signed_dimension(d.cell, d.dir == Dir::pos ? Dir::neg : Dir::pos);
}

PyObject* createdimkey(PyObject*, PyObject* args) {
  std::string name;
  if (Fields(args).text(name).count() < 1) return convert::none();
  // A known name gives its existing cell, so a repeated call does not register the name a second
  // time. A new name is entered by register_dimension() below, after its cell has been made.
  if (Cell* c = cellstore::find_dimension(name)) return handle(c);
  Cell* c = cellstore::create_dimension_cell(name);
  cellstore::register_dimension(name, c);
  return handle(c);
}

// ---- change log and files

PyObject* describe(const Slice* slice, const cellstore::LogRecord* r) {
  if (!r) return convert::none();
  // A nonzero direction gives each action its opposite name: a create record reads destroy, a link
  // record reads unlink.
  bool reverse = r->direction != 0;
  using cellstore::RecordKind;
  auto text = [](const char* s) { return convert::from_string(s); };
  switch (r->kind) {
    case RecordKind::create:
    case RecordKind::edit: {
      const char* action = r->kind == RecordKind::create ? (reverse ? "destroy" : "create") : (reverse ? "unedit" : "edit");
      bool edit = r->kind == RecordKind::edit;
      // second holds an edit position or a node depending on kind, so it is read only under the
      // matching kind; a create record reports position 0.
      return convert::tuple_of({text(action), handle(r->first.cell), convert::from_int(edit ? r->second.edit.position : 0),
                                convert::from_string(std::string(cellstore::record_text(slice, *r)))});
    }
    case RecordKind::link:
    case RecordKind::insert: {
      const char* action = r->kind == RecordKind::link ? (reverse ? "unlink" : "link") : (reverse ? "extract" : "insert");
      // Both cells are reached through their nodes, and the text is the value of the first one at
      // the time of this call, not one stored in the record.
      return convert::tuple_of({text(action), convert::from_string(cellstore::value_of(r->first.node->cell)),
                                handle(r->first.node->cell), handle(r->second.node->cell)});
    }
    case RecordKind::mark:
      return convert::tuple_of({text("mark")});
  }
  // The switch has no default, so a kind outside the listed ones ends up here rather than with no
  // result.
  return convert::tuple_of({text("unknown")});
}

PyObject* undo(PyObject*, PyObject* args) {
  Py_ssize_t used;
  Slice* s = leading_slice(args, false, used);
  // The step is undone before describe() runs, so the tuple shows cells and values as they are
  // after it. redo() works in the same order.
  return describe(s, cellstore::undo(s));
}

PyObject* redo(PyObject*, PyObject* args) {
  Py_ssize_t used;
  Slice* s = leading_slice(args, false, used);
  return describe(s, cellstore::redo(s));
}

PyObject* mark(PyObject*, PyObject* args) {
  Py_ssize_t used;
  cellstore::mark(leading_slice(args, false, used));
  return convert::none();
}

// The slice and the optional file name after it; false without a slice.
bool slice_and_file(PyObject* args, Slice*& slice, std::string& file, bool& named) {
  Py_ssize_t used;
  slice = leading_slice(args, false, used);
  // used is where the slice's arguments end: if it took three, the file name is argument 3. It is
  // read only when there is a slice. A file argument that is not an exact string leaves named
  // false, the same as none at all.
  named = slice && convert::to_exact_string(Fields(args).at(used), file);
  return slice != nullptr;
}

PyObject* saveslice(PyObject*, PyObject* args) {
  Slice* s;
  std::string file;
  bool named;
  // No name goes on as a null pointer, not an empty string, so the callee can tell the two apart.
  // Without a slice nothing is saved, and the script gets None either way.
  if (slice_and_file(args, s, file, named)) save_slice_file(s, named ? &file : nullptr);
  return convert::none();
}

PyObject* loadslice(PyObject*, PyObject* args) {
  std::string file;
  if (Fields(args).text(file).count() < 1) return convert::none();
  return home_cell(load_slice_file(file));
}

PyObject* savebin(PyObject*, PyObject* args) {
  std::string file;
  // Saves only when exactly one text is counted, while loadslice() takes one or more. The script
  // gets None in both cases, so it cannot see from the result whether a file was written.
  if (Fields(args).text(file).count() == 1) save_bin_file(file);
  return convert::none();
}

PyObject* loadbin(PyObject*, PyObject* args) {
  std::string file;
  if (Fields(args).text(file).count() == 1) load_bin_file(file);
  return convert::none();
}

PyObject* saveslicelog(PyObject*, PyObject* args) {
  Slice* s;
  std::string file;
  bool named;
  if (slice_and_file(args, s, file, named)) cellstore::write_slice_log(s, named ? &file : nullptr);
  return convert::none();
}

// The second argument of guarded is the fallback result, chosen to match the normal one: an empty
// tuple for the listings, false for the destroy functions. Each entry uses METH_VARARGS, so args
// is always a tuple, which the tuple tests on args rely on. The null row ends the table and must
// stay last.
PyMethodDef functions[] = {
    {"servers", convert::guarded<servers, convert::empty_tuple>, METH_VARARGS, "Get a list of the in use servers"},
    {"accounts", convert::guarded<accounts, convert::empty_tuple>, METH_VARARGS, "Get a list of the in use accounts from a server or globally"},
    {"slices", convert::guarded<slices, convert::empty_tuple>, METH_VARARGS, "Get a list of the in use slices from a server, account, or globally"},
    {"cells", convert::guarded<cells, convert::empty_tuple>, METH_VARARGS, "Get a list of the in use cells in a slice, account, server or globally"},
    {"server", convert::guarded<server>, METH_VARARGS, "Get a server from anything"},
    {"account", convert::guarded<account>, METH_VARARGS, "Get an account from a server"},
    {"slice", convert::guarded<slice>, METH_VARARGS, "Get a slice from an account"},
    {"cell", convert::guarded<cell>, METH_VARARGS, "Get a cell from a server"},
    {"createserver", convert::guarded<createserver>, METH_VARARGS, "Create a server"},
    {"createaccount", convert::guarded<createaccount>, METH_VARARGS, "Create a account"},
    {"createslice", convert::guarded<createslice>, METH_VARARGS, "Create a slice"},
    {"createcell", convert::guarded<createcell>, METH_VARARGS, "Create a cell"},
    {"destroyserver", convert::guarded<destroyserver, convert::false_result>, METH_VARARGS, "Destroy a server"},
    {"destroyaccount", convert::guarded<destroyaccount, convert::false_result>, METH_VARARGS, "Destroy an account"},
    {"destroyslice", convert::guarded<destroyslice, convert::false_result>, METH_VARARGS, "Destroy a slice"},
    {"destroycell", convert::guarded<destroycell, convert::false_result>, METH_VARARGS, "Destroy a cell"},
    {"createclone", convert::guarded<createclone>, METH_VARARGS, "Creates a new clone for a cell"},
    {"value", convert::guarded<value, convert::empty_string>, METH_VARARGS, "Get a cell's value"},
    {"executecell", convert::guarded<executecell>, METH_VARARGS, "Execute cell"},
    {"clonehead", convert::guarded<clonehead>, METH_VARARGS, "Get a clone cell's head cell"},
    {"clones", convert::guarded<clones, convert::empty_list>, METH_VARARGS, "Get a list of clones of a cell"},
    {"setclonehead", convert::guarded<setclonehead>, METH_VARARGS, "Sets a cell's head cell"},
    {"next", convert::guarded<next>, METH_VARARGS, "Get a cell's next neighbour"},
    {"last", convert::guarded<last>, METH_VARARGS, "Get the last cell along a rank"},
    {"following", convert::guarded<following, convert::empty_list>, METH_VARARGS, "Get a list of the cells following a cell along a dimension"},
    {"rank", convert::guarded<rank>, METH_VARARGS, "Gets a rank"},
    {"setvalue", convert::guarded<setvalue>, METH_VARARGS, "Set a cell's value"},
    {"brek", convert::guarded<place<cellstore::brek>>, METH_VARARGS, "Creates new cells in a rank along a dimension"},
    {"edit", convert::guarded<nothing>, METH_VARARGS, "Sets the content of following cells, making cells if required"},
    {"insert", convert::guarded<place<cellstore::insert>>, METH_VARARGS, "Inserts cells following the first"},
    {"append", convert::guarded<place<cellstore::append>>, METH_VARARGS, "Appends a cell at the end of a rank"},
    {"remove", convert::guarded<remove>, METH_VARARGS, "Remove a cell from a rank"},
    {"dimkeys", convert::guarded<dimkeys, convert::empty_list>, METH_VARARGS,
     "Get a list of the dimensions that the cell is connected in, or that are known globally"},
    {"dimkey", convert::guarded<dimkey>, METH_VARARGS, "Get a dimkey cell from a name"},
    {"reverse", convert::guarded<reverse>, METH_VARARGS, "Get the reverse of a dimkey"},
    {"createdimkey", convert::guarded<createdimkey>, METH_VARARGS, "Create a new dimkey"},
    {"this", convert::guarded<nothing>, METH_VARARGS, "Get the current cell"},
    {"undo", convert::guarded<undo>, METH_VARARGS, "Undo action from Slice change log"},
    {"redo", convert::guarded<redo>, METH_VARARGS, "Redo action from Slice change log"},
    {"mark", convert::guarded<mark>, METH_VARARGS, "Add an undo/redo point to the log"},
    {"saveslice", convert::guarded<saveslice>, METH_VARARGS, nullptr},
    {"loadslice", convert::guarded<loadslice>, METH_VARARGS, nullptr},
    {"savebin", convert::guarded<savebin>, METH_VARARGS, nullptr},
    {"loadbin", convert::guarded<loadbin>, METH_VARARGS, nullptr},
    {"saveslicelog", convert::guarded<saveslicelog>, METH_VARARGS, "Save a slice log to file"},
    {nullptr, nullptr, 0, nullptr},
};

// The -1 tells Python that the module keeps its state in globals, such as the handle type, and so
// does not support sub-interpreters.
PyModuleDef module = {PyModuleDef_HEAD_INIT, "kr", nullptr, -1, functions, nullptr, nullptr, nullptr, nullptr};

}  // namespace

PyObject* PyInit_kr() {
  PyObject* m = PyModule_Create(&module);
  if (!m) return nullptr;
  PyTypeObject* type = cell_type();
  // The module takes a reference of its own, so the one behind cell_type() stays and handles can
  // still be made if a script deletes kr.Cell.
  if (!type || PyModule_AddObjectRef(m, "Cell", reinterpret_cast<PyObject*>(type)) < 0) {
    Py_DECREF(m);
    return nullptr;
  }
  return m;
}

}  // namespace kr
