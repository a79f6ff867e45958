/*
 * Turns image files into GL textures and remembers the result under the file name, failures
 * included, so a name is tried once until the cache is emptied. A miss in get_texture goes to
 * load, which decodes to 32 bits, fits the size to the driver's limits and hands the pixels to
 * upload_texture. Loading and emptying need a current GL context.
 */
#include "renderer/texture.h"

#include <GL/glew.h>
#include <GL/glu.h>

#include <algorithm>
#include <array>
#include <memory>
#include <unordered_map>
#include <vector>

#include "base/base.h"
#include "renderer/image_library.h"
#include "renderer/scene.h"

namespace renderer {
namespace {

using Cache = std::unordered_map<std::string, unsigned, cellstore::NameHash>;

Cache& cache() {
  static Cache c;
  return c;
}

// Carries the library's unload function, since the library is reached through pointers. A reset of
// the Image keeps this deleter, so converted and rescaled bitmaps are released the same way.
struct ImageDeleter {
  decltype(&FreeImage_Unload) unload;
  void operator()(FIBITMAP* d) const { unload(d); }
};
using Image = std::unique_ptr<FIBITMAP, ImageDeleter>;

// Caching no_texture makes later requests for the name return at once, without another attempt or
// log line.
unsigned fail(const std::string& name, const char* warning) {
  base::log_write(warning);
  cache()[name] = no_texture;
  return no_texture;
}

unsigned load(const std::string& name) {
  const ImageLibrary* library = image_library();
  if (!library) return fail(name, "WARNING unable to load image\n");
  const ImageLibrary& fi = *library;
  FREE_IMAGE_FORMAT format = fi.get_file_type(name.c_str(), 0);
  if (format == FIF_UNKNOWN) format = fi.format_from_file_name(name.c_str());
  if (format == FIF_UNKNOWN) return fail(name, "WARNING unknown image format\n");
  Image image(fi.load(format, name.c_str(), format == FIF_JPEG ? JPEG_ACCURATE : 0), {fi.unload});
  if (!image) return fail(name, "WARNING unable to load image\n");
  // The new bitmap is made before reset unloads the old one it reads from. A failed conversion
  // leaves null for the next check.
  if (fi.bits_per_pixel(image.get()) != 32) image.reset(fi.convert_to_32_bits(image.get()));
  if (!image) return fail(name, "WARNING unable to load image\n");
  const int iw = static_cast<int>(fi.width(image.get())), ih = static_cast<int>(fi.height(image.get()));
  const TextureLimits limits = driver_texture_limits();
  auto [w, h] = texture_size(iw, ih, limits);
  if (w != iw || h != ih) image.reset(fi.rescale(image.get(), w, h, FILTER_BILINEAR));
  if (!image) return fail(name, "WARNING unable to load image\n");
  std::vector<unsigned char> pixels(static_cast<std::size_t>(w) * h * 4);
  // Rows are packed without padding, and TRUE puts the top row first, so texture coordinate t = 0
  // is the top of the image.
  fi.convert_to_raw_bits(pixels.data(), image.get(), w * 4, 32, FI_RGBA_RED_MASK, FI_RGBA_GREEN_MASK,
                         FI_RGBA_BLUE_MASK, TRUE);
  image.reset();
  unsigned texture = upload_texture(pixels.data(), w, h, GLEW_SGIS_generate_mipmap);
  cache()[name] = texture;
  base::log_write("ok\n");
  return texture;
}

}  // namespace

unsigned round_up_power_of_two(unsigned v) {
  // Holds 0, then 1, 2, 4 up to 2^31. The first entry not below v is the answer: 300 gives 512,
  // 1024 stays. Anything above 2^31 gets 2^31.
  static const std::array<unsigned, 33> table = [] {
    std::array<unsigned, 33> t{};
    for (int i = 0; i < 32; ++i) t[i + 1] = 1u << i;
    return t;
  }();
  auto it = std::lower_bound(table.begin(), table.end(), v);
  return it == table.end() ? table.back() : *it;
}

TextureLimits driver_texture_limits() {
  GLint max = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &max);
  return {max, GLEW_ARB_texture_rectangle != 0, GLEW_ARB_texture_non_power_of_two != 0};
}

// A max_size of 0 or less skips the shrinking. Squaring takes the longer side, already within the
// limit; rounding up comes last and stays within it when the limit is a power of two.
std::pair<int, int> texture_size(int w, int h, TextureLimits limits) {
  if (limits.max_size > 0 && (w > limits.max_size || h > limits.max_size)) {
    float f = static_cast<float>(std::max(w, h)) / static_cast<float>(limits.max_size);
    // A sliver of an image would round to nothing across.
    w = std::max(1, static_cast<int>(static_cast<float>(w) / f));
    h = std::max(1, static_cast<int>(static_cast<float>(h) / f));
  }
  if (!limits.rectangle && w != h) w = h = std::max(w, h);
  if (!limits.npot) {
    w = static_cast<int>(round_up_power_of_two(static_cast<unsigned>(w)));
    h = static_cast<int>(round_up_power_of_two(static_cast<unsigned>(h)));
  }
  return {w, h};
}

unsigned upload_texture(const unsigned char* bgra, int w, int h, bool automatic_mipmaps) {
  GLuint texture = 0;
  glGenTextures(1, &texture);
  glBindTexture(GL_TEXTURE_2D, texture);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  // This filter needs a full set of mipmap levels, which both branches below provide.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_R, GL_CLAMP_TO_EDGE);
  const GLfloat border[4] = {1, 1, 1, 1};
  glTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_BORDER_COLOR, border);
  if (automatic_mipmaps) {
    // Must be set before the upload, because writing level 0 is what triggers the generation.
    glTexParameteri(GL_TEXTURE_2D, GL_GENERATE_MIPMAP_SGIS, GL_TRUE);
    glTexImage2D(GL_TEXTURE_2D, 0, 4, w, h, 0, GL_BGRA, GL_UNSIGNED_BYTE, bgra);
  } else {
    gluBuild2DMipmaps(GL_TEXTURE_2D, 4, w, h, GL_BGRA, GL_UNSIGNED_BYTE, bgra);
  }
  return texture;
}

unsigned get_texture(const std::string& name) {
  if (name.empty()) return no_texture;
  if (auto it = cache().find(name); it != cache().end()) return it->second;
  // The log line stays open here; load ends it with "ok" or a warning.
  base::log_write("Creating texture '");
  base::log_write(name);
  base::log_write("'... ");
  return load(name);
}

// Texture numbers handed out earlier are dead after this, so holders must ask get_texture again,
// which reloads the file.
void empty_texture_cache() {
  for (const auto& [name, texture] : cache())
    if (texture != no_texture) glDeleteTextures(1, &texture);
  cache().clear();
}

}  // namespace renderer
