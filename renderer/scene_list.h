// The memory of the scene lists. A list of at least a huge page's worth of records is mapped on
// huge-page boundaries and asked to be backed by huge pages: a pass over a large scene reads a
// few cache lines of each of its many records, and with small pages it would wait on an address
// translation every few records. Smaller lists come from the heap.
#pragma once

#include <cstddef>
#include <vector>

namespace renderer {

struct VUnit;

void* allocate_scene_memory(std::size_t bytes, std::size_t alignment);
void free_scene_memory(void* at, std::size_t bytes, std::size_t alignment);

template <class T>
struct SceneAllocator {
  using value_type = T;
  SceneAllocator() = default;
  template <class U>
  SceneAllocator(const SceneAllocator<U>&) {}
  T* allocate(std::size_t n) { return static_cast<T*>(allocate_scene_memory(n * sizeof(T), alignof(T))); }
  void deallocate(T* at, std::size_t n) { free_scene_memory(at, n * sizeof(T), alignof(T)); }
  friend bool operator==(const SceneAllocator&, const SceneAllocator&) { return true; }
};

// A scene list: the new scene, the shown scene, the transition records, or one a test builds.
using VUnitList = std::vector<VUnit, SceneAllocator<VUnit>>;

}  // namespace renderer
