#include "renderer/vertex_buffer.h"

#include <GL/glew.h>
#include <SDL.h>

#include <algorithm>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "renderer/buffer_pool.h"

namespace renderer {
namespace {

// Raised by the functions that make buffers, not by the constructor, while the destructor lowers
// it; a VertexBuffer made any other way would upset the count.
int live_count = 0;
bool buffer_objects_allowed = true;

// GLEW leaves an entry point null when the driver lacks it or before GLEW is initialised, so the
// pointers themselves are tested.
bool have_buffer_objects() {
  return buffer_objects_allowed && glGenBuffers && glGenBuffersARB && glBindBufferARB && glBufferDataARB &&
         glDeleteBuffersARB;
}

const void* client_pointer(const VertexBuffer& b, std::size_t offset) {
  return b.name() ? reinterpret_cast<const void*>(offset) : b.data() + offset;
}

// Never destroyed, so that buffers outliving static destruction still find it.
BufferPool& pool() {
  static BufferPool* p = new BufferPool;
  return *p;
}

bool holding = false;

// The buffer objects of destroyed drawn buffers (those without a client copy: the still frame's
// runs), by size, for the next drawn buffer of the same size. Data of an object's own size lets
// the driver keep the object's storage; a new object would have it allocate, clear and fault in
// fresh memory for all of it, every time the runs are built again. They belong to the context
// they were made in. No more is kept than the most drawn bytes alive at once since the last
// release, so the driver never holds more than twice what was drawn.
struct KeptObjects {
  std::unordered_map<unsigned, std::vector<unsigned>> by_size;
  void* context = nullptr;
  std::size_t bytes = 0, live = 0, peak = 0;  // kept, and of drawn buffers alive
};

KeptObjects& kept_objects() {
  static KeptObjects* k = new KeptObjects;
  return *k;
}

// Forgets kept objects of a context that is no longer current: their names may already name
// other objects of this one.
KeptObjects& kept_in_current_context() {
  KeptObjects& k = kept_objects();
  void* current = SDL_GL_GetCurrentContext();
  if (k.context != current) {
    k.by_size.clear();
    k.bytes = k.live = k.peak = 0;
    k.context = current;
  }
  return k;
}

void keep_object(unsigned name, unsigned size) {
  KeptObjects& k = kept_objects();
  k.live -= std::min(k.live, std::size_t{size});
  if (k.context != SDL_GL_GetCurrentContext() || k.bytes + size > k.peak) {
    glDeleteBuffersARB(1, &name);
    return;
  }
  k.by_size[size].push_back(name);
  k.bytes += size;
}

// A kept object of `size` bytes, or 0.
unsigned kept_object(unsigned size) {
  KeptObjects& k = kept_in_current_context();
  k.live += size;
  k.peak = std::max(k.peak, k.live);
  const auto it = k.by_size.find(size);
  if (it == k.by_size.end() || it->second.empty()) return 0;
  const unsigned name = it->second.back();
  it->second.pop_back();
  k.bytes -= size;
  return name;
}

void delete_kept_objects() {
  KeptObjects& k = kept_in_current_context();
  for (const auto& [size, names] : k.by_size)
    glDeleteBuffersARB(static_cast<GLsizei>(names.size()), names.data());
  k.by_size.clear();
  k.bytes = 0;
  k.peak = k.live;
}

// Out of line, so that MeshBuffers::free stays short for client copies, whose freeing costs
// little more than the wait on memory; beside a buffer object's deletion the call is nothing.
[[gnu::noinline]] void let_go_of_object(unsigned name, unsigned size, bool copied) {
  if (copied)
    glDeleteBuffersARB(1, &name);
  else
    keep_object(name, size);
}

}  // namespace

void VertexBuffer::release() noexcept {
  if (name_) [[unlikely]]
    let_go_of_object(name_, size_, data_ != nullptr);
  pool().give(data_, size_);
  --live_count;
  name_ = size_ = 0;
  data_ = nullptr;
}

// Freeing every vunit's buffers waits on memory for each vunit of a large scene. Unrolled, each
// slot is read by an instruction of its own, which over a list of vunits meets its slot at a
// constant stride that the processor's stride prefetcher follows ahead; flattened, with release
// and the pool's taking back inlined, the code per vunit is short. Nothing is written that holds
// its empty value already.
[[gnu::flatten]] void MeshBuffers::free() {
#pragma GCC unroll 4
  for (VertexBuffer& b : slot) b.reset();
  if (boxed || run != RunPlace{} || !source.empty()) {
    run = {};
    source.clear();
    boxed = false;
  }
}

void hold_buffer_memory(bool hold) {
  holding = hold;
  release_buffer_memory();
}

void release_buffer_memory() {
  if (holding) return;
  pool().trim();
  delete_kept_objects();
}

std::size_t buffer_memory_held() { return pool().held_bytes(); }

namespace {

void upload(unsigned& name, unsigned size, unsigned target, const void* source) {
  if (!name) glGenBuffersARB(1, &name);
  glBindBufferARB(target, name);
  glBufferDataARB(target, static_cast<GLsizeiptrARB>(size), source, GL_STATIC_DRAW_ARB);
  glBindBufferARB(target, 0);
}

}  // namespace

VertexBuffer client_vertex_buffer(std::size_t bytes) {
  VertexBuffer b;
  b.data_ = pool().take(bytes);
  b.size_ = static_cast<unsigned>(bytes);
  ++live_count;
  return b;
}

void upload_vertex_buffer(VertexBuffer& b, unsigned target) {
  if (have_buffer_objects()) upload(b.name_, b.size_, target, b.data_);
}

VertexBuffer create_vertex_buffer(unsigned target, const void* source, std::size_t bytes) {
  VertexBuffer b = client_vertex_buffer(bytes);
  if (bytes) std::memcpy(b.data(), source, bytes);
  upload_vertex_buffer(b, target);
  return b;
}

VertexBuffer create_drawn_buffer(unsigned target, const void* source, std::size_t bytes) {
  if (!have_buffer_objects()) return create_vertex_buffer(target, source, bytes);
  VertexBuffer b;
  b.size_ = static_cast<unsigned>(bytes);
  b.name_ = kept_object(b.size_);
  ++live_count;
  upload(b.name_, b.size_, target, source);
  return b;
}

void upload_again(VertexBuffer& b, unsigned target) {
  if (!b.name() || !b.data()) return;
  unsigned name = b.name();  // named already: upload keeps it
  upload(name, b.size(), target, b.data());
}

int live_vertex_buffers() { return live_count; }

// Affects later uploads only; a buffer that already has a name goes on drawing from its buffer
// object.
void allow_buffer_objects(bool allowed) { buffer_objects_allowed = allowed; }

void bind_array_pointer(const VertexBuffer& b, unsigned array, int components, int stride, std::size_t offset) {
  bind_typed_pointer(b, array, components, GL_FLOAT, stride, offset);
}

void bind_typed_pointer(const VertexBuffer& b, unsigned array, int components, unsigned type, int stride,
                        std::size_t offset) {
  if (b.name()) glBindBufferARB(GL_ARRAY_BUFFER_ARB, b.name());
  const void* p = client_pointer(b, offset);
  if (array == GL_NORMAL_ARRAY)
    glNormalPointer(type, stride, p);
  else if (array == GL_TEXTURE_COORD_ARRAY)
    glTexCoordPointer(components, type, stride, p);
  else if (array == GL_COLOR_ARRAY)
    glColorPointer(components, type, stride, p);
  else
    glVertexPointer(components, type, stride, p);
  if (b.name()) glBindBufferARB(GL_ARRAY_BUFFER_ARB, 0);
}

void draw_quads(const VertexBuffer& indices, int count) {
  if (count == 0) return;
  if (indices.name()) glBindBufferARB(GL_ELEMENT_ARRAY_BUFFER_ARB, indices.name());
  glDrawElements(GL_QUADS, count, GL_UNSIGNED_SHORT, client_pointer(indices, 0));
  if (indices.name()) glBindBufferARB(GL_ELEMENT_ARRAY_BUFFER_ARB, 0);
}

void draw_triangles(const VertexBuffer& indices, unsigned first, unsigned count) {
  if (count == 0) return;
  if (indices.name()) glBindBufferARB(GL_ELEMENT_ARRAY_BUFFER_ARB, indices.name());
  glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(count), GL_UNSIGNED_SHORT,
                 client_pointer(indices, std::size_t{first} * sizeof(GLushort)));
  if (indices.name()) glBindBufferARB(GL_ELEMENT_ARRAY_BUFFER_ARB, 0);
}

}  // namespace renderer
