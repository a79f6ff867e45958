/*
 * Lets scripts run, load, compile and execute other scripts, and install the hooks the shell
 * calls. The text from load can go to compile, and the code from there to execute; loadcompile
 * joins the first two steps. Arguments that do not fit give None, as do failed compilations and
 * evaluations.
 */
#include "renderer/sworph.h"
#include "scripting/convert.h"
#include "scripting/hooks.h"
#include "scripting/interpreter.h"
#include "shell/python/functions.h"
#include "shell/app_state.h"

namespace sv {
PyObject* runscript(PyObject*, PyObject* const* args, Py_ssize_t nargs) {
  std::string path;
  if (first_string(args, nargs, path)) scripting::run_script_file(path);
  return convert::none();
}

PyObject* setinputscript(PyObject*, PyObject* const* args, Py_ssize_t nargs) {
  // The five setters differ only in the hook they name; the first argument is handed to set_hook,
  // whose result goes back to the script.
  return scripting::set_hook(scripting::Hook::input, convert::Fields(args, nargs).at(0));
}
PyObject* setrefreshscript(PyObject*, PyObject* const* args, Py_ssize_t nargs) {
  return scripting::set_hook(scripting::Hook::refresh, convert::Fields(args, nargs).at(0));
}
PyObject* setshutdownscript(PyObject*, PyObject* const* args, Py_ssize_t nargs) {
  return scripting::set_hook(scripting::Hook::shutdown, convert::Fields(args, nargs).at(0));
}
PyObject* setnewinstancescript(PyObject*, PyObject* const* args, Py_ssize_t nargs) {
  return scripting::set_hook(scripting::Hook::new_instance, convert::Fields(args, nargs).at(0));
}
PyObject* setrebuildscript(PyObject*, PyObject* const* args, Py_ssize_t nargs) {
  return scripting::set_hook(scripting::Hook::rebuild, convert::Fields(args, nargs).at(0));
}

PyObject* rebuild(PyObject*, PyObject* const* args, Py_ssize_t nargs) {
  shell::AppState& a = shell::app();
  // Set before the arguments are read, so the rebuild happens with or without a duration. It is
  // only a flag: the hook runs in the next frame_refresh, and several calls before then cause one
  // rebuild.
  a.rebuild_request = true;
  float duration;
  if (convert::Fields(args, nargs).real(duration).count() == 1) renderer::set_duration(duration);
  return convert::none();
}

PyObject* load(PyObject*, PyObject* const* args, Py_ssize_t nargs) {
  std::string path;
  if (!first_string(args, nargs, path)) return convert::none();
  return convert::from_string(scripting::read_text_file(path));
}

PyObject* compile(PyObject*, PyObject* const* args, Py_ssize_t nargs) {
  std::string text, name = "<Script>";
  // Only the text is required; without a second argument the name stays "<Script>".
  if (convert::Fields(args, nargs).text(text).text(name).count() < 1) return convert::none();
  convert::Ref code = scripting::compile_text(text, name);
  // release passes the reference on to the caller; without it the Ref would drop it on return.
  return code ? code.release() : convert::none();
}

PyObject* execute(PyObject*, PyObject* const* args, Py_ssize_t nargs) {
  // An evaluation that yields no object gives None, so the script cannot tell it from a result of
  // None.
  convert::Ref result = scripting::evaluate(convert::Fields(args, nargs).at(0));
  return result ? result.release() : convert::none();
}

PyObject* loadcompile(PyObject*, PyObject* const* args, Py_ssize_t nargs) {
  std::string path;
  if (!first_string(args, nargs, path)) return convert::none();
  // The path doubles as the code's name, so tracebacks point to the file.
  convert::Ref code = scripting::compile_text(scripting::read_text_file(path), path);
  return code ? code.release() : convert::none();
}

}  // namespace sv
