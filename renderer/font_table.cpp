// The font table and the rules by which discovery enters faces into it.
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <strings.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <set>

#include "renderer/fonts.h"

namespace renderer {
namespace {

// Reads only the property's first value; a missing one gives an empty string. The result is a
// copy, because the bytes behind s belong to the pattern.
std::string string_of(FcPattern* p, const char* object) {
  FcChar8* s = nullptr;
  return FcPatternGetString(p, object, 0, &s) == FcResultMatch ? reinterpret_cast<char*>(s) : std::string();
}

bool plain_style(const std::string& style) {
  return strcasecmp(style.c_str(), "Regular") == 0 || strcasecmp(style.c_str(), "Book") == 0;
}

// The last path entered for a family wins, while the key keeps its first spelling: "Arial" and
// then "ARIAL" leave the single key "Arial" with the second path.
void enter(FontTable& table, const std::string& family, const std::string& path) {
  auto [it, inserted] = table.try_emplace(family, path);
  if (!inserted) it->second = path;
}

bool has_cache_directories(FcConfig* config) {
  std::unique_ptr<FcStrList, decltype(&FcStrListDone)> dirs(FcConfigGetCacheDirs(config), FcStrListDone);
  return dirs && FcStrListNext(dirs.get());
}

// The configuration FcInit loads, but for one step: FcInit also parses every file of the
// template directory only to describe the optional files, which lists and matches no font.
// A configuration that does not load or names no cache directory takes FcInit for its fallbacks
// (its messages about that configuration then show a second time), as does a debugging run:
// FC_DEBUG is read by FcInit alone.
bool load_configuration() {
  if (!std::getenv("FC_DEBUG")) {
    FcConfig* config = FcConfigCreate();
    const bool ok = config && FcConfigParseAndLoad(config, nullptr, FcTrue) && has_cache_directories(config) &&
                    FcConfigSetCurrent(config);
    if (config) FcConfigDestroy(config);  // the current configuration holds its own reference
    if (ok) return true;
  }
  return FcInit();
}

// Fontconfig's current configuration, loaded once for the process: discovery lists it and the
// first font request matches against it again. Released at exit: its loading keeps blocks that
// only FcFini gives back.
FcConfig* configuration() {
  struct Loaded {
    bool ok = load_configuration();
    ~Loaded() {
      if (ok) FcFini();
    }
  };
  static Loaded loaded;
  return loaded.ok ? FcConfigGetCurrent() : nullptr;
}

}  // namespace

// A strict less-than, as ordered containers need: names that differ only in case are equivalent
// and share one entry.
bool CaseInsensitiveLess::operator()(const std::string& a, const std::string& b) const {
  return strcasecmp(a.c_str(), b.c_str()) < 0;
}

FontTable& font_table() {
  static FontTable table;
  return table;
}

std::vector<SystemFace> system_faces() {
  std::vector<SystemFace> faces;
  FcConfig* config = configuration();
  if (!config) return faces;
  std::unique_ptr<FcPattern, decltype(&FcPatternDestroy)> pattern(FcPatternCreate(), FcPatternDestroy);
  // The empty pattern matches every font. The listed patterns carry just the properties named
  // here, so one that the loop reads must be in this list too.
  std::unique_ptr<FcObjectSet, decltype(&FcObjectSetDestroy)> objects(
      FcObjectSetBuild(FC_FILE, FC_INDEX, FC_FAMILY, FC_STYLE, FC_SCALABLE, FC_SLANT, FC_WEIGHT, nullptr),
      FcObjectSetDestroy);
  if (pattern && objects) {
    std::unique_ptr<FcFontSet, decltype(&FcFontSetDestroy)> set(FcFontList(config, pattern.get(), objects.get()),
                                                                FcFontSetDestroy);
    for (int i = 0; set && i < set->nfont; ++i) {
      FcPattern* p = set->fonts[i];
      SystemFace f;
      f.file = string_of(p, FC_FILE);
      f.family = string_of(p, FC_FAMILY);
      f.style = string_of(p, FC_STYLE);
      FcBool scalable = FcFalse;
      f.scalable = FcPatternGetBool(p, FC_SCALABLE, 0, &scalable) == FcResultMatch && scalable;
      // n is reused for three properties, so each read is used only on a match; otherwise the
      // field keeps its default and not the previous number.
      int n = 0;
      if (FcPatternGetInteger(p, FC_INDEX, 0, &n) == FcResultMatch) f.index = n;
      if (FcPatternGetInteger(p, FC_SLANT, 0, &n) == FcResultMatch) f.italic = n != FC_SLANT_ROMAN;
      // Faces style-linked as bold carry weight 700, which fontconfig calls FC_WEIGHT_BOLD;
      // heavier ones are not marked bold by their fonts. A variable weight (a range) is no class.
      if (FcPatternGetInteger(p, FC_WEIGHT, 0, &n) == FcResultMatch)
        f.bold = n >= FC_WEIGHT_BOLD && n < FC_WEIGHT_EXTRABOLD;
      if (!f.file.empty()) faces.push_back(std::move(f));
    }
  }
  return faces;
}

int enter_system_faces(FontTable& table, const std::vector<SystemFace>& faces) {
  // Shares the table's ordering, so that a family spelled in another case still finds its plain
  // face here.
  std::set<std::string, CaseInsensitiveLess> plain;  // families whose entry is their plain face
  int count = 0;
  for (const SystemFace& f : faces) {
    if (f.index != 0 || !f.scalable || f.italic || f.bold || f.family.empty()) continue;
    // Counted before the plain-face rule, so a face passed over below counts too and the result
    // can exceed the number of families entered.
    ++count;
    const bool is_plain = plain_style(f.style);
    // With Light, Regular and Condensed listed in that order, Light is entered, Regular replaces
    // it and Condensed is skipped. A second plain face still replaces the first.
    if (is_plain)
      plain.insert(f.family);
    else if (plain.count(f.family))
      continue;
    enter(table, f.family, f.file);
  }
  return count;
}

std::string matched_font_file(const std::string& name) {
  std::string file, family;
  FcConfig* config = configuration();
  if (!config) return file;
  std::unique_ptr<FcPattern, decltype(&FcPatternDestroy)> pattern(
      FcNameParse(reinterpret_cast<const FcChar8*>(name.c_str())), FcPatternDestroy);
  if (pattern) {
    // The configuration's rules and then the defaults complete the pattern; FcFontMatch expects
    // both steps to have been done.
    FcConfigSubstitute(config, pattern.get(), FcMatchPattern);
    FcDefaultSubstitute(pattern.get());
    FcResult result = FcResultNoMatch;
    std::unique_ptr<FcPattern, decltype(&FcPatternDestroy)> match(FcFontMatch(config, pattern.get(), &result),
                                                                  FcPatternDestroy);
    if (match) {
      file = string_of(match.get(), FC_FILE);
      family = string_of(match.get(), FC_FAMILY);
    }
  }
  const FontTable& table = font_table();
  // The match may be another face of the family, such as a bold one, so the path already in the
  // table goes first. Without a match both strings are empty, and so is the result.
  if (auto it = table.find(family); !family.empty() && it != table.end()) return it->second;
  return file;
}

bool may_be_font_file(const std::string& path) {
  std::unique_ptr<std::FILE, decltype(&std::fclose)> file(std::fopen(path.c_str(), "rb"), std::fclose);
  if (!file) return false;
  unsigned char b[4] = {};
  const std::size_t n = std::fread(b, 1, sizeof b, file.get());
  if (n < 2) return false;
  // The length is passed because some signatures contain NUL bytes, where strlen would stop.
  // Testing n first keeps a three-byte file from matching a four-byte signature.
  auto starts = [&](const char* s, std::size_t len) { return n >= len && std::memcmp(b, s, len) == 0; };
  return starts("\x00\x01\x00\x00", 4) || starts("OTTO", 4) || starts("true", 4) || starts("typ1", 4) ||
         starts("ttcf", 4) || starts("wOFF", 4) || starts("wOF2", 4) || starts("PFR0", 4) ||
         starts("%!", 2) ||                        // Type 1, CID-keyed and Type 42 fonts
         starts("\x80\x01", 2) ||                  // Type 1 in segments
         starts("\x01\x00", 2) ||                  // a bare CFF font, version 1.0
         starts("\x00\x00\x01\x00", 4);            // a Mac resource font, data at 256
}

int enter_font_files(FontTable& table, FT_LibraryRec_* library, const std::vector<std::string>& paths) {
  int count = 0;
  for (const std::string& path : paths) {
    // The signature test comes first, so FreeType is not asked to open files of other kinds. A
    // null library skips every path and gives 0.
    if (!library || !may_be_font_file(path)) continue;
    FT_Face face = nullptr;
    if (FT_New_Face(library, path.c_str(), 0, &face) != 0) continue;
    if (FT_IS_SCALABLE(face) && face->style_flags == 0 && face->family_name && *face->family_name) {
      // Must come before FT_Done_Face, which frees family_name; the table keeps its own copy.
      enter(table, face->family_name, path);
      ++count;
    }
    // Also reached by faces that were opened but not entered; a failed open has left nothing to
    // release.
    FT_Done_Face(face);
  }
  return count;
}

}  // namespace renderer
