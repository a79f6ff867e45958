// The text mesh of a tetroid: a textured quad per visible glyph and, behind the glyphs, a strip
// of character cells to the end of each line, built in fixed scratch arrays.
#include <GL/glew.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <memory>
#include <string>

#include "renderer/fonts.h"
#include "renderer/geometry.h"
#include "renderer/mesh_count.h"
#include "renderer/scene.h"

namespace renderer {
namespace {

// Cell quads join consecutive pairs of a line: fewer than half the cell vertices, 4 indices each.
constexpr std::size_t cell_index_limit = 2 * text_vertex_limit;
// Padding beyond this many units is one quad: the strip keeps its shape on any sane width and
// neither spins on a huge or infinite one nor fills the scratch arrays with padding.
constexpr float padding_steps = 4096;

struct Scratch {
  std::unique_ptr<TextVertex[]> glyphs{new TextVertex[text_vertex_limit]};
  std::unique_ptr<TextVertex[]> cells{new TextVertex[text_vertex_limit]};
  std::unique_ptr<std::uint16_t[]> glyph_indices{new std::uint16_t[text_vertex_limit]};
  std::unique_ptr<std::uint16_t[]> cell_indices{new std::uint16_t[cell_index_limit]};
};

Scratch& scratch() {
  static Scratch s;
  return s;
}

std::uint8_t colour_byte(float c) {
  if (!(c > 0)) return 0;  // NaN too
  return c >= 1 ? 255 : static_cast<std::uint8_t>(std::lround(c * 255));
}

// Atlas pixel to the packed coordinate that the texture matrix scales back.
std::int16_t packed(int pixel, int side) {
  return static_cast<std::int16_t>(static_cast<std::uint16_t>((static_cast<long>(pixel) * 65536 / side) & 0xFFFF));
}

class Builder {
 public:
  Builder(const VUnit& v, Scratch& s) : v_(v), s_(s), table_(font_glyphs(*v.font)) {
    const GLFont& f = *v.font;
    gx_ = v.font_size.x / static_cast<float>(f.line_height);
    gy_ = v.font_size.y / static_cast<float>(f.line_height);
    size_ = {v.parent_extent.x, -v.parent_extent.y, v.parent_extent.z};
    blended_ = v.target_deformation;
    matrix_ = v.matrix;
    bends_ = blend_bends(v.deformation, blended_, v.morph_fraction);
    glyph_normal_ = transform_normal(matrix_, {0, 0, -1});
    cell_normal_ = transform_normal(matrix_, {0, 0, 1});
    const float glyph[4] = {v.font_color.x, v.font_color.y, v.font_color.z, v.font_color.w},
                cell[4] = {v.color.x, v.color.y, v.color.z, v.color.w};
    for (int i = 0; i < 4; ++i) {
      glyph_colour_[i] = colour_byte(glyph[i]);
      cell_colour_[i] = colour_byte(cell[i]);
    }
  }

  void build() {
    const std::string_view text = text_of(v_.text);
    const float line = v_.font_size.y;
    float x = v_.flow_cursor.x, line_y = line;
    std::size_t position = 0;
    while (line_y <= v_.extent.y + 0.01f) {
      const std::size_t n = v_.size.x != 0
                                ? line_break(text.substr(position), v_.font, v_.font_size.x, v_.extent.x - x)
                                : text.size();
      // A line that takes nothing ends the text; an empty text still shows its cell, for the caret.
      if (n == 0 && !text.empty()) break;
      const float width = position + n >= text.size()
                              ? text_width(text.substr(position), v_.font, v_.font_size.x)
                              : v_.extent.x - x;
      glyph_quads(position, n, x, line_y);
      cell_strip(position, n, x, line_y, width);
      position += n;
      x = 0;
      if (position >= text.size() || full_) break;
      line_y += line;
    }
  }

  TextMesh mesh() const {
    return {{s_.glyphs.get(), glyphs_},
            {s_.glyph_indices.get(), glyph_indices_},
            {s_.cells.get(), cells_},
            {s_.cell_indices.get(), cell_indices_}};
  }

 private:
  const Glyph& glyph(std::size_t at) const {
    return table_[static_cast<unsigned char>(v_.text.c_str()[at])];
  }

  // `turned`: the normal moved by the matrix, which unbent text shares across its glyphs (and
  // its cells), so that it is turned once per mesh.
  void vertex(TextVertex& t, float x, float y, Vec3 normal, Vec3 turned, std::int16_t u, std::int16_t w,
              const std::uint8_t* colour, int character) const {
    Vec3 p{x, y, 0};
    if (bends_) {
      deform_blended(v_.deformation, blended_, v_.morph_fraction, p, size_, normal);
      turned = transform_normal(matrix_, normal);
    }
    p = transform_point(matrix_, p);
    t.position[0] = p.x;
    t.position[1] = p.y;
    t.position[2] = p.z;
    t.normal[0] = turned.x;
    t.normal[1] = turned.y;
    t.normal[2] = turned.z;
    t.texcoord[0] = u;
    t.texcoord[1] = w;
    std::memcpy(t.colour, colour, sizeof t.colour);
    t.vunit = static_cast<std::uint32_t>(v_.index);
    t.character = character;
  }

  void glyph_quads(std::size_t position, std::size_t n, float x, float line_y) {
    const GLFont& f = *v_.font;
    const int side = f.side ? f.side : 1;
    const float rise = static_cast<float>(f.line_height) - static_cast<float>(f.ascender);
    float pen = x;
    for (std::size_t k = position; k < position + n; ++k) {
      const Glyph& g = glyph(k);
      if (static_cast<signed char>(v_.text[k]) > 0x20) {
        if (glyphs_ + 4 > text_vertex_limit) {
          full_ = true;
          return;
        }
        const float x0 = g.left * gx_ + pen, x1 = x0 + g.width * gx_;
        const float top = rise * gy_ + g.top * gy_ - line_y - v_.flow_start.y, bottom = top - g.height * gy_;
        const int character = static_cast<int>(k);
        const std::int16_t u0 = packed(g.atlas_x, side), u1 = packed(g.atlas_x + g.width, side),
                           t0 = packed(g.atlas_y, side), t1 = packed(g.atlas_y + g.height, side);
        const struct {
          float x, y;
          std::int16_t u, t;
        } corners[4] = {{x1, bottom, u1, t1}, {x0, bottom, u0, t1}, {x0, top, u0, t0}, {x1, top, u1, t0}};
        const auto first = static_cast<std::uint16_t>(glyphs_);
        for (const auto& c : corners)
          vertex(s_.glyphs[glyphs_++], c.x, c.y, {0, 0, -1}, glyph_normal_, c.u, c.t, glyph_colour_, character);
        for (int i = 0; i < 4; ++i) s_.glyph_indices[glyph_indices_++] = static_cast<std::uint16_t>(first + i);
      }
      pen += g.advance * gx_;
    }
  }

  // One (top, bottom) pair at x; joined to the pair before it on the same line by a quad.
  bool pair(float x, float top, float bottom, int character, bool first) {
    if (cells_ + 2 > text_vertex_limit) {
      full_ = true;
      return false;
    }
    vertex(s_.cells[cells_], x, top, {0, 0, 1}, cell_normal_, 0, 0, cell_colour_, character);
    vertex(s_.cells[cells_ + 1], x, bottom, {0, 0, 1}, cell_normal_, 0, 0, cell_colour_, character);
    if (!first) {
      // The quad (p + 1, p, p + 2, p + 3) begun at its left pair's first vertex: the same face,
      // and the first and last vertex both carry the left character's index, so a flat-shaded
      // per-character draw reads that index whichever vertex the driver takes the colour from.
      const auto p = static_cast<std::uint16_t>(cells_ - 2);
      const std::uint16_t quad[4] = {p, static_cast<std::uint16_t>(p + 2), static_cast<std::uint16_t>(p + 3),
                                     static_cast<std::uint16_t>(p + 1)};
      std::copy(quad, quad + 4, s_.cell_indices.get() + cell_indices_);
      cell_indices_ += 4;
    }
    cells_ += 2;
    return true;
  }

  void cell_strip(std::size_t position, std::size_t n, float x, float line_y, float width) {
    const float top = -(v_.flow_start.y + line_y), bottom = top + v_.font_size.y;
    const int end_index = static_cast<int>(position + n);
    if (!pair(x, top, bottom, static_cast<int>(position), true)) return;
    float pen = x;
    for (std::size_t k = 0; k <= n; ++k) {
      const Glyph& g = glyph(position + k);
      if (!pair(g.left * gx_ + pen, top, bottom, static_cast<int>(position + k), false)) return;
      if (k < n) pen += g.advance * gx_;
    }
    const float gap = width + 1 - pen;
    if (!(gap > 0)) return;
    if (std::isfinite(width) && gap <= padding_steps) {
      for (int step = 0; step < static_cast<int>(std::ceil(gap)) && pen < width + 1; ++step, pen += 1)
        if (!pair(pen + std::min(1.0f, width - pen), top, bottom, end_index, false)) return;
    } else if (std::isfinite(width)) {
      pair(width, top, bottom, end_index, false);
    }
  }

  const VUnit& v_;
  Scratch& s_;
  const std::array<Glyph, 256>& table_;  // the font's glyphs
  float gx_ = 0, gy_ = 0;
  Vec3 size_;
  int blended_ = -1;
  Mat4 matrix_{};
  bool bends_ = false;
  Vec3 glyph_normal_, cell_normal_;
  std::uint8_t glyph_colour_[4]{}, cell_colour_[4]{};
  std::size_t glyphs_ = 0, glyph_indices_ = 0, cells_ = 0, cell_indices_ = 0;
  bool full_ = false;
};

template <class T>
void put(std::string& out, const T& value) {
  out.append(reinterpret_cast<const char*>(&value), sizeof value);
}

// Floats by value: -0 and 0 make the same mesh (a matrix made again from its angles has -0
// where the scene's own has 0).
void put_floats(std::string& out, std::initializer_list<float> values) {
  for (float x : values) put(out, x == 0 ? 0.0f : x);
}

// Everything the builder reads, as bytes: equal bytes build equal meshes. The vunit index comes
// first: a mesh made for another index is the same but for that field of its vertices.
void text_mesh_source(const VUnit& v, std::string& out) {
  out.clear();
  put(out, v.index);
  put(out, v.font);
  put(out, v.size.x != 0);
  put_floats(out, {v.font_size.x, v.font_size.y, v.extent.x, v.extent.y, v.flow_cursor.x, v.flow_start.y});
  put(out, v.parent_extent);  // as it is: a deformation divides by it
  for (float x : v.matrix) put_floats(out, {x});
  // Deformations as the blend applies them: the fraction only counts between two different ones.
  int from = v.deformation, to = v.target_deformation;
  float fraction = v.morph_fraction;
  if (fraction == 0 || from == to) to = from, fraction = 0;
  else if (fraction == 1) from = to, fraction = 0;
  put(out, from);
  put(out, to);
  put_floats(out, {fraction});
  for (float c : {v.font_color.x, v.font_color.y, v.font_color.z, v.font_color.w, v.color.x, v.color.y, v.color.z,
                  v.color.w})
    put(out, colour_byte(c));
  out.append(text_of(v.text));
}

}  // namespace

TextMesh build_text_geometry(const VUnit& v) {
  Scratch& s = scratch();
  if (!v.font || v.font->line_height == 0) return {};  // a font without glyphs draws nothing
  Builder b(v, s);
  b.build();
  return b.mesh();
}

void build_text_mesh(VUnit& v) {
  const TextMesh m = build_text_geometry(v);
  const auto bytes = [](auto span) { return static_cast<unsigned>(span.size_bytes()); };
  v.buffers[positions] = create_vertex_buffer(GL_ARRAY_BUFFER_ARB, m.glyphs.data(), bytes(m.glyphs));
  v.buffers[indices] = create_vertex_buffer(GL_ELEMENT_ARRAY_BUFFER_ARB, m.glyph_indices.data(), bytes(m.glyph_indices));
  v.buffers[caret_segments] = create_vertex_buffer(GL_ARRAY_BUFFER_ARB, m.cells.data(), bytes(m.cells));
  v.buffers[spare] = create_vertex_buffer(GL_ELEMENT_ARRAY_BUFFER_ARB, m.cell_indices.data(), bytes(m.cell_indices));
  text_mesh_source(v, v.buffers.source);
  MeshBuffers& b = v.buffers;
  b.boxed = !m.glyphs.empty() || !m.cells.empty();
  // In locals, which stay in registers: the vunit's box could alias the vertices.
  constexpr float inf = std::numeric_limits<float>::infinity();
  float lx = inf, ly = inf, lz = inf, hx = -inf, hy = -inf, hz = -inf;
  for (auto vertices : {m.glyphs, m.cells})
    for (const TextVertex& t : vertices) {
      lx = std::min(lx, t.position[0]);
      ly = std::min(ly, t.position[1]);
      lz = std::min(lz, t.position[2]);
      hx = std::max(hx, t.position[0]);
      hy = std::max(hy, t.position[1]);
      hz = std::max(hz, t.position[2]);
    }
  b.low = {lx, ly, lz};
  b.high = {hx, hy, hz};
  count_mesh_build();
}

bool text_mesh_current(const VUnit& v) {
  if (v.shape_type != shape_tetroid || !v.buffers[positions] || v.buffers.source.empty()) return false;
  static std::string now;  // kept for its capacity
  text_mesh_source(v, now);
  return now == v.buffers.source;
}

bool take_text_mesh(VUnit& to, VUnit& from) {
  if (to.shape_type != shape_tetroid || from.shape_type != shape_tetroid || from.buffers.source.empty()) return false;
  static std::string wanted;
  text_mesh_source(to, wanted);
  const std::string& had = from.buffers.source;
  constexpr std::size_t index_bytes = sizeof to.index;
  if (wanted.size() != had.size() || wanted.compare(index_bytes, std::string::npos, had, index_bytes) != 0) return false;
  to.buffers = std::move(from.buffers);
  from.buffers.free();
  if (to.buffers.source != wanted) {
    for (BufferSlot slot : {positions, caret_segments}) {
      VertexBuffer& b = to.buffers[slot];
      if (!b) continue;
      const auto index = static_cast<std::uint32_t>(to.index);
      for (std::size_t at = offsetof(TextVertex, vunit); at < b.size(); at += sizeof(TextVertex))
        std::memcpy(b.data() + at, &index, sizeof index);
      upload_again(b, GL_ARRAY_BUFFER_ARB);
    }
    to.buffers.source = wanted;
  }
  return true;
}

void adopt_text_meshes(VUnitList& shown, VUnitList& fresh) {
  for (std::size_t i = 0; i < shown.size() && i < fresh.size(); ++i) take_text_mesh(fresh[i], shown[i]);
}

}  // namespace renderer
