/*
 * Lets scripts read and change the caption, fullscreen state, cursor, render mode, prompt and
 * clipboard, list display modes and save screenshots. Render mode, prompt, fullscreen flag and
 * mode list are read from AppState; caption, cursor and clipboard calls go on to the shell's
 * window functions.
 */
#include "renderer/view.h"
#include "scripting/convert.h"
#include "shell/app_state.h"
#include "shell/python/functions.h"
#include "shell/shell.h"
#include "shell/window.h"

namespace sv {
namespace {

// The one table of mode names, used both to report the mode and to recognise a script's word.
// `fill` shares the final return, so the function has a result for every value.
const char* mode_name(renderer::RenderMode m) {
  switch (m) {
    case renderer::RenderMode::line: return "line";
    case renderer::RenderMode::point: return "point";
    case renderer::RenderMode::fill: break;
  }
  return "fill";
}

}  // namespace

PyObject* setcaption(PyObject*, PyObject* const* args, Py_ssize_t nargs) {
  std::string text;
  // Without a string the old caption stays.
  if (first_string(args, nargs, text)) shell::set_caption(text);
  return convert::none();
}

PyObject* caption(PyObject*, PyObject* const*, Py_ssize_t) { return convert::from_string(shell::caption()); }

PyObject* isfullscreen(PyObject*, PyObject* const*, Py_ssize_t) {
  return convert::from_bool_long(shell::app().fullscreen);
}

PyObject* togglefullscreen(PyObject*, PyObject* const*, Py_ssize_t) {
  shell::toggle_fullscreen();
  return convert::none();
}

PyObject* togglecursor(PyObject*, PyObject* const*, Py_ssize_t) {
  shell::toggle_cursor();
  return convert::none();
}

PyObject* resolutions(PyObject*, PyObject* const*, Py_ssize_t) {
  std::vector<PyObject*> modes;
  // Each mode is a list inside the outer tuple, for example ([800, 600], [1280, 1024]), in the
  // order of display_modes.
  for (auto [width, height] : shell::app().display_modes)
    modes.push_back(convert::list_of({convert::from_int(width), convert::from_int(height)}));
  return convert::tuple_of(modes);
}

PyObject* setrendermode(PyObject*, PyObject* const* args, Py_ssize_t nargs) {
  std::string text;
  first_string(args, nargs, text);
  shell::AppState& a = shell::app();
  // The text is compared with each mode's name, so an unknown word matches none and leaves the
  // mode alone.
  for (renderer::RenderMode m : {renderer::RenderMode::fill, renderer::RenderMode::line, renderer::RenderMode::point}) {
    if (text != mode_name(m)) continue;
    // Compared before the assignment, so setting the current mode again asks for no redraw.
    if (a.render_mode != m) a.redraw = true;
    a.render_mode = m;
  }
  return convert::none();
}

PyObject* rendermode(PyObject*, PyObject* const*, Py_ssize_t) {
  return convert::from_string(mode_name(shell::app().render_mode));
}

PyObject* setprompt(PyObject*, PyObject* const* args, Py_ssize_t nargs) {
  std::string text;
  // The result is not checked, unlike in setcaption: unless first_string fills the text, the
  // prompt becomes empty.
  first_string(args, nargs, text);
  shell::app().prompt = text;
  return convert::none();
}

PyObject* prompt(PyObject*, PyObject* const*, Py_ssize_t) { return convert::from_string(shell::app().prompt); }

PyObject* clipboard(PyObject*, PyObject* const*, Py_ssize_t) { return convert::from_string(shell::clipboard_text()); }

PyObject* setclipboard(PyObject*, PyObject* const* args, Py_ssize_t nargs) {
  std::string text;
  if (first_string(args, nargs, text)) shell::set_clipboard_text(text);
  return convert::none();
}

PyObject* screenshot(PyObject*, PyObject* const* args, Py_ssize_t nargs) {
  std::string path;
  // Without a path the && stops before any file is written, and the script gets false.
  return convert::from_bool_long(first_string(args, nargs, path) && shell::screenshot(path));
}

}  // namespace sv
