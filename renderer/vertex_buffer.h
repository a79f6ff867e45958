// Meshes on the GPU: a buffer object when the driver has them, with a client-memory copy that the
// same drawing code uses when it has not (and that is kept on request, for meshes read back).
#pragma once

#include <array>
#include <cstddef>
#include <string>

namespace renderer {

// A mesh's buffer: a buffer object, a client copy of the bytes (memory from the buffer pool), or
// both; empty when default-made or moved from. It has one owner: moves move the object and the
// copy, and it is not copied. Destroying it gives the copy back and deletes or keeps the object.
// Name, size and copy are all it holds, so that a vunit holds its buffers itself and freeing them
// reads nothing beyond the vunit.
class VertexBuffer {
 public:
  VertexBuffer() = default;
  VertexBuffer(VertexBuffer&& from) noexcept { take(from); }
  VertexBuffer& operator=(VertexBuffer&& from) noexcept {
    if (this != &from) {
      reset();
      take(from);
    }
    return *this;
  }
  ~VertexBuffer() { reset(); }

  explicit operator bool() const { return name_ || data_; }
  unsigned name() const { return name_; }  // buffer-object name, 0 when buffer objects are not in use
  unsigned size() const { return size_; }
  // The client copy; none beside a buffer object unless kept.
  std::byte* data() { return data_; }
  const std::byte* data() const { return data_; }
  // Empties it as destroying it would.
  void reset() noexcept {
    if (*this) release();
  }

 private:
  friend VertexBuffer client_vertex_buffer(std::size_t bytes);
  friend VertexBuffer create_drawn_buffer(unsigned target, const void* source, std::size_t bytes);
  friend void upload_vertex_buffer(VertexBuffer& buffer, unsigned target);

  void take(VertexBuffer& from) {
    name_ = from.name_;
    size_ = from.size_;
    data_ = from.data_;
    from.name_ = from.size_ = 0;
    from.data_ = nullptr;
  }
  void release() noexcept;  // of a buffer that holds something; leaves it empty

  unsigned name_ = 0, size_ = 0;
  std::byte* data_ = nullptr;
};

// Copies `bytes` bytes from `source`; with buffer objects also uploads them (static draw) to a
// new name bound to `target` (GL_ARRAY_BUFFER_ARB or GL_ELEMENT_ARRAY_BUFFER_ARB) for the call.
VertexBuffer create_vertex_buffer(unsigned target, const void* source, std::size_t bytes);
// As create_vertex_buffer, but keeps the client copy only when no buffer object holds the bytes:
// for meshes that are drawn and never read back.
VertexBuffer create_drawn_buffer(unsigned target, const void* source, std::size_t bytes);
// A buffer of `bytes` bytes of client memory for the caller to fill, then to hand to
// upload_vertex_buffer: for meshes built in place rather than copied in.
VertexBuffer client_vertex_buffer(std::size_t bytes);
// With buffer objects, uploads the filled client copy (static draw) to a new name bound to
// `target` for the call; the copy stays.
void upload_vertex_buffer(VertexBuffer& buffer, unsigned target);
// After a change to the client copy: the buffer object (bound to `target` for the call) takes
// the copy's bytes again. Nothing without a buffer object or a copy.
void upload_again(VertexBuffer& buffer, unsigned target);
// Live vertex buffers in the process; shows leaks.
int live_vertex_buffers();
// Lets drawing use client copies only, as on a driver without buffer objects.
void allow_buffer_objects(bool allowed);
// Client memory comes from one pool (renderer/buffer_pool.h) that keeps the memory of destroyed
// buffers for new ones, so that building the meshes of a scene again neither searches the heap
// nor faults in fresh pages; the buffer objects of destroyed drawn buffers are kept in the same
// way for the next drawn buffers of their sizes. Releasing hands back what no buffer uses, except
// while held: a sworph holds it from its start, and ending the hold releases (at the end of a
// sworph and at shutdown).
void hold_buffer_memory(bool hold);
void release_buffer_memory();
// Bytes the pool holds, in use or kept.
std::size_t buffer_memory_held();

// Three floats per vertex (or `components` floats) from the buffer, for the array selected by
// `array` (GL_VERTEX_ARRAY, GL_NORMAL_ARRAY or GL_TEXTURE_COORD_ARRAY).
void bind_array_pointer(const VertexBuffer& buffer, unsigned array, int components, int stride, std::size_t offset);
// The same for components of any GL type, and also for GL_COLOR_ARRAY.
void bind_typed_pointer(const VertexBuffer& buffer, unsigned array, int components, unsigned type, int stride,
                        std::size_t offset);
// GL_QUADS with 16-bit indices; nothing when count is 0.
void draw_quads(const VertexBuffer& indices, int count);
// GL_TRIANGLES with the 16-bit indices [first, first + count); nothing when count is 0.
void draw_triangles(const VertexBuffer& indices, unsigned first, unsigned count);

// The buffer slots of a vunit. No mesh has more than four buffers: a text mesh keeps its cell
// vertices and cell indices where a slab keeps its normals and texture coordinates. Copying gives
// empty slots: a copied record never shares the buffers of its original.
enum BufferSlot { positions, indices, normals, texcoords, caret_segments = normals, spare = texcoords };
inline constexpr std::size_t slot_count = 4;

// Where a slab's mesh lies when it is drawn with a run of alike slabs (renderer/slab_runs.h)
// instead of from buffers of its own: the run, the runs' generation it belongs to, and its
// indices there.
struct RunPlace {
  int run = -1;
  unsigned generation = 0;
  unsigned first = 0, count = 0;
  bool leads = false;      // the run's first member, which draws it
  bool two_sided = false;  // its quads come twice, the second time reversed
  bool operator==(const RunPlace&) const = default;
};

// The fields free() reads come first: a pass that frees the buffers of every vunit of a large
// scene then waits on fewer cache lines of each.
struct MeshBuffers {
  std::array<VertexBuffer, slot_count> slot;
  RunPlace run;
  bool boxed = false;  // low and high hold the box of every vertex in world space
  // What the mesh was made from, for a mesh kept while that stays the same; empty otherwise.
  std::string source;
  std::array<float, 3> low{}, high{};

  MeshBuffers() = default;
  MeshBuffers(const MeshBuffers&) {}
  MeshBuffers& operator=(const MeshBuffers&) {
    free();
    return *this;
  }
  MeshBuffers(MeshBuffers&&) = default;
  MeshBuffers& operator=(MeshBuffers&&) = default;

  VertexBuffer& operator[](BufferSlot s) { return slot[s]; }
  const VertexBuffer& operator[](BufferSlot s) const { return slot[s]; }
  void free();
};

}  // namespace renderer
