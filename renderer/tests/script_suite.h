// The embedded interpreter with `kr`, run in a temporary directory of the suite's own, for the
// suites that build scenes from cells made by real scripts.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "cellstore/cellstore.h"
#include "cellstore/python/kr.h"
#include "renderer/renderer.h"
#include "scripting/interpreter.h"

namespace renderer {

struct ScriptSuite {
  std::filesystem::path dir;

  // Starts the interpreter, makes the directory current and runs `prelude`; fails the calling
  // set-up (ASSERT) when any of it fails.
  void start(const std::string& name, const char* prelude) {
    ASSERT_TRUE(scripting::start_interpreter({{"kr", kr::PyInit_kr}}));
    dir = std::filesystem::temp_directory_path() / (name + "_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    std::filesystem::current_path(dir);
    ASSERT_EQ(PyRun_SimpleString(prelude), 0);
  }
  void stop() {
    destroy_scenes();
    release_scene_dimensions();
    std::filesystem::remove_all(dir);
  }
  // The cell a variable of the scripts holds, or null.
  static cellstore::Cell* named(const char* variable) {
    PyObject* value = PyDict_GetItemString(PyModule_GetDict(PyImport_AddModule("__main__")), variable);
    return value ? kr::cell_of(value) : nullptr;
  }
};

}  // namespace renderer
