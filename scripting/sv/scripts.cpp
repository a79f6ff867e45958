/*
 * Gives scripts the means to load, compile and run other scripts, mostly by passing arguments on
 * to the interpreter's services. Compile errors and exceptions are printed there and come back as
 * None, so the calling script goes on.
 */
#include "scripting/convert.h"
#include "scripting/hooks.h"
#include "scripting/interpreter.h"
#include "scripting/sv/functions.h"
#include "shell/app_state.h"

namespace sv {
namespace {

// The first argument when it is a str.
bool path_argument(PyObject* args, std::string& path) { return convert::Fields(args).text(path).count() == 1; }

}  // namespace

PyObject* runscript(PyObject*, PyObject* args) {
  std::string path;
  if (path_argument(args, path)) scripting::run_script_file(path);
  return convert::none();
}

PyObject* setinputscript(PyObject*, PyObject* args) { return scripting::set_hook(scripting::Hook::input, args); }
PyObject* setrefreshscript(PyObject*, PyObject* args) { return scripting::set_hook(scripting::Hook::refresh, args); }
PyObject* setshutdownscript(PyObject*, PyObject* args) { return scripting::set_hook(scripting::Hook::shutdown, args); }
PyObject* setnewinstancescript(PyObject*, PyObject* args) {
  return scripting::set_hook(scripting::Hook::new_instance, args);
}
PyObject* setrebuildscript(PyObject*, PyObject* args) { return scripting::set_hook(scripting::Hook::rebuild, args); }

PyObject* rebuild(PyObject*, PyObject* args) {
  shell::AppState& a = shell::app();
  // Set before the argument is looked at: the rebuild happens with or without a new duration.
  a.rebuild_request = true;
  float duration;
  if (convert::Fields(args).real(duration).count() == 1) a.sworph_duration = duration;
  return convert::none();
}

PyObject* load(PyObject*, PyObject* args) {
  std::string path;
  if (!path_argument(args, path)) return convert::none();
  // A file that cannot be opened gives an empty str; None means the path argument was unsuitable.
  return convert::from_string(scripting::read_text_file(path));
}

PyObject* compile(PyObject*, PyObject* args) {
  // The name is optional: compile("x = 1") reads one field and keeps "<Script>" for tracebacks.
  std::string text, name = "<Script>";
  if (convert::Fields(args).text(text).text(name).count() < 1) return convert::none();
  convert::Ref code = scripting::compile_text(text, name);
  return code ? code.release() : convert::none();
}

PyObject* execute(PyObject*, PyObject* args) {
  convert::Ref result = scripting::evaluate(convert::Fields(args).at(0));
  // None does not tell failure from success, since code compiled in file mode also evaluates to
  // None.
  return result ? result.release() : convert::none();
}

PyObject* loadcompile(PyObject*, PyObject* args) {
  std::string path;
  if (!path_argument(args, path)) return convert::none();
  // The path is used as given, relative to the process's working directory, while runscript puts
  // the application directory in front. An unreadable file compiles as empty text, giving a code
  // object that does nothing.
  convert::Ref code = scripting::compile_text(scripting::read_text_file(path), path);
  return code ? code.release() : convert::none();
}

}  // namespace sv
