/*
 * Lets scripts read and change the scene root, focus, selection, frame time and sworph duration
 * kept in shell::app(). Setters answer None whether or not they accepted their arguments, so a
 * script gets no sign of a refused call. Cells are stored as CellRef and handed back as Python
 * handles.
 */
#include "cellstore/python/kr.h"
#include "scripting/convert.h"
#include "scripting/sv/functions.h"
#include "shell/app_state.h"

#include <SDL.h>

namespace sv {
namespace {

PyObject* set_selection(PyObject* args, bool begin, bool end) {
  std::string text;
  int32_t index = 0;
  convert::Fields f(args);
  // Both values are read into locals first, so a missing or unreadable index leaves the old
  // selection whole, text included.
  if (f.text(text).integer(index).count() < 2) return convert::none();
  shell::AppState& a = shell::app();
  if (begin) a.select_begin_text = text, a.select_begin_index = index;
  if (end) a.select_end_text = text, a.select_end_index = index;
  return convert::none();
}

}  // namespace

PyObject* updatescene(PyObject*, PyObject* args) {
  shell::AppState& a = shell::app();
  // Without an argument the root stays as it is and only the update is requested.
  if (PyObject* target = convert::Fields(args).at(0)) a.root = cellstore::CellRef(kr::cell_of(target));
  a.update_request = true;
  return convert::none();
}

PyObject* scene(PyObject*, PyObject*) { return kr::handle(shell::app().root.get()); }

PyObject* setfocus(PyObject*, PyObject* args) {
  convert::Fields f(args);
  cellstore::Cell* cell = kr::cell_of(f.at(0));
  // Leaves before anything is written, so a call without a cell keeps the old focus and its index.
  if (!cell) return convert::none();
  int32_t index = 0;
  // An unreadable index counts as 0 and does not keep the previous one, which belonged to another
  // focus.
  if (!convert::to_int(f.at(1), index)) index = 0;
  shell::AppState& a = shell::app();
  a.focus = cellstore::CellRef(cell);
  a.focus_index = index;
  return convert::none();
}

PyObject* focus(PyObject*, PyObject*) {
  const shell::AppState& a = shell::app();
  return convert::tuple_of({kr::handle(a.focus.get()), convert::from_int(a.focus_index)});
}

PyObject* frametime(PyObject*, PyObject*) { return convert::from_int(shell::app().frame_time); }

PyObject* time(PyObject*, PyObject*) { return convert::from_int(SDL_GetTicks()); }

PyObject* setselectbegin(PyObject*, PyObject* args) { return set_selection(args, true, false); }
PyObject* setselectend(PyObject*, PyObject* args) { return set_selection(args, false, true); }
PyObject* setselect(PyObject*, PyObject* args) { return set_selection(args, true, true); }

PyObject* setsworphspeed(PyObject*, PyObject* args) {
  float duration;
  // `duration` has no initial value, so it may be used only once the count proves it was read.
  if (convert::Fields(args).real(duration).count() == 1) shell::app().sworph_duration = duration;
  return convert::none();
}

}  // namespace sv
