/*
 * Gives scripts device input, picking, camera moves and conversions between window, world and cell
 * coordinates. The functions read their arguments through convert::Fields, call input, renderer or
 * shell, and build a new tuple or None as the result. Arguments that do not fit lead to zeros,
 * None or the camera's home position. The conversions to and from the window use the view of the
 * last drawn frame, so a camera move counts there only once a frame has been drawn with it.
 */
#include <array>

#include "cellstore/python/kr.h"
#include "input/input.h"
#include "renderer/conversion.h"
#include "renderer/renderer.h"
#include "scripting/convert.h"
#include "shell/app_state.h"
#include "shell/python/functions.h"
#include "shell/shell.h"

namespace sv {
namespace {

using Point = std::array<float, 3>;

// A tuple of three numbers by the float rule.
bool read_point(PyObject* value, Point& p) {
  // A missing argument arrives as null and is refused here, as is a list. On false p may be partly
  // or wholly unset, so callers must return before reading it.
  if (!value || !PyTuple_CheckExact(value)) return false;
  convert::Fields f(value);
  return f.real(p[0]).real(p[1]).real(p[2]).count() == 3;
}

PyObject* point_result(const Point& p) {
  return convert::tuple_of({convert::from_float(p[0]), convert::from_float(p[1]), convert::from_float(p[2])});
}

}  // namespace

PyObject* input(PyObject*, PyObject* const* args, Py_ssize_t nargs) {
  convert::Fields f(args, nargs);
  std::string device, control;
  int32_t index = 0;
  f.text(device).integer(index).text(control);
  // The fallback pair holds ints, while a successful read gives floats.
  auto zeros = [] { return convert::tuple_of({convert::from_int(0), convert::from_int(0)}); };
  if (f.count() < 3) return zeros();
  int32_t which = -1;
  std::string name;
  // The fourth argument may be a control's name or its number: an exact string is tried first,
  // then a number. An explicit -1 counts as no number and, with no name either, gives zeros.
  if (PyObject* fourth = f.at(3); fourth && !convert::to_exact_string(fourth, name)) convert::to_int(fourth, which);
  if (which == -1) {
    if (name.empty()) return zeros();
    which = input::named_control(device, control, name);
  }
  float value = 0, change = 0;
  if (!input::control_value(device, index, control, which, value, change)) return zeros();
  return convert::tuple_of({convert::from_float(value), convert::from_float(change)});
}

PyObject* lastinput(PyObject*, PyObject* const*, Py_ssize_t) {
  const input::LastInput& r = input::last_input();
  // A zero character becomes an empty string; without the test, scripts would get a string of one
  // NUL.
  std::string character = r.character ? std::string(1, r.character) : std::string();
  // The control's type depends on the device: a key name for the keyboard, a number otherwise.
  PyObject* control = r.device == "keyboard" ? convert::from_string(input::key_name(r.control_index))
                                             : convert::from_int(r.control_index);
  return convert::tuple_of({convert::from_string(r.device), convert::from_int(r.device_index),
                            convert::from_string(r.control), control, convert::from_float(r.value),
                            convert::from_string(character)});
}

// Window points with z 0 hit nothing and come back unchanged. A step through a cell without a
// vunit leaves the point as it was; a point with no image (not finite, no frame drawn yet) gives
// None.
PyObject* screentomodel(PyObject*, PyObject* const* args, Py_ssize_t nargs) {
  convert::Fields f(args, nargs);
  Point p;
  if (!read_point(f.at(0), p)) return convert::none();
  // hittest reports z 0 for a miss, so its point can be passed straight in.
  if (p[2] == 0) return point_result(p);
  renderer::Vec3 world;
  if (!renderer::screen_to_model(renderer::last_frame_view(), {p[0], p[1], p[2]}, world)) return convert::none();
  // Without a cell the result stays in world coordinates.
  if (cellstore::Cell* cell = kr::cell_of(f.at(1))) renderer::world_to_local(cell, world, world);
  return point_result({world.x, world.y, world.z});
}

PyObject* modeltoscreen(PyObject*, PyObject* const* args, Py_ssize_t nargs) {
  convert::Fields f(args, nargs);
  Point p;
  if (!read_point(f.at(0), p)) return convert::none();
  renderer::Vec3 point{p[0], p[1], p[2]}, window;
  // The reverse order of screentomodel: the cell's coordinates are taken to world first, since the
  // view projects world points.
  if (cellstore::Cell* cell = kr::cell_of(f.at(1))) renderer::local_to_world(cell, point, point);
  if (!renderer::model_to_screen(renderer::last_frame_view(), point, window)) return convert::none();
  return point_result({window.x, window.y, window.z});
}

// Goes by way of world space: out of `from`, then into `to`. A null `from` means the point is
// already in world coordinates, a null `to` leaves it there. No view is involved, so this works
// before the first frame.
PyObject* modeltomodel(PyObject*, PyObject* const* args, Py_ssize_t nargs) {
  PyObject* value = nullptr;
  cellstore::Cell* from = nullptr;
  cellstore::Cell* to = nullptr;
  convert::Fields f(args, nargs);
  f.any(value).field(kr::read_cell, from).field(kr::read_cell, to);
  Point p;
  if (!read_point(value, p)) return convert::none();
  renderer::Vec3 point{p[0], p[1], p[2]};
  if (from) renderer::local_to_world(from, point, point);
  if (to) renderer::world_to_local(to, point, point);
  return point_result({point.x, point.y, point.z});
}

// At the mouse position, as the devices last polled it.
PyObject* hittest(PyObject*, PyObject* const*, Py_ssize_t) {
  // `change` only fills the call's last parameter; the hit test needs just the position.
  float x = 0, y = 0, change = 0;
  input::control_value("mouse", 0, "axis", 0, x, change);
  input::control_value("mouse", 0, "axis", 1, y, change);
  const shell::Hit hit = shell::hit_test(static_cast<int>(x), static_cast<int>(y));
  return convert::tuple_of(
      {point_result({hit.x, hit.y, hit.z}), kr::handle(hit.cell), convert::from_int(hit.character)});
}

PyObject* view(PyObject*, PyObject* const*, Py_ssize_t) { return convert::none(); }

PyObject* movecamera(PyObject*, PyObject* const* args, Py_ssize_t nargs) {
  Point p;
  shell::AppState& a = shell::app();
  // Anything but three numbers, including no arguments, sends the camera home and redraws. A real
  // move redraws only when move_camera returns true.
  if (convert::Fields(args, nargs).real(p[0]).real(p[1]).real(p[2]).count() != 3) {
    renderer::camera_home();
    a.redraw = true;
  } else if (renderer::move_camera(p[0], p[1], p[2])) {
    a.redraw = true;
  }
  return convert::none();
}

PyObject* rotatecamera(PyObject*, PyObject* const* args, Py_ssize_t nargs) {
  Point p;
  // Unlike movecamera, a call without three numbers changes nothing.
  if (convert::Fields(args, nargs).real(p[0]).real(p[1]).real(p[2]).count() == 3 &&
      renderer::rotate_camera(p[0], p[1], p[2]))
    shell::app().redraw = true;
  return convert::none();
}

}  // namespace sv
