// The font engine handle and the font table: family name to font file, found once at start-up.
#pragma once

#include <ft2build.h>
#include FT_FREETYPE_H

#include <map>
#include <string>

namespace shell {

// ASCII letters compare without regard to case; the key keeps the form first entered.
struct CaseInsensitiveLess {
  bool operator()(const std::string& a, const std::string& b) const;
};
using FontTable = std::map<std::string, std::string, CaseInsensitiveLess>;

bool start_font_engine();
void stop_font_engine();
FT_Library font_engine();

// Searches the system's scalable fonts, the application directory and its "fonts" directory,
// logging one line per directory. Keeps upright, regular, scalable faces.
void search_fonts();
const FontTable& font_table();
void clear_font_table();

}  // namespace shell
