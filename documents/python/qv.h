// The qv scripting module over the document store.
#pragma once

#include <Python.h>

// Module init for PyImport_AppendInittab.
PyObject* PyInit_qv();
