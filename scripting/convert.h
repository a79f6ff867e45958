// Script value conversion shared by the kr, qv and sv modules.
//
// Every rule takes a borrowed object (null means "missing"), never raises and never leaves an
// error pending in the interpreter. Type tests are exact: subclasses fail.
#pragma once

#include <Python.h>

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <vector>

namespace convert {

// int (a value outside 32 bits gives -1), float (truncated; NaN or out of range gives
// -2147483648), bool (1 or 0).
bool to_int(PyObject* value, int32_t& out);
// Exact int only (no bool, no float), then as to_int: for ids, where 1.0 and True name nothing.
bool to_exact_int(PyObject* value, int32_t& out);
// float (rounded to 32 bits), int (out of 32 bits gives -1.0), bool (1.0 or 0.0).
bool to_float(PyObject* value, float& out);
// Exact str only: its UTF-8 bytes (surrogateescape) up to the first NUL.
bool to_exact_string(PyObject* value, std::string& out);
// str directly, anything else through str(); bytes up to the first NUL.
bool to_text(PyObject* value, std::string& out);
// Item `index` of an exact tuple when it is an exact int, by the integer rule; else -1.
int32_t tuple_int(PyObject* tuple, Py_ssize_t index);
// Exact tuple or exact list: every item by the text rule. The first failing item ends the
// conversion with false; the strings before it stay in `out`.
bool to_string_list(PyObject* value, std::vector<std::string>& out);

// Leading-fields pattern over a function's argument tuple. Each field is tried only while every
// field before it converted; `count()` is the number of leading fields that converted.
//   convert::Fields f(args);
//   f.text(name).integer(index);
//   if (f.count() < 2) return fallback;
class Fields {
public:
  // Over a tuple (anything else has no fields), or over a fast-call argument array.
  explicit Fields(PyObject* tuple);
  Fields(PyObject* const* items, Py_ssize_t size) : items_(items), size_(items ? size : 0) {}

  Fields& integer(int32_t& out) { return field(to_int, out); }
  Fields& exact_integer(int32_t& out) { return field(to_exact_int, out); }
  Fields& real(float& out) { return field(to_float, out); }
  Fields& text(std::string& out) { return field(to_exact_string, out); }
  Fields& any_text(std::string& out) { return field(to_text, out); }
  // Any present value, borrowed.
  Fields& any(PyObject*& out);
  // A field with a converter of the caller's own: bool convert(PyObject*, T&).
  template <class T, class Convert>
  Fields& field(Convert&& convert, T& out) {
    if (PyObject* v = take(); v && convert(v, out)) ++count_;
    else stopped_ = true;
    return *this;
  }

  int count() const { return count_; }
  // The item at `index` of the arguments, borrowed, or null: the one way bindings reach an
  // argument that no pattern reads.
  PyObject* at(Py_ssize_t index) const;
  Py_ssize_t size() const { return size_; }

private:
  PyObject* take();

  PyObject* const* items_ = nullptr;
  Py_ssize_t size_ = 0;
  Py_ssize_t next_ = 0;
  int count_ = 0;
  bool stopped_ = false;
};

// Result builders; each returns a new reference and never fails to the caller (on an
// allocation failure the error is cleared and None is returned, so no error is left pending).
PyObject* none();
PyObject* from_int(int64_t value);
PyObject* from_bool_long(bool value);  // the integers 1 and 0
PyObject* from_bool(bool value);       // True and False
PyObject* from_float(float value);
// A str of the bytes up to the first NUL, decoded as UTF-8 with surrogateescape.
PyObject* from_string(const std::string& bytes);
PyObject* from_string(const char* bytes);
PyObject* from_strings(const std::vector<std::string>& items);  // tuple of str
// The tuple builder: takes over the new references in `items` (a null item becomes None; all
// are released when the tuple cannot be made).
PyObject* tuple_of(std::span<PyObject* const> items);
inline PyObject* tuple_of(std::initializer_list<PyObject*> items) {
  return tuple_of(std::span<PyObject* const>(items.begin(), items.size()));
}
// The same for a list, where a function's result is a list.
PyObject* list_of(std::span<PyObject* const> items);
inline PyObject* list_of(std::initializer_list<PyObject*> items) {
  return list_of(std::span<PyObject* const>(items.begin(), items.size()));
}

// A binding function run so that no C++ exception leaves it: one (a failed allocation included)
// gives `Fallback()` with no error pending. For the function tables of kr, qv and sv.
template <PyObject* (*Body)(PyObject*, PyObject*), PyObject* (*Fallback)() = none>
PyObject* guarded(PyObject* self, PyObject* args) noexcept {
  try {
    return Body(self, args);
  } catch (...) {
    PyErr_Clear();
    return Fallback();
  }
}
template <PyObject* (*Body)(PyObject*, PyObject* const*, Py_ssize_t), PyObject* (*Fallback)() = none>
PyObject* guarded_fast(PyObject* self, PyObject* const* args, Py_ssize_t nargs) noexcept {
  try {
    return Body(self, args, nargs);
  } catch (...) {
    PyErr_Clear();
    return Fallback();
  }
}
PyObject* empty_tuple();
PyObject* empty_list();
PyObject* empty_string();
PyObject* false_result();

// Owned reference: RAII over a new reference.
class Ref {
public:
  Ref() = default;
  explicit Ref(PyObject* owned) : p_(owned) {}
  static Ref borrow(PyObject* p) { Py_XINCREF(p); return Ref(p); }
  Ref(const Ref& o) : p_(o.p_) { Py_XINCREF(p_); }
  Ref(Ref&& o) noexcept : p_(o.p_) { o.p_ = nullptr; }
  Ref& operator=(Ref o) noexcept { std::swap(p_, o.p_); return *this; }
  ~Ref() { Py_XDECREF(p_); }
  PyObject* get() const { return p_; }
  PyObject* release() { PyObject* p = p_; p_ = nullptr; return p; }
  explicit operator bool() const { return p_ != nullptr; }

private:
  PyObject* p_ = nullptr;
};

// Item `index` of anything that supports the sequence protocol, or empty. Owned, since a
// sequence may make its items on the fly.
Ref sequence_item(PyObject* value, Py_ssize_t index);

}  // namespace convert
