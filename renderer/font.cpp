// The font cache and the glyph atlases: every byte value of a font file rendered once into a
// 16 x 16 grid of cells of one alpha texture. A font's glyph table, its atlas and its texture are
// made when text first needs them, since many scenes show none.
#include <GL/glew.h>
#include <GL/glu.h>
#include <SDL.h>
#include <fcntl.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <memory>
#include <optional>
#include <stdexcept>

#include "base/base.h"
#include "renderer/fonts.h"

namespace renderer {
namespace {

using Cache = std::map<std::string, std::unique_ptr<GLFont>, CaseInsensitiveLess>;

Cache& cache() {
  static Cache c;
  return c;
}

GLFont* default_font = nullptr;  // what the empty name gives, once created

const char* const no_context = "GLFont: no current context";

std::int16_t to_short(long v) {
  return static_cast<std::int16_t>(std::clamp<long>(v, std::numeric_limits<std::int16_t>::min(),
                                                    std::numeric_limits<std::int16_t>::max()));
}

std::uint32_t to_pixels(FT_Pos v) { return v > 0 ? static_cast<std::uint32_t>(v / 64) : 0; }

struct LibraryDeleter {
  void operator()(FT_Library l) const { FT_Done_FreeType(l); }
};
struct FaceDeleter {
  void operator()(FT_Face f) const { FT_Done_Face(f); }
};

// Where the bitmap of c goes: its cell, and its size clipped to the cell less its margins (row
// length taken as the pitch). None for a bitmap that is not 8-bit grey. Broken fonts render
// glyphs wider or taller than a cell.
struct Placement {
  int cell_x, cell_y, w, h;
};
std::optional<Placement> placement(const FT_Bitmap& b, int c, int cell, int margin) {
  if (b.pixel_mode != FT_PIXEL_MODE_GRAY && b.rows != 0) return std::nullopt;
  const int room = cell - 2 * margin;
  return Placement{(c % 16) * cell, (c / 16) * cell, std::min(std::abs(b.pitch), room),
                   std::min(static_cast<int>(b.rows), room)};
}

// Whether FreeType renders the outline it has loaded: the bitmap box it presets on loading is the
// one it renders into, and it refuses a box beyond 16-bit coordinates.
bool renders(FT_GlyphSlot slot) {
  if (slot->format != FT_GLYPH_FORMAT_OUTLINE) return true;
  const long left = slot->bitmap_left, top = slot->bitmap_top;
  return left >= -0x8000 && left + static_cast<long>(slot->bitmap.width) <= 0x7FFF &&
         top - static_cast<long>(slot->bitmap.rows) >= -0x8000 && top <= 0x7FFF;
}

// Fills the entry of c from its loaded glyph, whose bitmap box FreeType has preset.
void enter_glyph(const GLFont& font, FT_GlyphSlot slot, int c, int cell, int margin) {
  const std::optional<Placement> at = placement(slot->bitmap, c, cell, margin);
  if (!at) return;
  Glyph& g = font.glyph_table[c];
  g.left = to_short(slot->bitmap_left - margin);
  g.top = to_short(slot->bitmap_top + margin);
  g.atlas_x = to_short(at->cell_x);
  g.atlas_y = to_short(at->cell_y);
  g.width = to_short(at->w + 2 * margin);
  g.height = to_short(at->h + 2 * margin);
  g.advance = to_short(slot->advance.x / 64);
  g.right = to_short(g.width + g.left);
}

// Copies the rendered glyph of c into its cell.
void place_glyph(GLFont& font, FT_GlyphSlot slot, int c, int cell, int margin) {
  const FT_Bitmap& b = slot->bitmap;
  const std::optional<Placement> at = placement(b, c, cell, margin);
  if (!at) return;
  const int row_bytes = std::abs(b.pitch);
  const unsigned char* top_row = b.pitch < 0 ? b.buffer + static_cast<long>(b.rows - 1) * row_bytes : b.buffer;
  for (int y = 0; y < at->h; ++y) {
    const unsigned char* src = top_row + static_cast<long>(y) * b.pitch;
    std::copy(src, src + at->w,
              font.atlas.begin() + static_cast<long>(at->cell_y + margin + y) * font.side + at->cell_x + margin);
  }
}

// Every mipmap level down to 1 x 1, each the 2 x 2 box average of the one above (the side is a
// power of two, or is made one level by level as the GLU builder would), uploaded as 4-bit alpha.
unsigned upload_atlas(const GLFont& font) {
  unsigned texture = 0;
  glGenTextures(1, &texture);
  glBindTexture(GL_TEXTURE_2D, texture);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  GLint alignment = 4;
  glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  int side = font.side;
  if ((side & (side - 1)) != 0) {
    gluBuild2DMipmaps(GL_TEXTURE_2D, GL_ALPHA4, side, side, GL_ALPHA, GL_UNSIGNED_BYTE, font.atlas.data());
  } else {
    std::vector<unsigned char> level(font.atlas), next;
    for (int l = 0;; ++l) {
      glTexImage2D(GL_TEXTURE_2D, l, GL_ALPHA4, side, side, 0, GL_ALPHA, GL_UNSIGNED_BYTE, level.data());
      if (side == 1) break;
      const int half = side / 2;
      next.resize(static_cast<std::size_t>(half) * half);
      for (int y = 0; y < half; ++y)
        for (int x = 0; x < half; ++x) {
          const unsigned char* a = &level[static_cast<std::size_t>(2 * y) * side + 2 * x];
          next[static_cast<std::size_t>(y) * half + x] =
              static_cast<unsigned char>((a[0] + a[1] + a[side] + a[side + 1] + 2) / 4);
        }
      level.swap(next);
      side = half;
    }
  }
  glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);
  glBindTexture(GL_TEXTURE_2D, 0);
  return texture;
}

void delete_texture(GLFont& font) {
  if (font.texture) glDeleteTextures(1, &font.texture);
  font.texture = 0;
}

}  // namespace

// The open face an atlas is rendered from, kept from the font's creation to its atlas. The face
// reads a copy of the file taken at creation: a file changed or cut short meanwhile can neither
// change the font nor fault the process (FreeType would map the file itself).
struct FontFace {
  std::vector<unsigned char> bytes;
  std::unique_ptr<FT_LibraryRec_, LibraryDeleter> library;
  std::unique_ptr<FT_FaceRec_, FaceDeleter> face;
  int cell = 0, margin = 0;
};

namespace {

// The whole of a regular file that is not empty; nothing otherwise (FreeType opens no other).
bool read_font_file(const std::string& path, std::vector<unsigned char>& bytes) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st {};
  bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0;
  if (ok) {
    bytes.resize(static_cast<std::size_t>(st.st_size));
    std::size_t got = 0;
    while (got < bytes.size()) {
      const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      got += static_cast<std::size_t>(n);
    }
    bytes.resize(got);
    ok = got > 0;
  }
  ::close(fd);
  return ok;
}

// Face 0 of the file, read from its copy. What FreeType finds only beside a file, by its path
// (Mac resource forks), it opens from the file itself.
bool open_face(FontFace& source, const std::string& path) {
  FT_Face face = nullptr;
  if (read_font_file(path, source.bytes)) {
    FT_Open_Args args{};
    args.flags = FT_OPEN_MEMORY;
    args.memory_base = source.bytes.data();
    args.memory_size = static_cast<FT_Long>(source.bytes.size());
    if (FT_Open_Face(source.library.get(), &args, 0, &face) == 0) {
      source.face.reset(face);
      return true;
    }
  }
  source.bytes.clear();
  source.bytes.shrink_to_fit();
  if (FT_New_Face(source.library.get(), path.c_str(), 0, &face) != 0) return false;
  source.face.reset(face);
  return true;
}

}  // namespace

GLFont::GLFont() = default;
GLFont::~GLFont() { delete_texture(*this); }

void create_font(GLFont& font, const std::string& path) {
  font.glyph_table = {};
  font.glyphs_loaded = false;
  font.atlas.clear();
  font.atlas.shrink_to_fit();
  font.face.reset();
  delete_texture(font);
  font.side = 0;
  font.line_height = font.ascender = 0;
  if (!SDL_GL_GetCurrentContext()) throw std::runtime_error(no_context);

  GLint max_size = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &max_size);
  const int side = std::clamp(max_size, 0, 1024);
  const int cell = side / 16, margin = cell / 16;
  if (cell - 2 * margin < 1) return;

  auto source = std::make_unique<FontFace>();
  source->cell = cell;
  source->margin = margin;
  FT_Library raw_library = nullptr;
  if (FT_Init_FreeType(&raw_library) != 0) {
    std::fputs("Unable to init FreeType\n", stdout);
    return;
  }
  source->library.reset(raw_library);
  if (!open_face(*source, path)) {
    std::fputs("Unable to locate font\n", stdout);
    return;
  }
  FT_Face raw_face = source->face.get();
  if (FT_Set_Pixel_Sizes(raw_face, static_cast<FT_UInt>(cell - 2 * margin), 0) != 0) return;
  font.side = static_cast<std::uint16_t>(side);
  font.line_height = to_pixels(raw_face->size->metrics.height);
  font.ascender = to_pixels(raw_face->size->metrics.ascender);
  font.face = std::move(source);
}

const std::array<Glyph, 256>& font_glyphs(const GLFont& font) {
  if (font.glyphs_loaded || !font.face) return font.glyph_table;
  font.glyphs_loaded = true;
  const FontFace& source = *font.face;
  FT_Face face = source.face.get();
  // Loading without rendering gives each glyph's bitmap box, which is all the table needs.
  for (int c = 0; c < 256; ++c) {
    if (FT_Load_Char(face, static_cast<FT_ULong>(c), FT_LOAD_DEFAULT) != 0 || !renders(face->glyph)) continue;
    enter_glyph(font, face->glyph, c, source.cell, source.margin);
  }
  return font.glyph_table;
}

const std::vector<unsigned char>& font_atlas(GLFont& font) {
  if (!font.face) return font.atlas;
  font_glyphs(font);  // before the face goes
  const FontFace& source = *font.face;
  FT_Face face = source.face.get();
  font.atlas.assign(static_cast<std::size_t>(font.side) * font.side, 0);
  for (int c = 0; c < 256; ++c) {
    if (FT_Load_Char(face, static_cast<FT_ULong>(c), FT_LOAD_RENDER) != 0) continue;
    place_glyph(font, face->glyph, c, source.cell, source.margin);
  }
  font.face.reset();
  return font.atlas;
}

unsigned font_texture(GLFont& font) {
  if (!font.texture && !font_atlas(font).empty()) font.texture = upload_atlas(font);
  return font.texture;
}

GLFont* get_font(const std::string& name) {
  if (name.empty() && default_font) return default_font;
  const FontTable& table = font_table();
  const bool replaced = table.find(name) == table.end();
  const std::string key = replaced ? "times new roman" : name;
  Cache& c = cache();
  GLFont* font = nullptr;
  if (auto it = c.find(key); it != c.end()) {
    font = it->second.get();
  } else {
    if (!SDL_GL_GetCurrentContext()) throw std::runtime_error(no_context);
    base::log_write("Creating font '" + key + "'... ");
    // The empty name asks for the default font; only a name that was given is replaced.
    if (replaced && !name.empty()) base::log_write("WARNING replacing with 'Times New Roman'... ");
    auto in_table = table.find(key);
    const std::string path = in_table != table.end() ? in_table->second : matched_font_file(key);
    base::log_write("from '" + path + "'... ");
    auto created = std::make_unique<GLFont>();
    create_font(*created, path);
    created->name = key;
    font = c.emplace(key, std::move(created)).first->second.get();
    base::log_write("ok\n");
  }
  if (name.empty()) default_font = font;
  return font;
}

int loaded_fonts() { return static_cast<int>(cache().size()); }

void upload_fonts_again() {
  for (auto& [name, font] : cache()) {
    // The window keeps its context through mode changes, so the old texture is still ours.
    delete_texture(*font);
    if (!font->atlas.empty()) font->texture = upload_atlas(*font);
  }
}

void destroy_fonts() {
  default_font = nullptr;
  cache().clear();
}

}  // namespace renderer
