#include <FreeImage.h>
#include <GL/glew.h>

#include <vector>

#include "renderer/draw.h"
#include "renderer/renderer.h"

namespace renderer {
namespace {

// The last drawn frame, bottom row first, three bytes BGR per pixel.
struct Frame {
  int width = 0, height = 0;
  std::vector<unsigned char> pixels;
};

Frame& frame() {
  static Frame f;
  return f;
}

}  // namespace

// Read back before the swap: after it, the back buffer is undefined and under Xvfb with Mesa
// the front buffer reads back black.
void keep_frame() {
  GLint viewport[4];
  glGetIntegerv(GL_VIEWPORT, viewport);
  Frame& f = frame();
  f.width = viewport[2];
  f.height = viewport[3];
  f.pixels.resize(static_cast<std::size_t>(f.width) * f.height * 3);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(viewport[0], viewport[1], f.width, f.height, GL_BGR, GL_UNSIGNED_BYTE, f.pixels.data());
}

bool screenshot(const std::string& path) {
  Frame& f = frame();
  if (f.width <= 0 || f.height <= 0) return false;
  FIBITMAP* image = FreeImage_ConvertFromRawBits(f.pixels.data(), f.width, f.height, f.width * 3, 24, FI_RGBA_RED_MASK,
                                                 FI_RGBA_GREEN_MASK, FI_RGBA_BLUE_MASK, FALSE);
  if (!image) return false;
  bool saved = FreeImage_Save(FIF_PNG, image, path.c_str(), PNG_DEFAULT) != 0;
  FreeImage_Unload(image);
  return saved;
}

}  // namespace renderer
