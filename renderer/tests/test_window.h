// The window of the suites that draw: an SDL window with a current OpenGL context and GLEW
// ready, opened before a suite's first test and closed after its last.
#pragma once

#include <GL/glew.h>
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>

namespace renderer {

struct TestWindow {
  SDL_Window* window = nullptr;
  SDL_GLContext context = nullptr;

  // Fails the calling set-up (ASSERT) when there is no display or no context.
  void open(const char* title, int width, int height) {
    setenv("SDL_VIDEODRIVER", "x11", 0);
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 16);
    window = SDL_CreateWindow(title, 0, 0, width, height, SDL_WINDOW_OPENGL);
    ASSERT_TRUE(window) << SDL_GetError();
    context = SDL_GL_CreateContext(window);
    ASSERT_TRUE(context) << SDL_GetError();
    glewExperimental = GL_TRUE;
    ASSERT_EQ(glewInit(), GLEW_OK);
  }
  void close() {
    SDL_GL_DeleteContext(context);
    SDL_DestroyWindow(window);
    SDL_Quit();
    window = nullptr;
    context = nullptr;
  }
};

}  // namespace renderer
