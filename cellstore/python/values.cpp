/*
 * Turns Python call arguments into cells, slices, dimensions and container names, and turns cells
 * back into Python results. An argument may be a handle, a tuple or plain names; tuples and names
 * are converted in full first and then go through one server, account, slice lookup that either
 * finds live records or creates them. Readers report failure by a null pointer, an empty Dimension
 * or false. The one piece of shared state is the cache of the last dimension name, which must be
 * emptied before the cells it points to are freed.
 */
#include "cellstore/python/values.h"

namespace kr {
namespace {

using cellstore::Cell;
using cellstore::Slice;

// PyTuple_GET_ITEM checks no bounds, so the caller must have tested the tuple's size first.
bool exact_name(PyObject* tuple, Py_ssize_t i, std::string& out) {
  return convert::to_exact_string(PyTuple_GET_ITEM(tuple, i), out);
}

// The live slice (or the created one) of three names.
Slice* slice_by_names(const std::string& server, const std::string& account, const std::string& slice, bool create) {
  // Creating also clears the destroyed mark on each of the three records. In the find form a null
  // from an outer level passes through the inner lookups and comes out as null.
  if (create) return cellstore::create_slice(cellstore::create_account(cellstore::create_server(server), account), slice);
  return cellstore::find_slice(cellstore::find_account(cellstore::find_server(server), account), slice);
}

Slice* tuple_slice(PyObject* tuple, bool create) {
  // Items past the third are ignored, so a full cell address also names its slice.
  if (!PyTuple_CheckExact(tuple) || PyTuple_GET_SIZE(tuple) < 3) return nullptr;
  std::string names[3];
  for (Py_ssize_t i = 0; i < 3; ++i)
    if (!exact_name(tuple, i, names[i])) return nullptr;
  return slice_by_names(names[0], names[1], names[2], create);
}

// The cached result of the last dimension name looked up: a registered name stays registered
// to the same cell, so a hit is final. Scripts pass the same str object in loops.
struct NameCache {
  PyObject* name = nullptr;  // strong reference
  Cell* cell = nullptr;
  cellstore::Dir dir = cellstore::Dir::pos;
};
NameCache cache;

void warn_missing(const std::string& name) {
  std::string line = "Warning: dimension '" + name + "' not found\n";
  convert::Ref text(convert::from_string(line));
  PyObject* out = PySys_GetObject("stdout");  // borrowed
  // A failed write is dropped, so a missing or broken stdout cannot turn the warning into an
  // exception.
  if (!out || out == Py_None || PyFile_WriteObject(text.get(), out, Py_PRINT_RAW) != 0) PyErr_Clear();
}

Dimension named_dimension(PyObject* value) {
  // Identity is enough for a hit: the strong reference keeps the cached str alive, so no other
  // object can take its address.
  if (value == cache.name) return {cache.cell, cache.dir};
  std::string name;
  if (!convert::to_exact_string(value, name)) return {};
  Dimension d;
  // Only one sign is stripped: "-d.1" looks up "d.1" with Dir::neg, and "--x" looks up "-x".
  if (!name.empty() && (name[0] == '-' || name[0] == '+')) {
    d.dir = name[0] == '-' ? cellstore::Dir::neg : cellstore::Dir::pos;
    name.erase(0, 1);
  }
  d.cell = cellstore::find_dimension(name);
  // A miss is not cached, so a name registered later is found, and each failed lookup warns again.
  if (!d.cell) {
    warn_missing(name);
    return d;
  }
  Py_INCREF(value);
  Py_XDECREF(cache.name);
  cache = {value, d.cell, d.dir};
  return d;
}

std::string container_name(const Slice* s, std::size_t level) {
  switch (level) {
    case 0: return s->account->server->name;
    case 1: return s->account->name;
    default: return s->name;
  }
}

}  // namespace

Cell* address_cell(PyObject* value, bool create) {
  if (!value || !PyTuple_CheckExact(value) || PyTuple_GET_SIZE(value) < 4) return nullptr;
  std::string names[3];
  for (Py_ssize_t i = 0; i < 3; ++i)
    if (!exact_name(value, i, names[i])) return nullptr;
  int32_t id;
  // The id is converted before any record is touched, so a bad id creates no containers. In the
  // create form id -1 takes the next free one: with last_id 7 the new cell is 8.
  if (!convert::to_int(PyTuple_GET_ITEM(value, 3), id)) return nullptr;
  Slice* s = slice_by_names(names[0], names[1], names[2], create);
  return create ? cellstore::create_cell(s, id) : cellstore::find_cell(s, id);
}

Cell* cell_argument(PyObject* value) {
  if (is_handle(value)) return handle_cell(value);
  return address_cell(value, false);
}

Slice* slice_argument(PyObject* value, bool create) {
  if (!value) return nullptr;
  if (is_handle(value)) {
    Slice* s = handle_cell(value)->slice;
    // Going back through the names revives a destroyed server, account or slice and yields the
    // same Slice record.
    if (create) return slice_by_names(container_name(s, 0), container_name(s, 1), s->name, true);
    // The slice's own mark is enough, because destroying an account or server marks the slices
    // under it too.
    return s->destroyed ? nullptr : s;
  }
  return tuple_slice(value, create);
}

Slice* leading_slice(PyObject* args, bool create, Py_ssize_t& used) {
  convert::Fields f(args);
  PyObject* first = f.at(0);
  // Stays 1 when the names fail to convert; it becomes 3 only once all three are read.
  used = 1;
  if (is_handle(first) || (first && PyTuple_CheckExact(first))) return slice_argument(first, create);
  std::string names[3];
  if (!convert::to_exact_string(f.at(0), names[0]) || !convert::to_exact_string(f.at(1), names[1]) ||
      !convert::to_exact_string(f.at(2), names[2]))
    return nullptr;
  used = 3;
  return slice_by_names(names[0], names[1], names[2], create);
}

Dimension dimension_argument(PyObject* value) {
  if (!value) return {};
  if (is_handle(value)) return {handle_cell(value), cellstore::Dir::pos};
  if (PyTuple_CheckExact(value)) {
    Dimension d{address_cell(value, false), cellstore::Dir::pos};
    // Reads back what signed_dimension builds: ("s", "a", "x", 5, "-") gives cell 5 with Dir::neg.
    // A fifth item that is not a str starting with "-" leaves Dir::pos.
    if (d.cell && PyTuple_GET_SIZE(value) > 4) {
      PyObject* sign = PyTuple_GET_ITEM(value, 4);
      std::string s;
      if (convert::to_exact_string(sign, s) && !s.empty() && s[0] == '-') d.dir = cellstore::Dir::neg;
    }
    return d;
  }
  if (PyUnicode_CheckExact(value)) return named_dimension(value);
  return {};
}

std::string value_text(PyObject* value) {
  std::string text;
  if (is_handle(value) || !convert::to_text(value, text)) text.clear();
  return text;
}

cellstore::RankValue rank_value(PyObject* value, std::string text) {
  cellstore::RankValue v;
  v.cell = cell_argument(value);
  // The text counts only when no cell was found, including for an address with no live cell.
  if (!v.cell) v.text = std::move(text);
  return v;
}

bool container_names(PyObject* args, std::vector<std::string>& names) {
  convert::Fields f(args);
  PyObject* first = f.at(0);
  PyObject* address = first && PyTuple_CheckExact(first) ? first : args;
  if (!address || !PyTuple_Check(address)) return false;
  for (Py_ssize_t i = 0; i < PyTuple_GET_SIZE(address); ++i) {
    std::string name;
    // Names read before a bad item stay in `names`, so the caller must not use it after false.
    if (!convert::to_exact_string(PyTuple_GET_ITEM(address, i), name)) return false;
    names.push_back(std::move(name));
  }
  return true;
}

bool prefixed_names(PyObject* args, std::size_t prefix, std::vector<std::string>& names) {
  convert::Fields f(args);
  PyObject* first = f.at(0);
  Py_ssize_t rest = 0;
  if (is_handle(first)) {
    const Slice* s = handle_cell(first)->slice;
    for (std::size_t level = 0; level < prefix; ++level) names.push_back(container_name(s, level));
    rest = 1;
  } else if (first && PyTuple_CheckExact(first)) {
    // With prefix 2, (("s", "a"), "x") and (("s", "a", "x"),) both give s, a, x, while (("s",),
    // "x") is refused. A tuple longer than the prefix is the whole address, and arguments after it
    // are ignored.
    if (static_cast<std::size_t>(PyTuple_GET_SIZE(first)) > prefix) return container_names(args, names);
    if (static_cast<std::size_t>(PyTuple_GET_SIZE(first)) != prefix) return false;
    for (Py_ssize_t i = 0; i < PyTuple_GET_SIZE(first); ++i) {
      std::string name;
      if (!exact_name(first, i, name)) return false;
      names.push_back(std::move(name));
    }
    rest = 1;
  }
  for (Py_ssize_t i = rest; i < f.size(); ++i) {
    std::string name;
    if (!convert::to_exact_string(f.at(i), name)) return false;
    names.push_back(std::move(name));
  }
  return true;
}

// A live cell 0 keeps its value, since create_cell returns it unchanged.
PyObject* home_cell(Slice* slice) { return slice ? handle(cellstore::create_cell(slice, 0)) : convert::none(); }

namespace {
std::vector<PyObject*> handles(const std::vector<Cell*>& cells) {
  std::vector<PyObject*> out;
  out.reserve(cells.size());
  for (Cell* c : cells) out.push_back(handle(c));
  return out;
}
}  // namespace

PyObject* handle_list(const std::vector<Cell*>& cells) { return convert::list_of(handles(cells)); }
PyObject* handle_tuple(const std::vector<Cell*>& cells) { return convert::tuple_of(handles(cells)); }

PyObject* signed_dimension(Cell* cell, cellstore::Dir dir) {
  if (!cell) return convert::none();
  const Slice* s = cell->slice;
  return convert::tuple_of({convert::from_string(s->account->server->name), convert::from_string(s->account->name),
                            convert::from_string(s->name), convert::from_int(cell->id),
                            convert::from_string(dir == cellstore::Dir::neg ? "-" : "+")});
}

// Needed before renew_space frees the cells; otherwise the same str object would still hit and
// return a pointer to a freed cell.
void forget_cells() {
  Py_CLEAR(cache.name);
  cache = {};
}

}  // namespace kr
