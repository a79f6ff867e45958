/*
 * Converts Python objects to C++ values and back for binding functions. Incoming conversions test
 * the type, write the result through a reference and report failure as false, clearing the
 * interpreter error that a failed Python call left. Fields chains such conversions over an
 * argument tuple and stops at the first that fails. Outgoing builders return new references and
 * fall back to None when Python cannot make the object. Both directions use surrogateescape, so
 * bytes that are not valid UTF-8 survive a round trip. The callers must hold the interpreter lock.
 */
#include "scripting/convert.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace convert {
namespace {

// Bytes of a str up to its first NUL; false (error cleared) when the str cannot be encoded.
bool str_bytes(PyObject* str, std::string& out) {
  // Most strings have a cached UTF-8 form; only those holding escaped bytes need encoding.
  Py_ssize_t size = 0;
  if (const char* utf8 = PyUnicode_AsUTF8AndSize(str, &size)) {
    out.assign(utf8, strnlen(utf8, static_cast<size_t>(size)));
    return true;
  }
  // A str with lone surrogates ends up here; the pending error has to go before the second
  // encoding is tried.
  PyErr_Clear();
  Ref bytes(PyUnicode_AsEncodedString(str, "utf-8", "surrogateescape"));
  if (!bytes) {
    PyErr_Clear();
    return false;
  }
  const char* data = PyBytes_AS_STRING(bytes.get());
  out.assign(data, strnlen(data, static_cast<size_t>(PyBytes_GET_SIZE(bytes.get()))));
  return true;
}

// Expects an int object and returns true even when the value does not fit: 2147483648 gives -1,
// the same as a real -1. The error check separates a genuine -1 from a failed call.
bool long_value(PyObject* value, int32_t& out) {
  int overflow = 0;
  long long v = PyLong_AsLongLongAndOverflow(value, &overflow);
  if (overflow || (v == -1 && PyErr_Occurred()) || v < std::numeric_limits<int32_t>::min() ||
      v > std::numeric_limits<int32_t>::max()) {
    PyErr_Clear();
    out = -1;
    return true;
  }
  out = static_cast<int32_t>(v);
  return true;
}

}  // namespace

bool to_int(PyObject* value, int32_t& out) {
  if (!value) return false;
  // The exact int test below rejects True and False, since bool is a subclass of int, so they need
  // a case of their own.
  if (PyBool_Check(value)) {
    out = value == Py_True ? 1 : 0;
    return true;
  }
  if (PyLong_CheckExact(value)) return long_value(value, out);
  if (PyFloat_CheckExact(value)) {
    // The open bounds let through whatever truncates into range: 2147483647.9 becomes 2147483647
    // and -2147483648.9 becomes -2147483648.
    double d = PyFloat_AS_DOUBLE(value);
    // Beyond 32 bits (NaN included) the conversion gives the most negative integer.
    if (!(d > -2147483649.0 && d < 2147483648.0)) out = std::numeric_limits<int32_t>::min();
    else out = static_cast<int32_t>(d);
    return true;
  }
  return false;
}

bool to_exact_int(PyObject* value, int32_t& out) { return value && PyLong_CheckExact(value) && long_value(value, out); }

bool to_float(PyObject* value, float& out) {
  if (!value) return false;
  if (PyBool_Check(value)) {
    out = value == Py_True ? 1.0f : 0.0f;
    return true;
  }
  if (PyFloat_CheckExact(value)) {
    out = static_cast<float>(PyFloat_AS_DOUBLE(value));
    return true;
  }
  if (PyLong_CheckExact(value)) {
    int32_t i;
    // Going through 32 bits keeps the integer rule: 2**40 arrives as -1.0, not as a large float.
    // The result can be ignored because it is always true.
    long_value(value, i);
    out = static_cast<float>(i);
    return true;
  }
  return false;
}

bool to_exact_string(PyObject* value, std::string& out) {
  return value && PyUnicode_CheckExact(value) && str_bytes(value, out);
}

bool to_text(PyObject* value, std::string& out) {
  if (!value) return false;
  if (PyUnicode_CheckExact(value)) return str_bytes(value, out);
  // str() can run Python code of the object's class, which may raise or change other objects.
  Ref str(PyObject_Str(value));
  if (!str) {
    PyErr_Clear();
    return false;
  }
  return str_bytes(str.get(), out);
}

Ref sequence_item(PyObject* value, Py_ssize_t index) {
  // Negative indices are refused here because PySequence_GetItem would count them from the end.
  if (!value || index < 0 || !PySequence_Check(value)) return Ref();
  Py_ssize_t size = PySequence_Size(value);
  if (size < 0 || index >= size) {
    PyErr_Clear();
    return Ref();
  }
  Ref item(PySequence_GetItem(value, index));
  if (!item) PyErr_Clear();
  return item;
}

int32_t tuple_int(PyObject* tuple, Py_ssize_t index) {
  // A caller cannot tell a missing item from a stored -1.
  if (!tuple || !PyTuple_CheckExact(tuple) || index < 0 || index >= PyTuple_GET_SIZE(tuple)) return -1;
  PyObject* item = PyTuple_GET_ITEM(tuple, index);
  if (!PyLong_CheckExact(item)) return -1;
  int32_t out;
  long_value(item, out);
  return out;
}

bool to_string_list(PyObject* value, std::vector<std::string>& out) {
  if (!value) return false;
  bool tuple = PyTuple_CheckExact(value);
  if (!tuple && !PyList_CheckExact(value)) return false;
  // A list may shrink while str() of an item runs arbitrary code: re-read the size each step.
  for (Py_ssize_t i = 0; i < Py_SIZE(value); ++i) {
    // Holding a reference keeps the item alive if its own str() removes it from the list.
    Ref item = Ref::borrow(tuple ? PyTuple_GET_ITEM(value, i) : PyList_GET_ITEM(value, i));
    std::string s;
    if (!to_text(item.get(), s)) return false;
    out.push_back(std::move(s));
  }
  return true;
}

// The items are borrowed straight from the tuple's storage, so the tuple must outlive this object.
// Tuple subclasses are accepted here.
Fields::Fields(PyObject* tuple) {
  if (tuple && PyTuple_Check(tuple)) {
    items_ = PySequence_Fast_ITEMS(tuple);
    size_ = PyTuple_GET_SIZE(tuple);
  }
}

PyObject* Fields::at(Py_ssize_t index) const { return index >= 0 && index < size_ ? items_[index] : nullptr; }

// Running past the end gives null, which makes field() stop the chain, so later fields leave their
// outputs untouched.
PyObject* Fields::take() {
  if (stopped_) return nullptr;
  return at(next_++);
}

Fields& Fields::any(PyObject*& out) {
  // This converter cannot fail, so None counts as a value; only an absent argument or an earlier
  // stop ends the chain.
  return field([](PyObject* v, PyObject*& o) { o = v; return true; }, out);
}

namespace {
PyObject* or_none(PyObject* result) {
  if (result) return result;
  PyErr_Clear();
  Py_RETURN_NONE;
}
}  // namespace

PyObject* none() { Py_RETURN_NONE; }
PyObject* empty_tuple() { return tuple_of({}); }
PyObject* empty_list() { return list_of({}); }
PyObject* empty_string() { return from_string(""); }
PyObject* false_result() { return from_bool(false); }
PyObject* from_int(int64_t value) { return or_none(PyLong_FromLongLong(value)); }
PyObject* from_bool_long(bool value) { return from_int(value ? 1 : 0); }
PyObject* from_bool(bool value) { return PyBool_FromLong(value); }
PyObject* from_float(float value) { return or_none(PyFloat_FromDouble(value)); }

PyObject* from_string(const char* bytes) {
  if (!bytes) bytes = "";
  // A byte such as 0xFF becomes the lone surrogate U+DCFF, which str_bytes turns back into 0xFF.
  return or_none(PyUnicode_DecodeUTF8(bytes, static_cast<Py_ssize_t>(std::strlen(bytes)), "surrogateescape"));
}

PyObject* from_string(const std::string& bytes) { return from_string(bytes.c_str()); }

PyObject* from_strings(const std::vector<std::string>& items) {
  std::vector<PyObject*> out;
  out.reserve(items.size());
  // from_string gives None on failure, so each entry is a real reference, and tuple_of takes them
  // over.
  for (const std::string& item : items) out.push_back(from_string(item));
  return tuple_of(out);
}

namespace {

// Shared by tuples and lists: New makes a sequence of fixed length, and Set fills a slot and takes
// over the reference.
template <PyObject* (*New)(Py_ssize_t), void (*Set)(PyObject*, Py_ssize_t, PyObject*)>
PyObject* sequence_of(std::span<PyObject* const> items) {
  PyObject* sequence = New(static_cast<Py_ssize_t>(items.size()));
  if (!sequence) {
    // The references were handed over by the caller, so they are released even though no sequence
    // was made.
    for (PyObject* item : items) Py_XDECREF(item);
    return or_none(nullptr);
  }
  Py_ssize_t i = 0;
  for (PyObject* item : items) Set(sequence, i++, item ? item : none());
  return sequence;
}

// PyTuple_SET_ITEM and PyList_SET_ITEM may be macros, which cannot be template arguments, hence
// these functions. They do not release an old item, so they suit only newly made sequences.
void tuple_set(PyObject* t, Py_ssize_t i, PyObject* item) { PyTuple_SET_ITEM(t, i, item); }
void list_set(PyObject* l, Py_ssize_t i, PyObject* item) { PyList_SET_ITEM(l, i, item); }

}  // namespace

PyObject* tuple_of(std::span<PyObject* const> items) { return sequence_of<PyTuple_New, tuple_set>(items); }
PyObject* list_of(std::span<PyObject* const> items) { return sequence_of<PyList_New, list_set>(items); }

}  // namespace convert
