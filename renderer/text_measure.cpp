// Widths and line breaks of text in scene units.
#include <algorithm>

#include "renderer/fonts.h"

namespace renderer {
namespace {

// Scene units per font pixel; 0 for a font without glyphs, which measures nothing.
float unit_of(const GLFont* font, float glyph_scale) {
  return font && font->line_height ? glyph_scale / static_cast<float>(font->line_height) : 0.0f;
}

// Divides by the line height, so callers must first see a nonzero unit_of. An advance of 8 at line
// height 16 and scale 10 is 5 units.
float advance_of(const GLFont& font, const std::array<Glyph, 256>& glyphs, unsigned char c, float glyph_scale) {
  return static_cast<float>(glyphs[c].advance) * glyph_scale / static_cast<float>(font.line_height);
}

}  // namespace

float text_width(std::string_view text, const GLFont* font, float glyph_scale, std::size_t count) {
  if (unit_of(font, glyph_scale) == 0) return 0;
  const std::array<Glyph, 256>& glyphs = font_glyphs(*font);
  float width = 0;
  const std::size_t end = std::min(count, text.size());
  for (std::size_t i = 0; i < end && text[i] != '\0'; ++i)
    width += advance_of(*font, glyphs, static_cast<unsigned char>(text[i]), glyph_scale);
  return width;
}

// Returns how many bytes go on this line, including the break character itself. If "ab cd"
// overflows at the d, the result is 3; without a break point it is the bytes that fit, which may
// be 0.
std::size_t line_break(std::string_view text, const GLFont* font, float glyph_scale, float max_width) {
  const bool measured = unit_of(font, glyph_scale) != 0;
  const std::array<Glyph, 256>* glyphs = measured ? &font_glyphs(*font) : nullptr;
  float width = 0;
  std::size_t count = 0, break_point = 0;
  for (std::size_t i = 0; i < text.size() && text[i] != '\0'; ++i) {
    const char c = text[i];
    // The signed comparison makes bytes from 0x80 up break points too.
    if (static_cast<signed char>(c) < 0x21) break_point = i + 1;
    if (measured) width += advance_of(*font, *glyphs, static_cast<unsigned char>(c), glyph_scale);
    // A newline has just set break_point past itself, so it ends its own line even when nothing is
    // measured.
    if (width > max_width || c == '\n') return break_point ? break_point : count;
    ++count;
  }
  return count;
}

}  // namespace renderer
