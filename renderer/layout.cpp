// Layout: every vunit's extent, stand-alone text measured into lines, and the texts and spacers
// of a flow list run one after another into their container.
#include "renderer/fonts.h"
#include "renderer/scene.h"

namespace renderer {
namespace {

// Lines of a tetroid that flows nowhere: its height grows by a line height per break.
void lay_out_text(VUnit& v) {
  const std::string_view text = text_of(v.text);
  const float line = v.font_size.y;
  float extra = 0;
  std::size_t position = 0;
  for (;;) {
    const std::size_t n = v.size.x != 0 ? line_break(text.substr(position), v.font, v.font_size.x, v.size.x)
                                        : text.size();
    if (n == 0 || position + n >= text.size()) break;  // no byte fits at the left edge: the text ends there
    extra += line;
    position += n;
  }
  v.extent.x = v.size.x != 0 ? v.size.x : text_width(text.substr(position), v.font, v.font_size.x);
  v.extent.y = line + extra;
  v.flow_cursor.x = 0;
}

void lay_out_spacer(VUnit& v, VUnit& p) {
  v.extent = {v.size.x, v.size.y, 0};
  v.translate.y += p.flow_cursor.y;
  v.translate.z += p.size.z;
  v.flow_start = {0, p.flow_cursor.y, 0};
  if (v.size.y != 0) {  // a spacer with a height breaks the line by that height
    p.flow_cursor.y += v.size.y;
    p.flow_cursor.x = 0;
  }
  p.flow_cursor.x += v.size.x;
}

// Ends the line that P's cursor is on and opens the next in its line table.
void new_line(VUnit& p) {
  const Vec3& last = p.line_table.back();
  p.flow_cursor.x = 0;
  p.flow_cursor.y += last.y + last.z;
  p.line_table.push_back({p.flow_cursor.y, 0, 0});
}

void flow_text(VUnit& v, VUnit& p) {
  const std::string_view text = text_of(v.text);
  const GLFont& font = *v.font;
  const float line = v.font_size.y, glyph_scale = v.font_size.x;
  const Vec3 start{p.flow_cursor.x, p.flow_cursor.y, 0};
  if (p.line_table.empty()) p.line_table.push_back({0, 0, 0});
  v.first_line = static_cast<int>(p.line_table.size()) - 1;
  // The share of a line above and below the baseline; a font without glyphs has neither.
  const float metric = static_cast<float>(font.line_height);
  const float above = font.line_height ? line * static_cast<float>(font.ascender) / metric : 0;
  const float below = font.line_height ? line * (metric - static_cast<float>(font.ascender)) / metric : 0;
  std::size_t position = 0;
  while (p.size.x != 0) {
    if (p.size.y != 0 && p.flow_cursor.y + line > p.size.y) break;  // the container is full
    if (p.size.y == 0) p.extent.y = p.flow_cursor.y + line;         // it grows instead
    Vec3& last = p.line_table.back();
    last.y = std::max(last.y, above);
    last.z = std::max(last.z, below);
    const std::size_t n = line_break(text.substr(position), v.font, glyph_scale, p.size.x - p.flow_cursor.x);
    if (position + n < text.size()) {
      if (n == 0 && p.flow_cursor.x == 0) break;  // not one byte fits a whole line: the text ends here
      position += n;
      new_line(p);
      continue;
    }
    if (!text.empty() && text.back() == '\n')
      new_line(p);
    else
      p.flow_cursor.x += text_width(text.substr(position), v.font, glyph_scale, n);
    break;
  }
  v.flow_cursor = start;
  v.flow_start = start;
  v.translate.z += p.size.z;
  v.extent = {p.size.x, p.flow_cursor.y - start.y + line, 0};
  // The last line that fits ends at the container's bottom edge.
  if (p.size.y != 0 && v.extent.y > p.size.y - start.y) v.extent.y = p.size.y - start.y;
}

}  // namespace

void lay_out(int i) {
  VUnitList& scene = scenes().new_scene;
  prefetch_ahead(scene, static_cast<std::size_t>(i), 32, 1);  // layout reads the first line only
  VUnit& v = scene[i];
  v.extent.x = v.size.x;
  if (v.size.y != 0) v.extent.y = v.size.y;
  v.extent.z = v.size.z;
  if (!v.flowing) {
    if (v.shape_type == shape_tetroid && v.font) lay_out_text(v);
    return;
  }
  if (v.parent < 0) return;
  VUnit& p = scene[v.parent];
  if (v.shape_type == shape_spacer)
    lay_out_spacer(v, p);
  else if (v.shape_type == shape_tetroid && v.font)
    flow_text(v, p);
}

}  // namespace renderer
