// How script values name cells, slices, containers and dimensions for the kr functions. Every
// reader converts through the shared conversion rules and never raises.
#pragma once

#include "cellstore/python/kr.h"
#include "scripting/convert.h"

#include <string>
#include <vector>

namespace kr {

// The kr.Cell type, once the module exists.
PyTypeObject* cell_type();
bool is_handle(PyObject* value);
cellstore::Cell* handle_cell(PyObject* handle);

// A cell address tuple (server, account, slice, id, ...): the live cell there, or null. In the
// create form the missing records are made instead (no value).
cellstore::Cell* address_cell(PyObject* value, bool create);
// A cell argument: a handle (its cell) or a cell address.
cellstore::Cell* cell_argument(PyObject* value);

// A slice argument: a handle (its cell's slice) or a tuple of at least three names. Found: the
// live slice; create form: the slice made with its server and account.
cellstore::Slice* slice_argument(PyObject* value, bool create);
// A slice named at the front of `args`: a handle or tuple in the first argument, else the first
// three arguments as names. `used` is how many arguments it took.
cellstore::Slice* leading_slice(PyObject* args, bool create, Py_ssize_t& used);

struct Dimension {
  cellstore::Cell* cell = nullptr;
  cellstore::Dir dir = cellstore::Dir::pos;
};
// A dimension argument: a handle, a signed tuple, or a name with an optional leading sign. An
// unknown name prints the dimension warning.
Dimension dimension_argument(PyObject* value);

// A value argument of brek, insert and append: a named cell, else the text of a new cell. The
// text is converted by value_text before anything is looked up.
std::string value_text(PyObject* value);
cellstore::RankValue rank_value(PyObject* value, std::string text);

// Container address: the first argument when it is a tuple, else the whole argument tuple;
// every item an exact str. False when an item is not.
bool container_names(PyObject* args, std::vector<std::string>& names);
// As container_names, but a first argument that is a handle or a shorter tuple stands for the
// first `prefix` names (a handle: its cell's server, account, ... names), and the remaining
// arguments follow as names.
bool prefixed_names(PyObject* args, std::size_t prefix, std::vector<std::string>& names);

// Results.
PyObject* home_cell(cellstore::Slice* slice);  // handle of cell 0, made when missing
PyObject* handle_list(const std::vector<cellstore::Cell*>& cells);
PyObject* handle_tuple(const std::vector<cellstore::Cell*>& cells);
PyObject* signed_dimension(cellstore::Cell* cell, cellstore::Dir dir);

}  // namespace kr
