/*
 * Bindings through which scripts list fonts, play a sound, read the arguments and end the program.
 */
#include "renderer/fonts.h"
#include "scripting/convert.h"
#include "shell/python/functions.h"
#include "shell/app_state.h"
#include "shell/sound.h"

namespace sv {

PyObject* fonts(PyObject*, PyObject* const*, Py_ssize_t) {
  std::vector<std::string> names;
  for (const auto& entry : renderer::font_table()) names.push_back(entry.first);
  return convert::from_strings(names);
}

PyObject* playsound(PyObject*, PyObject* const* args, Py_ssize_t nargs) {
  std::string path;
  // Arguments that first_string rejects play nothing, and the script still gets None.
  if (first_string(args, nargs, path)) shell::play_sound(path);
  return convert::none();
}

PyObject* exit(PyObject*, PyObject* const*, Py_ssize_t) {
  // Only clears the flag: the calling script runs on, and main_loop stops when it next checks.
  shell::app().running = false;
  return convert::none();
}

PyObject* args(PyObject*, PyObject* const*, Py_ssize_t) { return convert::from_strings(shell::app().arguments); }

PyObject* debug(PyObject*, PyObject* const*, Py_ssize_t) { return convert::none(); }

}  // namespace sv
