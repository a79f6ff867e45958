/*
 * Gives scripts the scene root, the focus, the selection, the clock and the sworph speed. The
 * setters mostly write fields of the shared AppState and return None even when their arguments do
 * not fit. Nothing is drawn here: updatescene only leaves a request, which the next frame_refresh
 * takes up.
 */
#include "cellstore/python/kr.h"
#include "renderer/sworph.h"
#include "scripting/convert.h"
#include "shell/python/functions.h"
#include "shell/app_state.h"
#include "shell/clock.h"

namespace sv {
namespace {

PyObject* set_selection(convert::Fields f, bool begin, bool end) {
  std::string text;
  int32_t index = 0;
  // Both text and index are needed; with fewer, neither end changes.
  if (f.text(text).integer(index).count() < 2) return convert::none();
  shell::AppState& a = shell::app();
  // setselect passes both flags, so both ends get the same text and index.
  if (begin) a.select_begin_text = text, a.select_begin_index = index;
  if (end) a.select_end_text = text, a.select_end_index = index;
  return convert::none();
}

}  // namespace

PyObject* updatescene(PyObject*, PyObject* const* args, Py_ssize_t nargs) {
  shell::AppState& a = shell::app();
  // Without an argument the root stays as it is and only the update is requested.
  if (PyObject* target = convert::Fields(args, nargs).at(0)) a.root = cellstore::CellRef(kr::cell_of(target));
  a.update_request = true;
  return convert::none();
}

PyObject* scene(PyObject*, PyObject* const*, Py_ssize_t) { return kr::handle(shell::app().root.get()); }

PyObject* setfocus(PyObject*, PyObject* const* args, Py_ssize_t nargs) {
  convert::Fields f(args, nargs);
  cellstore::Cell* cell = kr::cell_of(f.at(0));
  if (!cell) return convert::none();
  int32_t index = 0;
  // A missing or unusable index becomes 0 and the focus is still set.
  if (!convert::to_int(f.at(1), index)) index = 0;
  shell::AppState& a = shell::app();
  a.focus = cellstore::CellRef(cell);
  a.focus_index = index;
  return convert::none();
}

PyObject* focus(PyObject*, PyObject* const*, Py_ssize_t) {
  const shell::AppState& a = shell::app();
  return convert::tuple_of({kr::handle(a.focus.get()), convert::from_int(a.focus_index)});
}

PyObject* frametime(PyObject*, PyObject* const*, Py_ssize_t) { return convert::from_int(shell::app().frame_time); }

PyObject* time(PyObject*, PyObject* const*, Py_ssize_t) {
  // Scripts poll the clock in tight loops: within one millisecond the same int serves.
  // A plain pointer, not a Ref: nothing may release it after the interpreter has gone.
  static uint32_t last_ms = 0;
  static PyObject* last = nullptr;
  uint32_t now = shell::ticks();
  // The null test covers the first call, when `now` could equal the initial 0.
  if (!last || now != last_ms) {
    // Stores the new int before releasing the old one, and accepts the null of the first call.
    Py_XSETREF(last, convert::from_int(now));
    last_ms = now;
  }
  // The caller gets a reference of its own; the static pointer keeps the other.
  return Py_NewRef(last);
}

PyObject* setselectbegin(PyObject*, PyObject* const* args, Py_ssize_t nargs) {
  return set_selection({args, nargs}, true, false);
}
PyObject* setselectend(PyObject*, PyObject* const* args, Py_ssize_t nargs) { return set_selection({args, nargs}, false, true); }
PyObject* setselect(PyObject*, PyObject* const* args, Py_ssize_t nargs) { return set_selection({args, nargs}, true, true); }

PyObject* setsworphspeed(PyObject*, PyObject* const* args, Py_ssize_t nargs) {
  float duration;
  if (convert::Fields(args, nargs).real(duration).count() == 1) renderer::set_duration(duration);
  return convert::none();
}

}  // namespace sv
