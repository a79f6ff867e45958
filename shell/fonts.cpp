#include "shell/fonts.h"

#include <signal.h>

#include <string>
#include <thread>
#include <vector>

#include "base/base.h"
#include "renderer/fonts.h"
#include "scripting/interpreter.h"
#include "shell/app_state.h"

namespace shell {

using base::log_write;
namespace {

FT_Library library = nullptr;

template <class Search>
void search(const std::string& label, Search entered) {
  log_write("  Searching '" + label + "' directory... ");
  log_write(std::to_string(entered()) + " fonts found\n");
}

std::vector<std::string> directory_paths(const std::string& dir) {
  std::vector<std::string> paths;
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
  library = nullptr;
}

FT_Library font_engine() { return library; }

std::jthread load_font_configuration_aside() {
  // Started with every signal blocked: a stop signal must reach the main thread's handler.
  sigset_t all, previous;
  sigfillset(&all);
  pthread_sigmask(SIG_BLOCK, &all, &previous);
  std::jthread loader(renderer::load_font_configuration);
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  return loader;
}

void search_fonts() {
  const std::string& app_dir = app().application_directory;
  log_write("Searching for fonts\n");
  search("system", [] { return renderer::enter_system_faces(renderer::font_table(), renderer::system_faces()); });
  search_directory(app_dir);
  search_directory(app_dir + "/fonts");
}

}  // namespace shell
