#include "shell/fonts.h"

#include "scripting/interpreter.h"
#include "shell/app_state.h"
#include "shell/log.h"

#include <fontconfig/fontconfig.h>

#include <strings.h>

#include <memory>
#include <vector>

namespace shell {
namespace {

FT_Library library = nullptr;
FontTable table;

// The system's scalable font files as fontconfig lists them.
std::vector<std::string> system_font_files() {
  std::vector<std::string> files;
  FcConfig* config = FcInitLoadConfigAndFonts();
  if (!config) return files;
  std::unique_ptr<FcPattern, decltype(&FcPatternDestroy)> pattern(
      FcPatternBuild(nullptr, FC_SCALABLE, FcTypeBool, FcTrue, nullptr), FcPatternDestroy);
  std::unique_ptr<FcObjectSet, decltype(&FcObjectSetDestroy)> objects(FcObjectSetBuild(FC_FILE, nullptr),
                                                                      FcObjectSetDestroy);
  if (pattern && objects) {
    std::unique_ptr<FcFontSet, decltype(&FcFontSetDestroy)> set(FcFontList(config, pattern.get(), objects.get()),
                                                                FcFontSetDestroy);
    for (int i = 0; set && i < set->nfont; ++i) {
      FcChar8* file = nullptr;
      if (FcPatternGetString(set->fonts[i], FC_FILE, 0, &file) == FcResultMatch) files.emplace_back(reinterpret_cast<char*>(file));
    }
  }
  FcConfigDestroy(config);
  return files;
}

// Enters the file's face 0 when it is scalable, neither bold nor italic, and named.
bool consider_font_file(const std::string& path) {
  FT_Face face = nullptr;
  if (FT_New_Face(library, path.c_str(), 0, &face) != 0) return false;
  bool accepted = FT_IS_SCALABLE(face) && face->style_flags == 0 && face->family_name;
  if (accepted) {
    auto [it, inserted] = table.try_emplace(face->family_name, path);
    if (!inserted) it->second = path;
  }
  FT_Done_Face(face);
  return accepted;
}

void search(const std::string& label, const std::vector<std::string>& paths) {
  log_write("  Searching '" + label + "' directory... ");
  int count = 0;
  for (const std::string& path : paths) count += consider_font_file(path);
  log_write(std::to_string(count) + " fonts found\n");
}

std::vector<std::string> directory_paths(const std::string& dir) {
  std::vector<std::string> paths;
  for (const std::string& name : scripting::list_directory(dir)) paths.push_back(scripting::join_path(dir, name));
  return paths;
}

}  // namespace

bool CaseInsensitiveLess::operator()(const std::string& a, const std::string& b) const {
  return strcasecmp(a.c_str(), b.c_str()) < 0;
}

bool start_font_engine() { return FT_Init_FreeType(&library) == 0; }

void stop_font_engine() {
  if (library) FT_Done_FreeType(library);
  library = nullptr;
}

FT_Library font_engine() { return library; }

void search_fonts() {
  const std::string& app_dir = app().application_directory;
  log_write("Searching for fonts\n");
  search("system", system_font_files());
  search(app_dir, directory_paths(app_dir));
  search(app_dir + "/fonts", directory_paths(app_dir + "/fonts"));
}

const FontTable& font_table() { return table; }
void clear_font_table() { table.clear(); }

}  // namespace shell
