// The five script hooks: compiled code objects the shell evaluates at fixed points.
#pragma once

#include <Python.h>

namespace scripting {

enum class Hook { refresh, input, shutdown, new_instance, rebuild };

// Setter behind setrefreshscript and its siblings: `code` when it is a code object that can run
// (no free variables: otherwise an error is printed), otherwise (none included) the hook becomes
// empty. Returns None.
PyObject* set_hook(Hook hook, PyObject* code);
// Evaluates the hook in __main__; an empty hook does nothing. The hook may replace itself.
void run_hook(Hook hook);
void release_hooks();

}  // namespace scripting
