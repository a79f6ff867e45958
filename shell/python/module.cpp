#include "shell/python/functions.h"
#include "shell/python/sv.h"

namespace sv {
namespace {

PyCFunction fast(_PyCFunctionFast f) { return reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(f)); }

PyMethodDef methods[] = {
    {"updatescene", fast(updatescene), METH_FASTCALL, "Update current scene, or sworph to new scene"},
    {"scene", fast(scene), METH_FASTCALL, "Get current scene"},
    {"setfocus", fast(setfocus), METH_FASTCALL, "Set current focus and index"},
    {"focus", fast(focus), METH_FASTCALL, "Get current focus and index"},
    {"frametime", fast(frametime), METH_FASTCALL,
     "Get the time taken in milliseconds for the previous frame to render"},
    {"time", fast(time), METH_FASTCALL, ""},
    {"setselectbegin", fast(setselectbegin), METH_FASTCALL, ""},
    {"setselectend", fast(setselectend), METH_FASTCALL, ""},
    {"setselect", fast(setselect), METH_FASTCALL, ""},
    {"runscript", fast(runscript), METH_FASTCALL, "Load a file and run as a python script"},
    {"playsound", fast(playsound), METH_FASTCALL, "Load and play a wav sound file"},
    {"input", fast(input), METH_FASTCALL, "Get input values from keyboards, mice and joysticks"},
    {"lastinput", fast(lastinput), METH_FASTCALL, "Get the last input from a button action"},
    {"screentomodel", fast(screentomodel), METH_FASTCALL, "Convert screen coord to global or local coord"},
    {"modeltoscreen", fast(modeltoscreen), METH_FASTCALL, "Convert global or local coord to screen coord"},
    {"modeltomodel", fast(modeltomodel), METH_FASTCALL,
     "Convert from a global or local coord to global or local coord"},
    {"hittest", fast(hittest), METH_FASTCALL,
     "For mouse cursor, or given coordinate, get world coord for nearest object + index if tetroid"},
    {"setinputscript", fast(setinputscript), METH_FASTCALL, "Set the script for handling input events"},
    {"setrefreshscript", fast(setrefreshscript), METH_FASTCALL, "Set the script for handling refresh events"},
    {"setshutdownscript", fast(setshutdownscript), METH_FASTCALL, "Set the shutdown script"},
    {"setnewinstancescript", fast(setnewinstancescript), METH_FASTCALL, "Set the new instance scritp"},
    {"setrebuildscript", fast(setrebuildscript), METH_FASTCALL, "Set the new scene rebuild script"},
    {"rebuild", fast(rebuild), METH_FASTCALL, "Indicate that scene should be rebuilt on next refresh"},
    {"load", fast(load), METH_FASTCALL, "Load a script from a file"},
    {"compile", fast(compile), METH_FASTCALL, "Compile a script"},
    {"execute", fast(execute), METH_FASTCALL, "Execute a script"},
    {"loadcompile", fast(loadcompile), METH_FASTCALL, "Load a script from a file and compile it"},
    {"setcaption", fast(setcaption), METH_FASTCALL, "Set the current caption for the window"},
    {"caption", fast(caption), METH_FASTCALL, "Get the current windows caption"},
    {"fonts", fast(fonts), METH_FASTCALL, "Get a list of the available fonts"},
    {"setsworphspeed", fast(setsworphspeed), METH_FASTCALL, "Set the sworph speed"},
    {"view", fast(view), METH_FASTCALL, "Move camera to view a vunit"},
    {"exit", fast(exit), METH_FASTCALL, "Exit solvane"},
    {"isfullscreen", fast(isfullscreen), METH_FASTCALL, "Return true if fullscreen"},
    {"togglefullscreen", fast(togglefullscreen), METH_FASTCALL, "Toggle between fullscreen and window"},
    {"togglecursor", fast(togglecursor), METH_FASTCALL, "Toggle between cursor displayed and not displayed"},
    {"movecamera", fast(movecamera), METH_FASTCALL, "Move camera position (relatively)"},
    {"rotatecamera", fast(rotatecamera), METH_FASTCALL, "Rotate camera (relatively)"},
    {"args", fast(args), METH_FASTCALL, "Get command line arguments"},
    {"setprompt", fast(setprompt), METH_FASTCALL, ""},
    {"prompt", fast(prompt), METH_FASTCALL, ""},
    {"setrendermode", fast(setrendermode), METH_FASTCALL, "Set the render mode to 'fill' (default), 'line' or 'point'"},
    {"rendermode", fast(rendermode), METH_FASTCALL, "Get the render mode"},
    {"clipboard", fast(clipboard), METH_FASTCALL, "Get the text content of the clipboard"},
    {"setclipboard", fast(setclipboard), METH_FASTCALL, "Set the text content of the clipboard"},
    {"resolutions", fast(resolutions), METH_FASTCALL, "Get list of available fullscreen resolutions"},
    {"debug", fast(debug), METH_FASTCALL, "Call debug break point (debug build only)"},
    {"screenshot", fast(screenshot), METH_FASTCALL, "Save the last drawn frame as a PNG file"},
    {nullptr, nullptr, 0, nullptr},
};

PyModuleDef module = {PyModuleDef_HEAD_INIT, "sv", nullptr, -1, methods, nullptr, nullptr, nullptr, nullptr};

}  // namespace

PyObject* PyInit_sv() { return PyModule_Create(&module); }

}  // namespace sv
