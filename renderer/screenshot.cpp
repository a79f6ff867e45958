#include <FreeImage.h>
#include <GL/glew.h>

#include <vector>

#include "renderer/draw.h"
#include "renderer/renderer.h"

namespace renderer {
namespace {
bool have_frame = false;
}  // namespace

void frame_drawn() { have_frame = true; }

// After the swap the back buffer is undefined (and under Xvfb with Mesa the front buffer reads
// back black), so the last frame is drawn again and read back, never shown. Nothing is read back
// on ordinary frames.
bool screenshot(const std::string& path) {
  if (!have_frame) return false;
  redraw_last_frame();
  GLint viewport[4];
  glGetIntegerv(GL_VIEWPORT, viewport);
  const int width = viewport[2], height = viewport[3];
  if (width <= 0 || height <= 0) return false;
  std::vector<unsigned char> pixels(static_cast<std::size_t>(width) * height * 3);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadBuffer(GL_BACK);
  glReadPixels(viewport[0], viewport[1], width, height, GL_BGR, GL_UNSIGNED_BYTE, pixels.data());
  FIBITMAP* image = FreeImage_ConvertFromRawBits(pixels.data(), width, height, width * 3, 24, FI_RGBA_RED_MASK,
                                                 FI_RGBA_GREEN_MASK, FI_RGBA_BLUE_MASK, FALSE);
  if (!image) return false;
  bool saved = FreeImage_Save(FIF_PNG, image, path.c_str(), PNG_DEFAULT) != 0;
  FreeImage_Unload(image);
  return saved;
}

}  // namespace renderer
