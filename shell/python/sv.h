// The `sv` script module: scene root and focus, clock, scripts and hooks, input, camera and
// coordinates, window, clipboard, sound, arguments and exit.
#pragma once

#include <Python.h>

namespace sv {

// Module init for PyImport_AppendInittab.
PyObject* PyInit_sv();

}  // namespace sv
