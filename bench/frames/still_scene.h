// What the frame benchmark and its floors share: the window, the place of each of N boxes,
// the timing of a still frame and the resident memory.
#pragma once

#include <GL/glew.h>
#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <vector>

namespace bench {

constexpr int window_width = 800, window_height = 600;

// An 800 x 600 window with the program's context attributes and GLEW started; false without a
// display.
inline bool open_gl_window() {
  if (SDL_Init(SDL_INIT_VIDEO) != 0) return false;
  for (SDL_GLattr a : {SDL_GL_RED_SIZE, SDL_GL_GREEN_SIZE, SDL_GL_BLUE_SIZE, SDL_GL_ALPHA_SIZE})
    SDL_GL_SetAttribute(a, 8);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 16);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_Window* w = SDL_CreateWindow("bench", 0, 0, window_width, window_height, SDL_WINDOW_OPENGL);
  if (!w || !SDL_GL_CreateContext(w) || glewInit() != GLEW_OK) return false;
  glViewport(0, 0, window_width, window_height);
  return true;
}

// The world position of the top-left front corner of box i of n unit boxes: a grid two units
// apart, far enough down the view (the camera is at z = 50 looking along -z) to fit the window.
struct BoxGrid {
  int columns;
  float z;
  explicit BoxGrid(int n)
      : columns(static_cast<int>(std::ceil(std::sqrt(n * 4.0 / 3.0)))), z(50.0f - 2.2f * static_cast<float>(columns)) {}
  void place(int i, float out[3]) const {
    const int rows = columns * 3 / 4 + 1;
    out[0] = static_cast<float>(2 * (i % columns) - columns);
    out[1] = static_cast<float>(rows - 2 * (i / columns));
    out[2] = z;
  }
};

inline long resident_bytes() {
  std::ifstream f("/proc/self/statm");
  long pages = 0, resident = 0;
  f >> pages >> resident;
  return resident * 4096;
}

// The median time of `frames` frames drawn by `draw`, each finished before the next, in ms.
inline double still_frame_ms(int frames, const std::function<void()>& draw) {
  std::vector<double> ms;
  for (int i = 0; i < frames; ++i) {
    const auto t0 = std::chrono::steady_clock::now();
    draw();
    glFinish();
    ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
  }
  std::sort(ms.begin(), ms.end());
  return ms[ms.size() / 2];
}

inline void print_figures(double frame_ms, double bytes_per_box) {
  std::printf("FIGURE frame_ms %.4f\nFIGURE bytes_per_box %.1f\n", frame_ms, bytes_per_box);
  std::fflush(stdout);
}

}  // namespace bench
