// Fonts: the font table that discovery fills.
#pragma once

#include <map>
#include <string>
#include <vector>

struct FT_LibraryRec_;

namespace renderer {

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

}  // namespace renderer
