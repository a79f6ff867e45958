// The bindings behind the sv function table, grouped by the file that holds them.
#pragma once

#include "scripting/convert.h"

#include <string>

namespace sv {

// Fast calls: positional arguments as an array, no tuple built per call.
#define SV_FUNCTION(name) PyObject* name(PyObject* self, PyObject* const* args, Py_ssize_t nargs)

// scene.cpp: scene, focus, selection, clock, sworph speed
SV_FUNCTION(updatescene);
SV_FUNCTION(scene);
SV_FUNCTION(setfocus);
SV_FUNCTION(focus);
SV_FUNCTION(frametime);
SV_FUNCTION(time);
SV_FUNCTION(setselectbegin);
SV_FUNCTION(setselectend);
SV_FUNCTION(setselect);
SV_FUNCTION(setsworphspeed);

// scripts.cpp: the script runner and the hooks
SV_FUNCTION(runscript);
SV_FUNCTION(setinputscript);
SV_FUNCTION(setrefreshscript);
SV_FUNCTION(setshutdownscript);
SV_FUNCTION(setnewinstancescript);
SV_FUNCTION(setrebuildscript);
SV_FUNCTION(rebuild);
SV_FUNCTION(load);
SV_FUNCTION(compile);
SV_FUNCTION(execute);
SV_FUNCTION(loadcompile);

// view.cpp: input, coordinates, camera
SV_FUNCTION(input);
SV_FUNCTION(lastinput);
SV_FUNCTION(screentomodel);
SV_FUNCTION(modeltoscreen);
SV_FUNCTION(modeltomodel);
SV_FUNCTION(hittest);
SV_FUNCTION(view);
SV_FUNCTION(movecamera);
SV_FUNCTION(rotatecamera);

// window.cpp: window, display, render mode, prompt, clipboard, screenshot
SV_FUNCTION(setcaption);
SV_FUNCTION(caption);
SV_FUNCTION(isfullscreen);
SV_FUNCTION(togglefullscreen);
SV_FUNCTION(togglecursor);
SV_FUNCTION(resolutions);
SV_FUNCTION(setrendermode);
SV_FUNCTION(rendermode);
SV_FUNCTION(setprompt);
SV_FUNCTION(prompt);
SV_FUNCTION(clipboard);
SV_FUNCTION(setclipboard);
SV_FUNCTION(screenshot);

// application.cpp: fonts, sound, arguments, exit, debug
SV_FUNCTION(fonts);
SV_FUNCTION(playsound);
SV_FUNCTION(exit);
SV_FUNCTION(args);
SV_FUNCTION(debug);

#undef SV_FUNCTION

// The first argument when it is a str (exact-string rule).
inline bool first_string(PyObject* const* args, Py_ssize_t nargs, std::string& out) {
  return convert::Fields(args, nargs).text(out).count() == 1;
}

}  // namespace sv
