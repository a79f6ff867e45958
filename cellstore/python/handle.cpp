// The kr.Cell handle: holds one reference on a cell for as long as the script keeps it.
#include "cellstore/python/values.h"

#include <cstring>

namespace kr {
namespace {

// A handle made by handle() has a non-null cell until dealloc, so the slots below read it without
// checking.
struct Handle {
  PyObject_HEAD
  cellstore::Cell* cell;
};

// Null until cell_type() first succeeds, and until then is_handle() is false for every value.
PyTypeObject* type = nullptr;

const cellstore::Slice* slice_of(PyObject* self) { return reinterpret_cast<Handle*>(self)->cell->slice; }

void dealloc(PyObject* self) {
  auto* h = reinterpret_cast<Handle*>(self);
  cellstore::CellRef::release(h->cell);
  h->cell = nullptr;
  // The type is read before tp_free, which ends self's memory. Instances of a heap type own a
  // reference on it, so that is dropped last.
  PyTypeObject* t = Py_TYPE(self);
  t->tp_free(self);
  Py_DECREF(t);
}

PyObject* getattro(PyObject* self, PyObject* name) {
  const char* n = PyUnicode_Check(name) ? PyUnicode_AsUTF8(name) : nullptr;
  if (!n) {
    // A name with no UTF-8 form, such as a lone surrogate, sets an error; it is cleared because
    // None is returned instead.
    PyErr_Clear();
    return convert::none();
  }
  // Python's own names keep their normal lookup.
  if (std::strncmp(n, "__", 2) == 0) return PyObject_GenericGetAttr(self, name);
  const cellstore::Slice* s = slice_of(self);
  if (std::strcmp(n, "id") == 0) return convert::from_int(reinterpret_cast<Handle*>(self)->cell->id);
  if (std::strcmp(n, "slice") == 0) return convert::from_string(s->name);
  if (std::strcmp(n, "account") == 0) return convert::from_string(s->account->name);
  if (std::strcmp(n, "server") == 0) return convert::from_string(s->account->server->name);
  // An unknown name gives None, not AttributeError, so hasattr() is true for it.
  return convert::none();
}

// Orders by id inside one slice and by container across slices. Only the same cell gives 0, so
// equality means identity.
int compare(const cellstore::Cell* a, const cellstore::Cell* b) {
  if (a == b) return 0;
  if (a->slice == b->slice) return a->id < b->id ? -1 : 1;
  return cellstore::compare_containers(a->slice, b->slice) < 0 ? -1 : 1;
}

PyObject* richcompare(PyObject* self, PyObject* other, int op) {
  if (!is_handle(other)) Py_RETURN_NOTIMPLEMENTED;
  int c = compare(handle_cell(self), handle_cell(other));
  Py_RETURN_RICHCOMPARE(c, 0, op);
}

PyObject* repr(PyObject* self) noexcept {
  const cellstore::Cell* c = handle_cell(self);
  const cellstore::Slice* s = c->slice;
  try {
    std::string text = "('" + s->account->server->name + "', '" + s->account->name + "', '" + s->name + "', " +
                       std::to_string(c->id) + ")";
    return convert::from_string(text);
  } catch (...) {
    // A printable form must be a str or an error: names too long to join are the interpreter's
    // MemoryError, never a C++ exception leaving the slot.
    return PyErr_NoMemory();
  }
}

// Agrees with compare(): two handles on one cell are equal and hash alike. The shift drops three
// bits that 8-byte alignment leaves zero.
Py_hash_t hash(PyObject* self) {
  // The cell's identity; -1 is reserved for errors.
  auto h = static_cast<Py_hash_t>(reinterpret_cast<uintptr_t>(handle_cell(self)) >> 3);
  return h == -1 ? -2 : h;
}

Py_ssize_t length(PyObject*) { return 4; }

// With length() this makes a handle read like its address tuple: index 3 is the id, -1 becomes 3
// by adding the length, and the IndexError at 4 ends iteration.
PyObject* item(PyObject* self, Py_ssize_t i) {
  const cellstore::Cell* c = handle_cell(self);
  const cellstore::Slice* s = c->slice;
  switch (i) {
    case 0: return convert::from_string(s->account->server->name);
    case 1: return convert::from_string(s->account->name);
    case 2: return convert::from_string(s->name);
    case 3: return convert::from_int(c->id);
    default:
      PyErr_SetString(PyExc_IndexError, "tuple index out of range");
      return nullptr;
  }
}

PyType_Slot slots[] = {
    {Py_tp_dealloc, reinterpret_cast<void*>(dealloc)},
    {Py_tp_getattro, reinterpret_cast<void*>(getattro)},
    {Py_tp_richcompare, reinterpret_cast<void*>(richcompare)},
    {Py_tp_repr, reinterpret_cast<void*>(repr)},
    {Py_tp_str, reinterpret_cast<void*>(repr)},
    {Py_tp_hash, reinterpret_cast<void*>(hash)},
    {Py_sq_length, reinterpret_cast<void*>(length)},
    {Py_sq_item, reinterpret_cast<void*>(item)},
    {Py_tp_doc, const_cast<char*>("Cell objects")},
    {0, nullptr},
};

// Scripts cannot call kr.Cell() themselves, which would give a handle with a null cell. Without
// the base-type flag it cannot be subclassed, so is_handle() can test the exact type.
PyType_Spec handle_type_spec = {"kr.Cell", sizeof(Handle), 0, Py_TPFLAGS_DEFAULT | Py_TPFLAGS_DISALLOW_INSTANTIATION, slots};

}  // namespace

// Makes the type on first use. A failure is cleared and leaves null, so the next call tries again.
PyTypeObject* cell_type() {
  if (!type) type = reinterpret_cast<PyTypeObject*>(PyType_FromSpec(&handle_type_spec));
  if (!type) PyErr_Clear();
  return type;
}

bool is_handle(PyObject* value) { return value && type && Py_IS_TYPE(value, type); }

cellstore::Cell* handle_cell(PyObject* h) { return reinterpret_cast<Handle*>(h)->cell; }

PyObject* handle(cellstore::Cell* cell) {
  PyTypeObject* t = cell ? cell_type() : nullptr;
  if (!t) return convert::none();
  auto* h = PyObject_New(Handle, t);
  if (!h) {
    PyErr_Clear();
    return convert::none();
  }
  h->cell = cell;
  // Counted only once the object exists, so a failed allocation leaves the cell's count as it was;
  // dealloc gives this reference back.
  ++cell->refs;
  return reinterpret_cast<PyObject*>(h);
}

cellstore::Cell* cell_of(PyObject* value) { return cell_argument(value); }

bool read_cell(PyObject* value, cellstore::Cell*& out) {
  out = cell_argument(value);
  return out != nullptr;
}

}  // namespace kr
