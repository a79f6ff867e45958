#include "input/input.h"
#include "renderer/fonts.h"
#include "renderer/renderer.h"
#include "scripting/hooks.h"
#include "scripting/interpreter.h"
#include "shell/app_state.h"
#include "shell/clock.h"
#include "shell/fonts.h"
#include "shell/log.h"
#include "shell/shell.h"
#include "shell/window.h"

#include <GL/glew.h>
#include <SDL.h>
#include <unistd.h>

#include <climits>
#include <filesystem>
#include <cstdio>
#include <vector>

namespace shell {

void main_loop();

namespace {

// After a fatal start-up failure the user is shown where the log is, in place of an editor.
int fatal() {
  char cwd[PATH_MAX];
  if (getcwd(cwd, sizeof cwd)) std::fprintf(stderr, "%s/log.txt\n", cwd);
  return -1;
}

int fatal_with_sdl() {
  close_window();
  SDL_Quit();
  return fatal();
}

std::string program_path() {
  char path[1024];
  ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  return n > 0 ? std::string(path, static_cast<size_t>(n)) : std::string();
}

std::string current_directory() {
  char cwd[1024];
  return getcwd(cwd, sizeof cwd) ? cwd : "";
}

void startup_work() {
  AppState& a = app();
  renderer::camera_home();
  a.redraw = true;
  input::build_key_names();
  input::build_devices();
  scripting::run_script_file("scripts/startup.py");
  renderer::lookup_scene_dimensions();
}

void shutdown_work() {
  scripting::run_hook(scripting::Hook::shutdown);
  renderer::release_scene_dimensions();
  app().release_cells();
  renderer::destroy_scenes();
  renderer::release_caches();
  renderer::font_table().clear();
  app().arguments.clear();
  input::clear_key_names();
  input::destroy_devices();
  renderer::clear_tables();
  scripting::release_hooks();
}

}  // namespace

int run(int argc, char** argv, const std::vector<scripting::ModuleInit>& modules) {
  AppState& a = app();
  a.arguments.assign(argv + (argc > 0 ? 1 : 0), argv + argc);

  a.program_path = program_path();
  size_t slash = a.program_path.rfind('/');
  a.application_directory = slash == std::string::npos ? a.program_path : a.program_path.substr(0, slash);
  std::error_code ignored;  // the log then lands in the directory the program was started from
  std::filesystem::current_path(a.application_directory, ignored);

  log_write("\nStarting up\n", true);
  log_write("-----------\n");
  log_write("Application path is '" + a.program_path + "'\n");

  log_write("Looking for existing instance... ");
  log_write("ok\n");

  a.application_directory = current_directory();
  scripting::set_application_directory(a.application_directory);

  log_write("Initialising Python... ");
  if (!scripting::start_interpreter(modules)) {
    log_write("ERROR\n");
    return fatal();
  }
  log_write("ok\n");
  scripting::run_setup_text(a.application_directory);
  scripting::import_modules(modules);

  log_write("Initialising FreeType... ");
  if (!start_font_engine()) {
    std::fputs("ERROR\n", stdout);
    return -1;
  }
  log_write("ok\n");

  log_write("Initialising SDL... ");
  if (SDL_Init(SDL_INIT_TIMER | SDL_INIT_VIDEO | SDL_INIT_JOYSTICK | SDL_INIT_EVENTS) != 0) {
    log_write("ERROR\n");
    SDL_Quit();
    return fatal();
  }
  start_clock();
  // Sound is optional: without an audio device playsound stays silent.
  SDL_InitSubSystem(SDL_INIT_AUDIO);
  log_write("ok\n");
  SDL_StartTextInput();
  log_write("Detecting supported fullscreen resolutions... ");
  fill_display_modes();
  log_write("ok\n");
  for (auto [w, h] : a.display_modes) log_write("  " + std::to_string(w) + "," + std::to_string(h) + "\n");

  log_write("Initialising SDL Window... ");
  if (!open_window()) {
    log_write("ERROR - unable to create SDL window. Please switch to 32 bit colour and try again.\n");
    log_write("  To do this, open up display settings at 'start menu'->'settings'->'control panel'->'display'.\n");
    log_write("  Then select the 'settings' tab, change 'colour quality' to 32 bit, and click 'ok'.\n");
    log_write("  Then try loading Quenvale Space again.\n");
    return fatal_with_sdl();
  }
  log_write("ok\n");

  log_write("Checking SDL window properties... ");
  check_window_properties();

  // SDL_Quit closes these; the device tables open their own handles in the start-up work.
  log_write("Initialising SDL Joysticks... ");
  for (int i = 0; i < SDL_NumJoysticks(); ++i) SDL_JoystickOpen(i);
  log_write("ok\n");
  log_write("Initialising Glew... ");
  if (glewInit() != GLEW_OK) {
    log_write("ERROR\n");
    return fatal_with_sdl();
  }
  log_write("ok\n");

  search_fonts();

  log_write("Running startup script... ");
  startup_work();
  log_write("ok\n");
  log_write("\n");

  log_write("Entering main loop\n");
  log_write("------------------\n");
  main_loop();

  log_write("\n");
  log_write("Shutting down\n");
  log_write("-------------\n");
  log_write("Running shutdown script... ");
  shutdown_work();
  log_write("ok\n");
  log_write("Shutting down SDL... ");
  close_window();
  SDL_Quit();
  log_write("ok\n");
  log_write("Shutting down FreeType... ");
  stop_font_engine();
  log_write("ok\n");
  log_write("Shutting down Python... ");
  scripting::stop_interpreter();
  log_write("ok\n");
  log_write("Exiting\n");
  return 0;
}

}  // namespace shell
