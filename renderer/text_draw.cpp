// The draw calls of one tetroid: character cells, glyphs and the caret, or the cells alone for
// picking.
#include <GL/glew.h>

#include <cstddef>
#include <cstring>

#include "renderer/fonts.h"
#include "renderer/scene.h"

namespace renderer {
namespace {

constexpr int stride = sizeof(TextVertex);
constexpr std::size_t normal_at = offsetof(TextVertex, normal), texcoord_at = offsetof(TextVertex, texcoord),
                      colour_at = offsetof(TextVertex, colour), character_at = offsetof(TextVertex, character);

int index_count(const VertexBuffer& indices) { return static_cast<int>(indices.size() / sizeof(std::uint16_t)); }

void draw_cells(const VertexBuffer& cells, const VertexBuffer& cell_indices) {
  glEnable(GL_POLYGON_OFFSET_FILL);
  glPolygonOffset(-3, -3);
  glEnableClientState(GL_VERTEX_ARRAY);
  bind_typed_pointer(cells, GL_VERTEX_ARRAY, 3, GL_FLOAT, stride, 0);
  glEnableClientState(GL_COLOR_ARRAY);
  bind_typed_pointer(cells, GL_COLOR_ARRAY, 4, GL_UNSIGNED_BYTE, stride, colour_at);
  glEnableClientState(GL_NORMAL_ARRAY);
  bind_typed_pointer(cells, GL_NORMAL_ARRAY, 3, GL_FLOAT, stride, normal_at);
  glEnable(GL_COLOR_MATERIAL);
  draw_quads(cell_indices, index_count(cell_indices));
  glDisableClientState(GL_COLOR_ARRAY);
  glDisableClientState(GL_NORMAL_ARRAY);
  glDisable(GL_COLOR_MATERIAL);
  glDisable(GL_POLYGON_OFFSET_FILL);
}

void draw_glyphs(const VertexBuffer& glyphs, const VertexBuffer& glyph_indices, GLFont& font) {
  if (glyph_indices.size() == 0) return;
  const unsigned texture = font_texture(font);
  if (!texture) return;
  glEnable(GL_TEXTURE_2D);
  glBindTexture(GL_TEXTURE_2D, texture);
  glEnable(GL_POLYGON_OFFSET_FILL);
  glPolygonOffset(-5, -5);
  glEnable(GL_COLOR_MATERIAL);
  glEnableClientState(GL_VERTEX_ARRAY);
  bind_typed_pointer(glyphs, GL_VERTEX_ARRAY, 3, GL_FLOAT, stride, 0);
  glEnableClientState(GL_COLOR_ARRAY);
  bind_typed_pointer(glyphs, GL_COLOR_ARRAY, 4, GL_UNSIGNED_BYTE, stride, colour_at);
  glEnableClientState(GL_TEXTURE_COORD_ARRAY);
  bind_typed_pointer(glyphs, GL_TEXTURE_COORD_ARRAY, 2, GL_SHORT, stride, texcoord_at);
  glMatrixMode(GL_TEXTURE);
  glPushMatrix();
  glLoadIdentity();
  glScalef(1.5259022e-05f, 1.5259022e-05f, 1.5259022e-05f);  // packed coordinates back to 0..1
  draw_quads(glyph_indices, index_count(glyph_indices));
  glPopMatrix();
  glMatrixMode(GL_MODELVIEW);
  glDisableClientState(GL_COLOR_ARRAY);
  glDisableClientState(GL_TEXTURE_COORD_ARRAY);
  glDisable(GL_TEXTURE_2D);
  glDisable(GL_COLOR_MATERIAL);
  glDisable(GL_POLYGON_OFFSET_FILL);
}

// The alpha byte of the cell strip, which every cell vertex shares; 255 without a client copy.
std::uint8_t cells_alpha(const VertexBuffer& cells) {
  if (!cells.data() || cells.size() < sizeof(TextVertex)) return 255;
  std::uint8_t alpha;
  std::memcpy(&alpha, cells.data() + colour_at + 3, 1);
  return alpha;
}

// The left edge of the focused character: the last cell pair that carries its index.
void draw_caret(const VertexBuffer& cells, int focus_index) {
  const std::size_t count = cells.size() / sizeof(TextVertex);
  const std::byte* data = cells.data();
  for (std::size_t i = count; i-- > 1;) {
    std::int32_t character;
    std::memcpy(&character, data + i * sizeof(TextVertex) + character_at, sizeof character);
    if (character != focus_index) continue;
    TextVertex a, b;
    std::memcpy(&a, data + (i - 1) * sizeof(TextVertex), sizeof a);
    std::memcpy(&b, data + i * sizeof(TextVertex), sizeof b);
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_COLOR_MATERIAL);
    glLineWidth(2);
    glColor4f(0, 0, 0, 1);
    glBegin(GL_LINES);
    glVertex3fv(a.position);
    glVertex3fv(b.position);
    glEnd();
    glLineWidth(1);
    glDisable(GL_COLOR_MATERIAL);
    glEnable(GL_DEPTH_TEST);
    return;
  }
}

}  // namespace

void draw_text(const VUnit& v, const cellstore::Cell* focus, int focus_index) {
  const VertexBuffer &cells = v.buffers[caret_segments], &cell_indices = v.buffers[spare];
  if (!cells || !cell_indices) return;
  // Cells of alpha 0 leave no fragment behind the alpha test of a normal frame: drawing them
  // would change nothing on the screen and cost the most vertices and fragments of the text.
  if (cells_alpha(cells) != 0) draw_cells(cells, cell_indices);
  if (v.font && v.buffers[positions] && v.buffers[indices]) draw_glyphs(v.buffers[positions], v.buffers[indices], *v.font);
  if (focus && v.represents_head.get() == focus && v.represents_type.starts_with("content"))
    draw_caret(cells, focus_index);
}

void draw_text_for_picking(const VUnit& v, bool per_character) {
  const VertexBuffer &cells = v.buffers[caret_segments], &cell_indices = v.buffers[spare];
  if (!cells || !cell_indices) return;
  glEnable(GL_POLYGON_OFFSET_FILL);
  glPolygonOffset(-3, -3);
  glEnableClientState(GL_VERTEX_ARRAY);
  bind_typed_pointer(cells, GL_VERTEX_ARRAY, 3, GL_FLOAT, stride, 0);
  if (per_character) {
    // Each quad takes the index of one vertex unblended; the quads' vertex order makes it the
    // left edge's, the character's own.
    glShadeModel(GL_FLAT);
    glEnableClientState(GL_COLOR_ARRAY);
    bind_typed_pointer(cells, GL_COLOR_ARRAY, 4, GL_UNSIGNED_BYTE, stride, character_at);
  }
  draw_quads(cell_indices, index_count(cell_indices));
  if (per_character) {
    glDisableClientState(GL_COLOR_ARRAY);
    glShadeModel(GL_SMOOTH);
  }
  glDisable(GL_POLYGON_OFFSET_FILL);
}

}  // namespace renderer
