// Fuzz target: kr, qv and sv calls chosen by the input's bytes (drive.py decodes them), run in
// the embedded interpreter as scripts run them, without a window. Each input starts from fresh
// stores, empty hooks and a default application state, in an empty scratch directory.
#include "cellstore/python/kr.h"
#include "documents/python/handles.h"
#include "documents/python/qv.h"
#include "scripting/hooks.h"
#include "scripting/interpreter.h"
#include "shell/app_state.h"
#include "shell/python/sv.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

const std::vector<scripting::ModuleInit> modules = {
    {"kr", kr::PyInit_kr}, {"qv", qv::PyInit_qv}, {"sv", sv::PyInit_sv}};

PyObject* drive = nullptr;
fs::path scratch;  // holds `work`, the current directory, so "../name" stays inside too

constexpr scripting::Hook hooks_in_order[] = {scripting::Hook::refresh, scripting::Hook::input,
                                              scripting::Hook::shutdown, scripting::Hook::new_instance,
                                              scripting::Hook::rebuild};

// fuzz_run_hook(n): runs hook n (mod 5) as the shell would at its point.
PyObject* run_hook(PyObject*, PyObject* n) {
  long i = PyLong_Check(n) ? PyLong_AsLong(n) : 0;
  if (PyErr_Occurred()) return nullptr;
  scripting::run_hook(hooks_in_order[static_cast<unsigned long>(i) % 5]);
  Py_RETURN_NONE;
}
PyMethodDef run_hook_def = {"fuzz_run_hook", run_hook, METH_O, nullptr};

void fail(const char* what) {
  PyErr_Print();
  std::fprintf(stderr, "fuzz_scripting_calls: %s\n", what);
  std::abort();
}

void empty_scratch() {
  std::error_code ignored;
  for (const fs::path& dir : {scratch, scratch / "work"})
    for (const auto& e : fs::directory_iterator(dir, ignored))
      if (e.path().filename() != "work") fs::remove_all(e.path(), ignored);
}

void remove_scratch() {
  std::error_code ignored;
  fs::remove_all(scratch, ignored);
}

void fresh_state() {
  scripting::release_hooks();
  shell::app() = shell::AppState{};
  kr::forget_cells();
  cellstore::renew_space();
  documents::Registry& r = qv::store();
  while (!r.servers.empty()) r.destroy_server(r.servers.begin()->first);
  empty_scratch();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // Saves sync their files: on a memory file system that costs nothing.
  std::string name = fs::is_directory("/dev/shm") ? "/dev/shm/quenvale-fuzz-XXXXXX"
                                                   : "/tmp/quenvale-fuzz-XXXXXX";
  if (!mkdtemp(name.data())) fail("no scratch directory");
  scratch = name;
  fs::create_directory(scratch / "work");
  fs::current_path(scratch / "work");
  std::atexit(remove_scratch);
  scripting::set_application_directory((scratch / "work").string());
  shell::app().application_directory = (scratch / "work").string();
  if (!scripting::start_interpreter(modules)) fail("the interpreter did not start");
  scripting::import_modules(modules);

  PyObject* main_dict = PyModule_GetDict(PyImport_AddModule("__main__"));  // borrowed
  convert::Ref hook_function(PyCFunction_New(&run_hook_def, nullptr));
  if (!hook_function || PyDict_SetItemString(main_dict, "fuzz_run_hook", hook_function.get()) != 0)
    fail("no fuzz_run_hook");
  std::string text = scripting::read_text_file(QUENVALE_FUZZ_DRIVER);
  convert::Ref code = scripting::compile_text(text, QUENVALE_FUZZ_DRIVER);
  if (!code) fail("the driver did not compile");
  convert::Ref ran(PyEval_EvalCode(code.get(), main_dict, main_dict));
  if (!ran) fail("the driver did not load");
  drive = PyDict_GetItemString(main_dict, "fuzz_drive");  // borrowed; __main__ keeps it
  if (!drive) fail("the driver has no fuzz_drive");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  fresh_state();
  convert::Ref bytes(PyBytes_FromStringAndSize(reinterpret_cast<const char*>(data),
                                               static_cast<Py_ssize_t>(size)));
  convert::Ref done(PyObject_CallOneArg(drive, bytes.get()));
  if (!done) fail("an error escaped the driver");
  return 0;
}
