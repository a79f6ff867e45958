/*
 * Connects scripts to input queries, camera movement and coordinate conversion. Points cross the
 * border as tuples of three numbers: read_point unpacks one into a local Point and point_result
 * builds a new tuple of floats. Unsuitable arguments lead to None and not to an exception.
 */
#include <array>

#include "cellstore/python/kr.h"
#include "input/input.h"
#include "renderer/renderer.h"
#include "scripting/convert.h"
#include "scripting/sv/functions.h"

namespace sv {
namespace {

using Point = std::array<float, 3>;

// A tuple of three numbers by the float rule.
bool read_point(PyObject* value, Point& p) {
  // The exact check refuses lists and also subclasses of tuple, such as named tuples.
  if (!value || !PyTuple_CheckExact(value)) return false;
  convert::Fields f(value);
  // On false, `p` may be partly filled, so callers use it only after true.
  return f.real(p[0]).real(p[1]).real(p[2]).count() == 3;
}

PyObject* point_result(const Point& p) {
  return convert::tuple_of({convert::from_float(p[0]), convert::from_float(p[1]), convert::from_float(p[2])});
}

}  // namespace

PyObject* input(PyObject*, PyObject* const* args, Py_ssize_t nargs) {
  // The name before `::` is looked up among namespaces and types only, so the function `input`
  // does not hide the namespace `input`.
  return input::sv_input(convert::Fields(args, nargs));
}
PyObject* lastinput(PyObject*, PyObject* const*, Py_ssize_t) { return input::sv_lastinput(); }

// Window points with z 0 hit nothing and come back unchanged; the conversions proper need the
// picking machinery, which answers None until it exists.
PyObject* screentomodel(PyObject*, PyObject* const* args, Py_ssize_t nargs) {
  Point p;
  if (!read_point(convert::Fields(args, nargs).at(0), p)) return convert::none();
  // For example (10, 20, 0) comes back as (10.0, 20.0, 0.0).
  if (p[2] == 0) return point_result(p);
  return convert::none();
}

PyObject* modeltoscreen(PyObject*, PyObject* const*, Py_ssize_t) { return convert::none(); }

PyObject* modeltomodel(PyObject*, PyObject* const* args, Py_ssize_t nargs) {
  PyObject* value = nullptr;
  cellstore::Cell* from = nullptr;
  cellstore::Cell* to = nullptr;
  convert::Fields f(args, nargs);
  f.any(value).field(kr::read_cell, from).field(kr::read_cell, to);
  Point p;
  if (!read_point(value, p)) return convert::none();
  // A count of 1 means that the point was read but neither cell, so there is nothing to convert
  // between.
  if (f.count() == 1) return point_result(p);
  return convert::none();
}

PyObject* hittest(PyObject*, PyObject* const*, Py_ssize_t) { return convert::none(); }

PyObject* view(PyObject*, PyObject* const*, Py_ssize_t) { return convert::none(); }

PyObject* movecamera(PyObject*, PyObject* const* args, Py_ssize_t nargs) {
  Point p;
  // Anything short of three readable numbers, an empty call included, sends the camera home.
  if (convert::Fields(args, nargs).real(p[0]).real(p[1]).real(p[2]).count() == 3)
    renderer::move_camera(p[0], p[1], p[2]);
  else
    renderer::camera_home();
  return convert::none();
}

PyObject* rotatecamera(PyObject*, PyObject* const* args, Py_ssize_t nargs) {
  Point p;
  // Unlike movecamera, an incomplete call changes nothing.
  if (convert::Fields(args, nargs).real(p[0]).real(p[1]).real(p[2]).count() == 3)
    renderer::rotate_camera(p[0], p[1], p[2]);
  return convert::none();
}

}  // namespace sv
