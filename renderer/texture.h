// Textures from image files named by "d.texture": loaded once per exact name, failures included.
#pragma once

#include <string>
#include <utility>

namespace renderer {

// The GL texture of an image file, or all bits set when the name is empty or the file cannot be
// used. The first request of a name logs "Creating texture '...'... " and its outcome.
unsigned get_texture(const std::string& name);

// What the driver takes.
struct TextureLimits {
  int max_size;
  bool rectangle;  // GL_ARB_texture_rectangle
  bool npot;       // GL_ARB_texture_non_power_of_two
};
TextureLimits driver_texture_limits();
// The size an image of w x h is uploaded at.
std::pair<int, int> texture_size(int w, int h, TextureLimits limits);
// The smallest power of two (or 0) not below v.
unsigned round_up_power_of_two(unsigned v);
// Uploads w x h BGRA pixels, top row first, with mipmaps (automatic ones when asked for) into a
// new texture; returns its name.
unsigned upload_texture(const unsigned char* bgra, int w, int h, bool automatic_mipmaps);

// Deletes every cached texture and empties the cache (shutdown).
void empty_texture_cache();

}  // namespace renderer
