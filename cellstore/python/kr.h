// The `kr` script module: the cell store seen from scripts, and the `kr.Cell` handle type by
// which every module hands cells to scripts.
#pragma once

#include <Python.h>

#include "cellstore/cellstore.h"

namespace kr {

// Module init for PyImport_AppendInittab; the module carries the handle type as `kr.Cell`.
PyObject* PyInit_kr();

// New reference: a kr.Cell holding `cell` (one reference on it), or None for null.
PyObject* handle(cellstore::Cell* cell);

// The live cell a script value names: a kr.Cell (its cell, even when destroyed) or a cell
// address tuple (server, account, slice, id) of a live cell; null otherwise. Never raises.
cellstore::Cell* cell_of(PyObject* value);
// Converter form of cell_of for convert::Fields::field: false when no cell is named.
bool read_cell(PyObject* value, cellstore::Cell*& out);

// Forgets the cells the module keeps at hand between calls (the last dimension looked up by
// name), for a store renewed under it (cellstore::renew_space).
void forget_cells();

}  // namespace kr
