/*
 * Owns the FreeType library handle and fills the renderer's font table through it.
 * start_font_engine comes before search_fonts, which also needs a running interpreter, because
 * directories are listed through Python's `os`.
 */
#include "shell/fonts.h"

#include <string>
#include <vector>

#include "base/base.h"
#include "renderer/fonts.h"
#include "scripting/interpreter.h"
#include "shell/app_state.h"

namespace shell {

using base::log_write;
namespace {

FT_Library library = nullptr;

// Takes the search as a callable so that the label is logged before the work begins and the count
// after it.
template <class Search>
void search(const std::string& label, Search entered) {
  log_write("  Searching '" + label + "' directory... ");
  log_write(std::to_string(entered()) + " fonts found\n");
}

std::vector<std::string> directory_paths(const std::string& dir) {
  std::vector<std::string> paths;
  // A directory that cannot be listed yields no names, hence no paths.
  for (const std::string& name : scripting::list_directory(dir)) paths.push_back(scripting::join_path(dir, name));
  return paths;
}

void search_directory(const std::string& dir) {
  search(dir, [&] { return renderer::enter_font_files(renderer::font_table(), library, directory_paths(dir)); });
}

}  // namespace

bool start_font_engine() { return FT_Init_FreeType(&library) == 0; }

void stop_font_engine() {
  if (library) FT_Done_FreeType(library);
  // Cleared so that a second stop does not free the library again.
  library = nullptr;
}

FT_Library font_engine() { return library; }

void search_fonts() {
  const std::string& app_dir = app().application_directory;
  log_write("Searching for fonts\n");
  search("system", [] { return renderer::enter_system_faces(renderer::font_table(), renderer::system_faces()); });
  search_directory(app_dir);
  search_directory(app_dir + "/fonts");
}

}  // namespace shell
