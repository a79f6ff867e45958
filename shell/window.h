// The program's one OpenGL window: creation and its checks, display modes, resize, fullscreen,
// caption, cursor and the plain-text clipboard.
#pragma once

#include <string>

namespace shell {

// Opens the 800 x 600 resizable OpenGL window with the requested context; false on failure.
bool open_window();
void close_window();
// Reads back the context's real attributes and logs them; "ok" when at least as requested.
void check_window_properties();
void swap_window();
// Fills the display-mode list of the application state, sorted by width then height.
void fill_display_modes();

// Both drop and rebuild the renderer's GPU resources around the video-mode change; then the
// window size, viewport and projection follow the size the window really has.
void resize_window(int width, int height);
void toggle_fullscreen();
// The window system's resize event: a resize unless the event is of an earlier size or of the
// size already taken.
void window_resized(int width, int height);

// Restores the window when it is minimised and brings it to the front.
void raise_window();

void set_caption(const std::string& caption);
std::string caption();
void toggle_cursor();
bool cursor_shown();

std::string clipboard_text();
void set_clipboard_text(const std::string& text);

}  // namespace shell
