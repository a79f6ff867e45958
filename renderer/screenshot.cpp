/*
 * Copies the viewport's part of the back buffer into memory and has the image library write it as
 * a PNG; an empty viewport or an absent library ends it early.
 */
#include <GL/glew.h>

#include <vector>

#include "renderer/image_library.h"
#include "renderer/renderer.h"

namespace renderer {
bool save_back_buffer(const std::string& path) {
  GLint viewport[4];
  glGetIntegerv(GL_VIEWPORT, viewport);
  const int width = viewport[2], height = viewport[3];
  if (width <= 0 || height <= 0) return false;
  const ImageLibrary* library = image_library();
  if (!library) return false;
  std::vector<unsigned char> pixels(static_cast<std::size_t>(width) * height * 3);
  // Rows are packed to match the width * 3 pitch: 5 pixels take 15 bytes, where the default
  // alignment of 4 would step 16.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadBuffer(GL_BACK);
  glReadPixels(viewport[0], viewport[1], width, height, GL_BGR, GL_UNSIGNED_BYTE, pixels.data());
  FIBITMAP* image = library->convert_from_raw_bits(pixels.data(), width, height, width * 3, 24, FI_RGBA_RED_MASK,
                                                   FI_RGBA_GREEN_MASK, FI_RGBA_BLUE_MASK, FALSE);
  if (!image) return false;
  bool saved = library->save(FIF_PNG, image, path.c_str(), PNG_DEFAULT) != 0;
  library->unload(image);
  return saved;
}

}  // namespace renderer
