#include "scripting/interpreter.h"

#include <sys/stat.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace scripting {
namespace {

std::string app_directory;
std::optional<int> exit_status;
int depth = 0;
volatile std::sig_atomic_t running_scripts = 0;
volatile std::sig_atomic_t stop_signal = 0;

// SystemExit as a shutdown request: its code when an int, else 0 (a text is printed as the
// interpreter would). The error is cleared.
void take_system_exit() {
  PyObject *type, *value, *trace;
  PyErr_Fetch(&type, &value, &trace);
  PyErr_NormalizeException(&type, &value, &trace);
  convert::Ref code(value ? PyObject_GetAttrString(value, "code") : nullptr);
  PyErr_Clear();
  int32_t status = 0;
  if (code && PyLong_CheckExact(code.get())) {
    convert::to_int(code.get(), status);
  } else if (code && code.get() != Py_None) {
    PyObject* err = PySys_GetObject("stderr");  // borrowed
    if (!err || err == Py_None || PyFile_WriteObject(code.get(), err, Py_PRINT_RAW) != 0 ||
        PyFile_WriteString("\n", err) != 0)
      PyErr_Clear();
  }
  Py_XDECREF(type);
  Py_XDECREF(value);
  Py_XDECREF(trace);
  if (!exit_status) exit_status = status;
}

// Prints the pending error, except SystemExit, whose printing would end the process.
void report_error() {
  if (PyErr_ExceptionMatches(PyExc_SystemExit)) take_system_exit();
  else PyErr_Print();
}

// The signal handler only reads the flag: whether a script runs at all.
struct Nesting {
  Nesting() { running_scripts = ++depth > 0; }
  ~Nesting() { running_scripts = --depth > 0; }
};

void flush_streams() {
  for (const char* name : {"stdout", "stderr"}) {
    PyObject* stream = PySys_GetObject(name);  // borrowed
    if (!stream || stream == Py_None) continue;
    convert::Ref r(PyObject_CallMethod(stream, "flush", nullptr));
    if (!r) PyErr_Clear();
  }
}

// Single quotes and backslashes escaped, so any directory name reads back as itself.
std::string python_literal(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\\' || c == '\'') out += '\\';
    out += c;
  }
  return out;
}

// Compiled modules go to the user's cache: at optimisation level 2 the interpreter wants
// ".opt-2.pyc" files, which the system's library does not ship and an ordinary user may not
// write beside it, so without a cache of our own every start would compile each library module
// it imports again. Empty (the interpreter's default) when neither directory is known.
std::string bytecode_cache_directory() {
  const char* cache = std::getenv("XDG_CACHE_HOME");
  if (cache && cache[0] == '/') return std::string(cache) + "/quenvale/python";
  const char* home = std::getenv("HOME");
  if (home && home[0] == '/') return std::string(home) + "/.cache/quenvale/python";
  return {};
}

}  // namespace

bool start_interpreter(const std::vector<ModuleInit>& modules) {
  for (const ModuleInit& m : modules) PyImport_AppendInittab(m.name, m.init);
  // UTF-8 everywhere, whatever the user's locale: the stores hold bytes, scripts see str.
  PyPreConfig preconfig;
  PyPreConfig_InitIsolatedConfig(&preconfig);
  preconfig.utf8_mode = 1;
  if (PyStatus_Exception(Py_PreInitialize(&preconfig))) return false;
  PyConfig config;
  PyConfig_InitIsolatedConfig(&config);
  config.optimization_level = 2;
  config.site_import = 0;
  config.buffered_stdio = 0;
  // No interpreter signal handlers: the shell's own turn SIGINT and SIGTERM into an orderly quit.
  config.install_signal_handlers = 0;
  // The standard library of the interpreter the program was built with: left to itself, the
  // interpreter looks for it beside the first "python3" on PATH, and one of another install
  // there would be taken, or stop the start when it is incomplete.
  PyStatus status = PyConfig_SetBytesString(&config, &config.home, PYTHON_HOME);
  const std::string cache = bytecode_cache_directory();
  if (!PyStatus_Exception(status) && !cache.empty())
    status = PyConfig_SetBytesString(&config, &config.pycache_prefix, cache.c_str());
  if (!PyStatus_Exception(status)) status = Py_InitializeFromConfig(&config);
  PyConfig_Clear(&config);
  if (PyStatus_Exception(status) || !Py_IsInitialized()) return false;
  // The interpreter raises KeyboardInterrupt for an interrupt only while SIGINT has its
  // default handler at script level; the shell installs the handler proper afterwards. The
  // built-in _signal does it without the start-up cost of `signal`, which imports enum.
  if (PyRun_SimpleString("import _signal as _s\n_s.signal(_s.SIGINT, _s.default_int_handler)\ndel _s\n") != 0)
    PyErr_Clear();
  return true;
}

void run_setup_text(const std::string& app_dir) {
  std::string text = "import sys\nsys.path.append('" + python_literal(app_dir + "/python") +
                     "')\nprint(sys.path)\n";
  PyRun_SimpleString(text.c_str());
  flush_streams();
}

void import_modules(const std::vector<ModuleInit>& modules) {
  for (const ModuleInit& m : modules) {
    convert::Ref module(PyImport_ImportModule(m.name));
    if (!module) PyErr_Clear();
  }
}

void stop_interpreter() { Py_FinalizeEx(); }

void set_application_directory(const std::string& dir) { app_directory = dir; }
const std::string& application_directory() { return app_directory; }

bool runnable(PyObject* code) {
  if (!code || !PyCode_Check(code)) return false;
  if (PyCode_GetNumFree(reinterpret_cast<PyCodeObject*>(code)) == 0) return true;
  PyErr_SetString(PyExc_TypeError, "a code object with free variables cannot run as a script");
  PyErr_Print();
  flush_streams();
  return false;
}

convert::Ref evaluate(PyObject* code) {
  if (!code || !PyCode_Check(code) || !runnable(code)) return {};
  if (depth >= nesting_limit) {
    PyErr_SetString(PyExc_RecursionError, "maximum script nesting depth exceeded");
    PyErr_Print();
    flush_streams();
    return {};
  }
  PyObject* main = PyImport_AddModule("__main__");  // borrowed
  if (!main) {
    report_error();
    return {};
  }
  PyObject* globals = PyModule_GetDict(main);  // borrowed
  if (!globals) return {};
  Nesting nested;
  convert::Ref result(PyEval_EvalCode(code, globals, globals));
  if (!result) report_error();
  flush_streams();
  return result;
}

void run_text(const std::string& source) {
  convert::Ref code = compile_text(source, "<string>");
  if (code) evaluate(code.get());
}

std::optional<int> exit_request() { return exit_status; }

void interrupt_from_signal() {
  stop_signal = 1;
  // Between scripts there is nothing to interrupt; the stop is seen by the main loop.
  if (running_scripts > 0) PyErr_SetInterruptEx(SIGINT);
}

bool stop_signalled() { return stop_signal != 0; }

void discard_interrupt() {
  if (PyErr_CheckSignals() != 0) PyErr_Clear();
}

std::string read_text_file(const std::string& path) {
  std::string text;
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return text;
  // Only a regular file has an end to read to (a device may never end, a directory reads
  // nothing).
  struct stat st;
  if (::fstat(fileno(f), &st) == 0 && S_ISREG(st.st_mode)) {
    text.reserve(static_cast<size_t>(st.st_size));
    char buffer[65536];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) text.append(buffer, n);
  }
  std::fclose(f);
  return text;
}

convert::Ref compile_text(const std::string& text, const std::string& file_name) {
  convert::Ref code(Py_CompileString(text.c_str(), file_name.c_str(), Py_file_input));
  if (!code) PyErr_Print();
  return code;
}

void run_script_file(const std::string& relative) {
  std::string path = app_directory + "/" + relative;
  if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
    std::fclose(f);
  } else {
    std::fputs("ERROR!!!!!!!!!!!!!!!!!!!!!!!!!!", stdout);
    std::fflush(stdout);
  }
  convert::Ref code = compile_text(read_text_file(path), relative);
  if (!code) return;
  evaluate(code.get());
}

namespace {

// Calls os.<attribute path>(args...) and returns the result, or empty with the error dropped.
convert::Ref call_os(const char* submodule, const char* function, PyObject* args) {
  convert::Ref os(PyImport_ImportModule("os"));
  convert::Ref target = os;
  if (os && submodule) {
    target = convert::Ref(PyObject_GetAttrString(os.get(), submodule));
    if (target && !PyModule_Check(target.get())) target = convert::Ref();
  }
  convert::Ref fn(target ? PyObject_GetAttrString(target.get(), function) : nullptr);
  convert::Ref result(fn && args && PyCallable_Check(fn.get()) ? PyObject_CallObject(fn.get(), args) : nullptr);
  PyErr_Clear();
  return result;
}

}  // namespace

std::vector<std::string> list_directory(const std::string& path) {
  convert::Ref args(convert::tuple_of({convert::from_string(path)}));
  convert::Ref names = call_os(nullptr, "listdir", args.get());
  std::vector<std::string> out;
  if (names && !convert::to_string_list(names.get(), out)) out.clear();
  return out;
}

std::string join_path(const std::string& first, const std::string& second) {
  convert::Ref args(convert::tuple_of({convert::from_string(first), convert::from_string(second)}));
  convert::Ref joined = call_os("path", "join", args.get());
  std::string out;
  if (!joined || !convert::to_text(joined.get(), out)) return {};
  return out;
}

}  // namespace scripting
