// Reading handle tuples and building the handles, ranges and descriptions qv returns.
#pragma once

#include <Python.h>

#include <string>

#include "documents/documents.h"

namespace qv {

documents::Registry& store();

// The elements of a handle read from the left: up to three names, then up to three numbers.
struct Handle {
  std::string names[3];
  int32_t numbers[3] = {0, 0, 0};
  int count = 0;  // elements read before the first one of the wrong kind
};

// False when `value` is not a plain tuple.
bool read_handle(PyObject* value, Handle& h);
// The first argument when it is a tuple or a list (or derived from either), else all of them.
PyObject* spread(PyObject* args);

// Lookups by a read handle; none when the handle has too few elements or names nothing.
documents::Server* server_of(const Handle& h);
documents::Account* account_of(const Handle& h);
documents::Permascroll* permascroll_of(const Handle& h);
documents::Edl* edl_of(const Handle& h);
documents::Strand* strand_of(const Handle& h);  // live strands only
documents::Clink* clink_of(const Handle& h);    // live clinks only
// A five-element chunk handle, resolved without splitting.
documents::Chunk* chunk_of(const Handle& h);

// A source tuple: its size gives the form; starts, positions and lengths are exact ints or -1.
documents::Source read_source(PyObject* value);

PyObject* server_handle(const documents::Server& s);
PyObject* account_handle(const documents::Account& a);
PyObject* permascroll_handle(const documents::Permascroll& p);
PyObject* edl_handle(const documents::Edl& e);
PyObject* strand_handle(const documents::Strand& s);
PyObject* clink_handle(const documents::Clink& k);
PyObject* chunk_handle(const documents::Chunk& c);
PyObject* strand_chunk_handle(const documents::Entry& e);
PyObject* range_tuple(const documents::Range& r);
PyObject* description(const documents::Edl& edl, const documents::Action& a);

}  // namespace qv
