/*
 * Opens the FreeImage shared library at run time and resolves the functions that ImageLibrary
 * holds into one table for the process. The first success sets a flag, after which calls return
 * the table without going to the loader again. A failed open or a missing symbol leaves the flag
 * unset, so the next call starts over.
 */
#include "renderer/image_library.h"

#include <dlfcn.h>

namespace renderer {
namespace {

template <class Function>
bool find(void* handle, const char* name, Function& function) {
  function = reinterpret_cast<Function>(dlsym(handle, name));
  return function != nullptr;
}

bool fill(void* handle, ImageLibrary& l) {
  return find(handle, "FreeImage_GetFileType", l.get_file_type) &&
         find(handle, "FreeImage_GetFIFFromFilename", l.format_from_file_name) &&
         find(handle, "FreeImage_Load", l.load) && find(handle, "FreeImage_Save", l.save) &&
         find(handle, "FreeImage_Unload", l.unload) && find(handle, "FreeImage_GetBPP", l.bits_per_pixel) &&
         find(handle, "FreeImage_GetWidth", l.width) && find(handle, "FreeImage_GetHeight", l.height) &&
         find(handle, "FreeImage_ConvertTo32Bits", l.convert_to_32_bits) &&
         find(handle, "FreeImage_Rescale", l.rescale) &&
         find(handle, "FreeImage_ConvertToRawBits", l.convert_to_raw_bits) &&
         find(handle, "FreeImage_ConvertFromRawBits", l.convert_from_raw_bits);
}

}  // namespace

const ImageLibrary* image_library() {
  // Kept loaded to the end of the process once loaded.
  static ImageLibrary library{};
  static bool loaded = false;
  if (loaded) return &library;
  void* handle = dlopen(FREEIMAGE_SONAME, RTLD_NOW | RTLD_LOCAL);
  if (!handle) return nullptr;
  // A failed fill may have set some pointers already; they are void after dlclose, so the table is
  // handed out only after a complete fill.
  if (!fill(handle, library)) {
    dlclose(handle);
    return nullptr;
  }
  loaded = true;
  return &library;
}

}  // namespace renderer
