// The embedded interpreter: start and stop, the shared __main__ namespace, the script runner and
// the two path services borrowed from `os`. Errors of scripts are printed by the interpreter and
// never stop the caller.
#pragma once

#include "scripting/convert.h"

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
// or when it raised (the error is printed).
convert::Ref evaluate(PyObject* code);
// The whole file as bytes; empty when it cannot be opened.
std::string read_text_file(const std::string& path);
// Compiles up to the first NUL in file mode; null (error printed) on a compile error.
convert::Ref compile_text(const std::string& text, const std::string& file_name);
// Runs `<application directory>/<relative>`, compiled with `relative` as its file name.
void run_script_file(const std::string& relative);

// os.listdir and os.path.join; empty results on any failure, nothing printed.
std::vector<std::string> list_directory(const std::string& path);
std::string join_path(const std::string& first, const std::string& second);

}  // namespace scripting
