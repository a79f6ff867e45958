// The embedded interpreter: start and stop, the shared __main__ namespace, the script runner and
// the two path services borrowed from `os`. Errors of scripts are printed by the interpreter and
// never stop the caller.
#pragma once

#include "scripting/convert.h"

#include <optional>
#include <string>
#include <vector>

namespace scripting {

struct ModuleInit {
  const char* name;
  PyObject* (*init)();
};

// Registers the extension modules (before the interpreter exists) and starts it with
// optimisation level 2, no `site`, unbuffered standard streams. False when it did not start.
bool start_interpreter(const std::vector<ModuleInit>& modules);
// Adds `<app_dir>/python` to sys.path and prints sys.path.
void run_setup_text(const std::string& app_dir);
// Imports the registered modules in order; failures are ignored.
void import_modules(const std::vector<ModuleInit>& modules);
void stop_interpreter();

// Directory that script paths are relative to.
void set_application_directory(const std::string& dir);
const std::string& application_directory();

// Evaluates a code object in __main__'s namespace; null for anything that is not a code object
// or when it raised (the error is printed). Refused with a printed error: a code object with
// free variables (it cannot run in that namespace) and nesting past `nesting_limit` evaluations
// (RecursionError), which would otherwise overflow the C stack.
convert::Ref evaluate(PyObject* code);
constexpr int nesting_limit = 500;
// Compiles `source` as the file "<string>" and evaluates it: the run-a-string service.
void run_text(const std::string& source);
// True for a code object that can run in the main namespace; otherwise prints why not.
bool runnable(PyObject* code);

// A script's SystemExit never ends the process: it becomes a request to shut down in order,
// with the status it asked for (an int; 0 for anything else). Empty while none was made.
std::optional<int> exit_request();

// For a signal handler (async-signal-safe): interrupts the script that is running, as the
// interpreter's own Ctrl-C would, and records that a stop was asked for.
void interrupt_from_signal();
bool stop_signalled();
// Drops an interrupt that arrived while no script ran, so the next script is not cut short.
void discard_interrupt();

// The whole of a regular file as bytes; empty when it cannot be opened or is no regular file.
// Throws std::bad_alloc when it does not fit in memory.
std::string read_text_file(const std::string& path);
// Compiles up to the first NUL in file mode; null (error printed) on a compile error.
convert::Ref compile_text(const std::string& text, const std::string& file_name);
// Runs `<application directory>/<relative>`, compiled with `relative` as its file name.
void run_script_file(const std::string& relative);

// os.listdir and os.path.join; empty results on any failure, nothing printed.
std::vector<std::string> list_directory(const std::string& path);
std::string join_path(const std::string& first, const std::string& second);

}  // namespace scripting
