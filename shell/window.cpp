#include "shell/window.h"

#include "base/base.h"
#include "renderer/renderer.h"
#include "shell/app_state.h"

#include <GL/gl.h>
#include <SDL.h>

#include <algorithm>
#include <memory>

namespace shell {

using base::log_write;
namespace {

// The size at opening, and again on leaving fullscreen; an earlier resize is not remembered.
constexpr int window_w = 800, window_h = 600;
constexpr int fullscreen_w = 1280, fullscreen_h = 1024;

struct WindowDeleter {
  void operator()(SDL_Window* w) const { SDL_DestroyWindow(w); }
};
struct ContextDeleter {
  void operator()(void* c) const { SDL_GL_DeleteContext(c); }
};

// Never destroyed: shutdown closes both in order (close_window), and an exit that skips it, the
// window system's own when the display is lost, must not talk to a display that is gone, which
// waits for an answer forever. The process's end frees them.
auto& window = *new std::unique_ptr<SDL_Window, WindowDeleter>;
auto& context = *new std::unique_ptr<void, ContextDeleter>;

// Must run before the window is created, since SDL reads these then. The sizes are minimums;
// check_window_properties later compares what was granted with the same numbers.
void request_context_attributes() {
  SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 16);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
}

// The frame follows the size the window really has: projection, prompt bar, picking and the
// viewport all read it.
void follow_drawable_size() {
  AppState& a = app();
  // Measured in pixels, as glViewport needs. Without a window the last known size stays.
  if (window) SDL_GL_GetDrawableSize(window.get(), &a.window_width, &a.window_height);
  glViewport(0, 0, a.window_width, a.window_height);
  a.redraw = true;
}

void set_icon() {
  SDL_Surface* icon = SDL_LoadBMP("icon.bmp");
  // A missing icon file is no failure; the window just keeps its default icon.
  if (!icon) return;
  SDL_SetWindowIcon(window.get(), icon);
  SDL_FreeSurface(icon);
}

}  // namespace

bool open_window() {
  request_context_attributes();
  window.reset(SDL_CreateWindow("Initialising...", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                                window_w, window_h, SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE));
  if (!window) return false;
  set_icon();
  context.reset(SDL_GL_CreateContext(window.get()));
  if (!context) {
    // A window without a context is of no use, so a failure leaves nothing open.
    window.reset();
    return false;
  }
  // Not every driver can synchronise swaps (Xvfb cannot); that is no reason to stop.
  SDL_GL_SetSwapInterval(1);
  return true;
}

void close_window() {
  context.reset();
  window.reset();
}

void check_window_properties() {
  int red = 0, green = 0, blue = 0, alpha = 0, depth = 0, doublebuffer = 0;
  SDL_GL_GetAttribute(SDL_GL_RED_SIZE, &red);
  SDL_GL_GetAttribute(SDL_GL_GREEN_SIZE, &green);
  SDL_GL_GetAttribute(SDL_GL_BLUE_SIZE, &blue);
  SDL_GL_GetAttribute(SDL_GL_ALPHA_SIZE, &alpha);
  SDL_GL_GetAttribute(SDL_GL_DEPTH_SIZE, &depth);
  SDL_GL_GetAttribute(SDL_GL_DOUBLEBUFFER, &doublebuffer);
  // Falling short only logs a warning: 5 bits of red, for instance, does not stop the start-up.
  bool ok = red >= 8 && green >= 8 && blue >= 8 && alpha >= 8 && depth >= 16 && doublebuffer >= 1;
  log_write(ok ? "ok\n" : "WARNING\n");
  const std::pair<const char*, int> lines[] = {{"red", red},     {"green", green}, {"blue", blue},
                                               {"alpha", alpha}, {"depth", depth}, {"doublebuffer", doublebuffer}};
  for (auto [name, value] : lines) log_write("  " + std::string(name) + " - " + std::to_string(value) + "\n");
}

void swap_window() {
  if (window) SDL_GL_SwapWindow(window.get());
}

void fill_display_modes() {
  auto& modes = app().display_modes;
  modes.clear();
  // An SDL error gives a negative count, so the loop does not run and the list stays empty.
  int count = SDL_GetNumDisplayModes(0);
  for (int i = 0; i < count; ++i) {
    SDL_DisplayMode mode;
    // Keeps modes with four bytes per pixel. A size offered at several refresh rates appears once
    // for each.
    if (SDL_GetDisplayMode(0, i, &mode) == 0 && SDL_BYTESPERPIXEL(mode.format) == 4)
      modes.emplace_back(static_cast<uint16_t>(mode.w), static_cast<uint16_t>(mode.h));
  }
  // By width, then height: 1024 x 768 comes before 1280 x 720.
  std::stable_sort(modes.begin(), modes.end());
}

void window_resized(int width, int height) {
  const AppState& a = app();
  int w = width, h = height;
  // Events can lag behind the window: if it has gone from 900 to 1000 wide, the event for 900
  // finds 1000 here and is dropped. The event caused by resize_window's own call matches the
  // stored size and ends too, so no second rebuild follows.
  if (window) SDL_GetWindowSize(window.get(), &w, &h);
  // An event of an earlier size, or of the size the window already has (a toggle's own), is over.
  if (w != width || h != height || (width == a.window_width && height == a.window_height)) return;
  resize_window(width, height);
}

void resize_window(int width, int height) {
  log_write("Resizing window\n");
  renderer::drop_gpu_resources();
  if (window) SDL_SetWindowSize(window.get(), width, height);
  renderer::rebuild_gpu_resources();
  follow_drawable_size();
}

void toggle_fullscreen() {
  AppState& a = app();
  if (a.fullscreen) {
    log_write("Switching to window\n");
    renderer::drop_gpu_resources();
    if (window) {
      SDL_SetWindowFullscreen(window.get(), 0);
      // Without a window manager the window keeps the fullscreen size unless told again.
      SDL_SetWindowSize(window.get(), window_w, window_h);
    }
  } else {
    log_write("Switching to fullscreen\n");
    renderer::drop_gpu_resources();
    if (window) {
      SDL_DisplayMode mode{SDL_PIXELFORMAT_RGB888, fullscreen_w, fullscreen_h, 0, nullptr};
      // The mode is set before the switch, because SDL_WINDOW_FULLSCREEN takes the display to the
      // mode the window holds at that moment.
      SDL_SetWindowDisplayMode(window.get(), &mode);
      SDL_SetWindowSize(window.get(), fullscreen_w, fullscreen_h);
      SDL_SetWindowFullscreen(window.get(), SDL_WINDOW_FULLSCREEN);
    }
  }
  renderer::rebuild_gpu_resources();
  a.fullscreen = !a.fullscreen;
  // Reads back the size actually obtained, which need not be the one asked for.
  follow_drawable_size();
}

void raise_window() {
  if (!window) return;
  // Raising alone would not bring back a minimised window.
  SDL_RestoreWindow(window.get());
  SDL_RaiseWindow(window.get());
}

void set_caption(const std::string& text) {
  if (window) SDL_SetWindowTitle(window.get(), text.c_str());
}

std::string caption() { return window ? SDL_GetWindowTitle(window.get()) : ""; }

// Works from SDL's own cursor state, so no separate flag can fall out of step.
void toggle_cursor() { SDL_ShowCursor(cursor_shown() ? SDL_DISABLE : SDL_ENABLE); }

bool cursor_shown() { return SDL_ShowCursor(SDL_QUERY) == SDL_ENABLE; }

std::string clipboard_text() {
  if (!window) return {};
  char* text = SDL_GetClipboardText();
  std::string out = text ? text : "";
  // SDL hands the text over to the caller, so it is freed once copied; freeing null is allowed.
  SDL_free(text);
  return out;
}

void set_clipboard_text(const std::string& text) {
  if (window) SDL_SetClipboardText(text.c_str());
}

}  // namespace shell
