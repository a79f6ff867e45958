#include "base/base.h"
#include "input/input.h"
#include "renderer/fonts.h"
#include "renderer/renderer.h"
#include "scripting/hooks.h"
#include "scripting/interpreter.h"
#include "shell/app_state.h"
#include "shell/clock.h"
#include "shell/fonts.h"
#include "shell/instance.h"
#include "shell/shell.h"
#include "shell/window.h"

#include <GL/glew.h>
#include <SDL.h>
#include <signal.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <filesystem>
#include <string_view>
#include <vector>

namespace shell {

using base::log_write;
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

// Logs a step's name, runs it, then logs "ok" or "ERROR" on the same line.
template <class Work>
bool step(std::string_view name, Work work) {
  log_write(name);
  const bool ok = work();
  log_write(ok ? "ok\n" : "ERROR\n");
  return ok;
}

void take_arguments(int argc, char** argv) {
  app().arguments.assign(argv + (argc > 0 ? 1 : 0), argv + argc);
}

void enter_program_directory() {
  AppState& a = app();
  a.program_path = program_path();
  size_t slash = a.program_path.rfind('/');
  a.application_directory = slash == std::string::npos ? a.program_path : a.program_path.substr(0, slash);
  std::error_code ignored;  // the log then lands in the directory the program was started from
  std::filesystem::current_path(a.application_directory, ignored);
}

// The hand-off socket of this program file; "" when its directory is not this user's own.
std::string instance_socket() {
  const std::string directory = socket_directory_candidate();
  return own_directory(directory) ? socket_path(directory, app().program_path) : std::string();
}

void log_instance_check(const std::string& socket) {
  log_write("Looking for existing instance... ");
  if (!socket.empty()) {
    log_write("ok\n");
    return;
  }
  log_write("WARNING\n");
  log_write("  '" + socket_directory_candidate() + "' is not a directory of this user's own: no single instance\n");
}

// Before the log starts a new file: a second start must leave the running instance's log whole.
// Its two lines go to standard output and are appended to the log.
bool handed_off(const std::string& socket) {
  if (socket.empty() || !hand_off(socket, app().arguments, hand_off_wait)) return false;
  log_write("Existing instance found and arguments sent so quitting... ");
  log_write("ok\n");
  return true;
}

void start_log() {
  log_write("\nStarting up\n", true);
  log_write("-----------\n");
  log_write("Application path is '" + app().program_path + "'\n");
}

void take_application_directory() {
  AppState& a = app();
  a.application_directory = current_directory();
  scripting::set_application_directory(a.application_directory);
}

void set_up_interpreter(const std::vector<scripting::ModuleInit>& modules) {
  scripting::run_setup_text(app().application_directory);
  scripting::import_modules(modules);
}

// Its failure goes to standard output only.
bool start_font_engine_step() {
  log_write("Initialising FreeType... ");
  if (!start_font_engine()) {
    std::fputs("ERROR\n", stdout);
    return false;
  }
  log_write("ok\n");
  return true;
}

// SIGINT and SIGTERM interrupt a running script, as Ctrl-C would, and end the main loop; the
// program then shuts down in order.
void on_stop_signal(int) { scripting::interrupt_from_signal(); }

void install_stop_signals() {
  struct sigaction action {};
  action.sa_handler = on_stop_signal;
  action.sa_flags = SA_RESTART;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
}

bool start_sdl() {
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  if (SDL_Init(SDL_INIT_TIMER | SDL_INIT_VIDEO | SDL_INIT_JOYSTICK | SDL_INIT_EVENTS) != 0) return false;
  install_stop_signals();
  start_clock();
  // Sound is optional: without an audio device playsound stays silent.
  SDL_InitSubSystem(SDL_INIT_AUDIO);
  return true;
}

void detect_display_modes() {
  step("Detecting supported fullscreen resolutions... ", [] {
    fill_display_modes();
    return true;
  });
  for (auto [w, h] : app().display_modes) log_write("  " + std::to_string(w) + "," + std::to_string(h) + "\n");
}

// Its failure is explained in four lines instead of "ERROR".
bool open_window_step() {
  log_write("Initialising SDL Window... ");
  if (!open_window()) {
    log_write("ERROR - unable to create SDL window. Please switch to 32 bit colour and try again.\n");
    log_write("  To do this, open up display settings at 'start menu'->'settings'->'control panel'->'display'.\n");
    log_write("  Then select the 'settings' tab, change 'colour quality' to 32 bit, and click 'ok'.\n");
    log_write("  Then try loading Quenvale Space again.\n");
    return false;
  }
  log_write("ok\n");
  return true;
}

// SDL_Quit closes these; the device tables open their own handles in the start-up work.
bool open_joysticks() {
  for (int i = 0; i < SDL_NumJoysticks(); ++i) SDL_JoystickOpen(i);
  return true;
}

bool startup_work() {
  AppState& a = app();
  renderer::camera_home();
  a.redraw = true;
  input::build_key_names();
  input::build_devices();
  scripting::run_script_file("scripts/startup.py");
  renderer::lookup_scene_dimensions();
  return true;
}

bool shutdown_work() {
  // A stop signal that came between scripts must not cut the shutdown hook short.
  scripting::discard_interrupt();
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
  return true;
}

void enter_main_loop() {
  log_write("Entering main loop\n");
  log_write("------------------\n");
  main_loop();
}

void shut_down() {
  log_write("\n");
  log_write("Shutting down\n");
  log_write("-------------\n");
  step("Running shutdown script... ", shutdown_work);
  step("Shutting down SDL... ", [] {
    receiver().close();
    close_window();
    SDL_Quit();
    return true;
  });
  step("Shutting down FreeType... ", [] {
    stop_font_engine();
    return true;
  });
  step("Shutting down Python... ", [] {
    scripting::stop_interpreter();
    return true;
  });
  log_write("Exiting\n");
}

}  // namespace

int run(int argc, char** argv, const std::vector<scripting::ModuleInit>& modules) {
  take_arguments(argc, argv);
  enter_program_directory();
  const std::string socket = instance_socket();
  if (handed_off(socket)) return 0;
  start_log();
  log_instance_check(socket);
  take_application_directory();

  if (!step("Initialising Python... ", [&] { return scripting::start_interpreter(modules); })) return fatal();
  set_up_interpreter(modules);
  if (!start_font_engine_step()) return -1;
  if (!step("Initialising SDL... ", start_sdl)) {
    SDL_Quit();
    return fatal();
  }
  SDL_StartTextInput();
  detect_display_modes();
  if (!open_window_step()) return fatal_with_sdl();
  log_write("Checking SDL window properties... ");
  check_window_properties();
  listen_for_instances(receiver(), socket);
  step("Initialising SDL Joysticks... ", open_joysticks);
  if (!step("Initialising Glew... ", [] { return glewInit() == GLEW_OK; })) return fatal_with_sdl();
  search_fonts();
  step("Running startup script... ", startup_work);
  log_write("\n");

  enter_main_loop();
  shut_down();
  // A script's SystemExit asks for its status; otherwise the run ended normally.
  return scripting::exit_request().value_or(0);
}

}  // namespace shell
