// The qv scripting module over the document store.
#pragma once

#include <Python.h>

namespace qv {

// Module init for PyImport_AppendInittab.
PyObject* PyInit_qv();

}  // namespace qv
