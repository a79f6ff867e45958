// Fonts and text: the font table that discovery fills, the font cache with one glyph atlas per
// font, text measurement and line breaking, and the text meshes of tetroids with their draws.
// Open this header first for anything about text.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "renderer/scene_list.h"

struct FT_LibraryRec_;

namespace cellstore {
struct Cell;
}

namespace renderer {

struct VUnit;

// ---- Font table: family name to font file, filled once at start-up.

// ASCII letters compare without regard to case; a key keeps the form first entered.
struct CaseInsensitiveLess {
  bool operator()(const std::string& a, const std::string& b) const;
};
using FontTable = std::map<std::string, std::string, CaseInsensitiveLess>;

FontTable& font_table();

// One face of the system's font list, as fontconfig describes it (no file is opened).
struct SystemFace {
  std::string file, family, style;  // family and style: fontconfig's first (primary) names
  int index = 0;                    // face index within the file
  bool scalable = false;
  bool italic = false;  // any slant but roman
  bool bold = false;    // a weight in the bold class
};
// The system's faces in fontconfig's order.
std::vector<SystemFace> system_faces();
// Enters every face 0 that is scalable, upright, not bold and named; returns how many. Of one
// family the face called "Regular" or "Book" wins over its other faces (condensed, light...),
// otherwise the last one listed.
int enter_system_faces(FontTable& table, const std::vector<SystemFace>& faces);
// Whether the file starts like a font that FreeType can read as outlines (TrueType, OpenType,
// collections, WOFF, Type 1, CFF, PFR, Mac resource fonts). Executables, images, text and
// bitmap-only formats are not.
bool may_be_font_file(const std::string& path);
// Enters the face 0 of each file that FreeType opens as scalable, neither bold nor italic and
// named; the last path of a family wins. Files that cannot be fonts are not opened. Returns the
// number of faces entered.
int enter_font_files(FontTable& table, FT_LibraryRec_* library, const std::vector<std::string>& paths);

// The file for a name that is not in the table: the table's file of the family fontconfig
// matches for the name, else the file fontconfig matches; empty when there is none.
std::string matched_font_file(const std::string& name);

// ---- Fonts: one 16 x 16 atlas of the 256 byte values per font file.

struct Glyph {
  std::int16_t left = 0;     // bitmap left - margin
  std::int16_t top = 0;      // bitmap top + margin
  std::int16_t atlas_x = 0;  // the glyph's cell in the atlas, pixels
  std::int16_t atlas_y = 0;
  std::int16_t width = 0;    // bitmap row length (clipped to the cell) + 2 margins
  std::int16_t height = 0;   // bitmap rows (clipped to the cell) + 2 margins
  std::int16_t advance = 0;  // whole pixels
  std::int16_t right = 0;    // width + left
};

struct FontFace;

struct GLFont {
  std::uint16_t side = 0;  // atlas width and height
  std::uint32_t line_height = 0, ascender = 0;
  // side x side alpha bytes once rendered (font_atlas), kept for uploads after a context change.
  std::vector<unsigned char> atlas;
  unsigned texture = 0;  // once uploaded (font_texture)
  std::string name;
  // The glyph table, loaded by the first font_glyphs (read it through that).
  mutable std::array<Glyph, 256> glyph_table{};
  mutable bool glyphs_loaded = false;
  std::unique_ptr<FontFace> face;  // the open font, until the atlas is rendered

  GLFont();
  GLFont(const GLFont&) = delete;
  GLFont& operator=(const GLFont&) = delete;
  ~GLFont();  // deletes the texture
};

// The font cached under `name` (any case), created on first request: a name that is not in the
// font table gives "times new roman", and that name, when missing too, the family fontconfig
// matches for it. Logs "Creating font '...'... " with its outcome once per name; a font whose
// file cannot be read is cached empty. Throws std::runtime_error("GLFont: no current context")
// when it would create a font without a current OpenGL context; nothing is cached then.
GLFont* get_font(const std::string& name);
// Opens `font` from the file and takes its metrics; the glyph table, the atlas and its texture
// are made on first use. Throws as above.
void create_font(GLFont& font, const std::string& path);
// The glyph table, loaded by the first call; all zero for a font without glyphs.
const std::array<Glyph, 256>& font_glyphs(const GLFont& font);
// The atlas pixels, rendered by the first call; empty for a font without glyphs.
const std::vector<unsigned char>& font_atlas(GLFont& font);
// The atlas texture, rendered and uploaded by the first call (which needs the font's context);
// 0 for a font without glyphs.
unsigned font_texture(GLFont& font);
// Fonts in the cache, and their rendered atlases uploaded again into new textures (after a context
// change); an atlas not rendered yet is uploaded on first use.
int loaded_fonts();
void upload_fonts_again();
// Shutdown: deletes every cached font with its texture.
void destroy_fonts();

// ---- Measuring and breaking text (scene units: one font line height measures one glyph scale).
// Both read up to the end of the view or its first NUL. A font with no line height measures 0.

// Width of the first `count` bytes.
float text_width(std::string_view text, const GLFont* font, float glyph_scale,
                 std::size_t count = std::string_view::npos);
// Bytes in the next line of at most `max_width`: a newline is taken into the line it ends; a
// blank (or any byte below 0x21 or from 0x80) that overflows ends the line and is taken; a word
// longer than the line is cut where it overflows. 0 when not even the first byte fits.
std::size_t line_break(std::string_view text, const GLFont* font, float glyph_scale, float max_width);
// The text as layout and meshing read it: up to its first NUL.
inline std::string_view text_of(const std::string& s) { return {s.c_str()}; }

// ---- Text meshes.

// 40 bytes, shared by glyph quads and character cells.
struct TextVertex {
  float position[3];
  float normal[3];
  std::int16_t texcoord[2];  // atlas pixel x (65536 / side), modulo 65536
  std::uint8_t colour[4];    // RGBA
  std::uint32_t vunit;       // index of the vunit
  std::int32_t character;    // byte position in the vunit's text
};
static_assert(sizeof(TextVertex) == 40);

// Capacity of each scratch vertex array: the reach of 16-bit indices. Emission stops there.
inline constexpr std::size_t text_vertex_limit = 65536;

// A text mesh in the process-wide scratch arrays; valid until the next build.
struct TextMesh {
  std::span<const TextVertex> glyphs;
  std::span<const std::uint16_t> glyph_indices;  // 4 per glyph quad
  std::span<const TextVertex> cells;
  std::span<const std::uint16_t> cell_indices;  // 4 per cell quad
};

// The glyph quads and the character-cell strip of a tetroid, from its text, font, font size,
// colours, extent, flow cursor and flow start, line-broken as layout broke it, every vertex bent
// by the deformation (blended towards the target deformation by the morph fraction) over the
// parent extent and moved by the matrix. A transition record with interpolated fields (text
// included) is meshed the same way. Allocates nothing.
TextMesh build_text_geometry(const VUnit& v);
// The same, copied into the vunit's buffers: glyph vertices and indices in the positions and
// indices slots, cell vertices in the caret-segments slot and cell indices in the spare slot.
void build_text_mesh(VUnit& v);
// True when the tetroid's buffers hold the mesh that its fields make now: a sworph keeps such a
// mesh from frame to frame instead of building the same one again.
bool text_mesh_current(const VUnit& v);
// `to` takes the text mesh of `from` when that is the mesh its own fields make, but perhaps for
// the vunit index, which is then written into the vertices; true when it did.
bool take_text_mesh(VUnit& to, VUnit& from);
// Each tetroid of `fresh` takes the text mesh of the vunit at its place in `shown` where it can,
// so that a rebuild meshes only the text that changed.
void adopt_text_meshes(VUnitList& shown, VUnitList& fresh);
// Normal mode: cells in the vunit's colour (none when its alpha byte is 0, which the frame's
// alpha test would discard whole), glyphs from the atlas, then the caret at the left
// edge of character `focus_index` when `focus` is the vunit's represents head and its represents
// type begins with "content". The draw pass has set colour and culling.
void draw_text(const VUnit& v, const cellstore::Cell* focus, int focus_index);
// Picking mode: the cell quads in the current colour, or with `per_character` each character's
// cell (and the padding after a line, which reads the index after the line's last byte) in the
// colour made of its character index, least significant byte as red, so a 1 x 1 pick reads the
// character under the point. Needs a built mesh.
void draw_text_for_picking(const VUnit& v, bool per_character);

}  // namespace renderer
