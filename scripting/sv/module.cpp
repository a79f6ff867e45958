/*
 * Publishes the shell's functions to Python as the built-in module `sv`. A static table pairs each
 * script-visible name with the C++ function of the same name in this namespace, the module
 * definition points at the table, and PyInit_sv turns the definition into a module object. The
 * init function has the shape that ModuleInit carries, and start_interpreter has to register it
 * before the interpreter exists, because the list of built-in modules is fixed by then. The first
 * import afterwards calls it.
 */
#include "scripting/sv/functions.h"
#include "scripting/sv/sv.h"

namespace sv {
namespace {

// The interpreter walks this array up to the row with the null name, so new rows go above that
// one; without it the walk would run past the end. Row order does not matter, except that of two
// rows with one name the later wins. Function objects keep pointers to their rows, hence the
// static storage. Names such as `time` and `exit` are found in this namespace before the C
// library's functions of the same name.
PyMethodDef methods[] = {
    {"updatescene", updatescene, METH_VARARGS, "Update current scene, or sworph to new scene"},
    {"scene", scene, METH_VARARGS, "Get current scene"},
    {"setfocus", setfocus, METH_VARARGS, "Set current focus and index"},
    {"focus", focus, METH_VARARGS, "Get current focus and index"},
    {"frametime", frametime, METH_VARARGS, "Get the time taken in milliseconds for the previous frame to render"},
    {"time", time, METH_VARARGS, ""},
    {"setselectbegin", setselectbegin, METH_VARARGS, ""},
    {"setselectend", setselectend, METH_VARARGS, ""},
    {"setselect", setselect, METH_VARARGS, ""},
    {"runscript", runscript, METH_VARARGS, "Load a file and run as a python script"},
    {"playsound", playsound, METH_VARARGS, "Load and play a wav sound file"},
    {"input", input, METH_VARARGS, "Get input values from keyboards, mice and joysticks"},
    {"lastinput", lastinput, METH_VARARGS, "Get the last input from a button action"},
    {"screentomodel", screentomodel, METH_VARARGS, "Convert screen coord to global or local coord"},
    {"modeltoscreen", modeltoscreen, METH_VARARGS, "Convert global or local coord to screen coord"},
    {"modeltomodel", modeltomodel, METH_VARARGS, "Convert from a global or local coord to global or local coord"},
    {"hittest", hittest, METH_VARARGS,
     "For mouse cursor, or given coordinate, get world coord for nearest object + index if tetroid"},
    {"setinputscript", setinputscript, METH_VARARGS, "Set the script for handling input events"},
    {"setrefreshscript", setrefreshscript, METH_VARARGS, "Set the script for handling refresh events"},
    {"setshutdownscript", setshutdownscript, METH_VARARGS, "Set the shutdown script"},
    {"setnewinstancescript", setnewinstancescript, METH_VARARGS, "Set the new instance scritp"},
    {"setrebuildscript", setrebuildscript, METH_VARARGS, "Set the new scene rebuild script"},
    {"rebuild", rebuild, METH_VARARGS, "Indicate that scene should be rebuilt on next refresh"},
    {"load", load, METH_VARARGS, "Load a script from a file"},
    {"compile", compile, METH_VARARGS, "Compile a script"},
    {"execute", execute, METH_VARARGS, "Execute a script"},
    {"loadcompile", loadcompile, METH_VARARGS, "Load a script from a file and compile it"},
    {"setcaption", setcaption, METH_VARARGS, "Set the current caption for the window"},
    {"caption", caption, METH_VARARGS, "Get the current windows caption"},
    {"fonts", fonts, METH_VARARGS, "Get a list of the available fonts"},
    {"setsworphspeed", setsworphspeed, METH_VARARGS, "Set the sworph speed"},
    {"view", view, METH_VARARGS, "Move camera to view a vunit"},
    {"exit", exit, METH_VARARGS, "Exit solvane"},
    {"isfullscreen", isfullscreen, METH_VARARGS, "Return true if fullscreen"},
    {"togglefullscreen", togglefullscreen, METH_VARARGS, "Toggle between fullscreen and window"},
    {"togglecursor", togglecursor, METH_VARARGS, "Toggle between cursor displayed and not displayed"},
    {"movecamera", movecamera, METH_VARARGS, "Move camera position (relatively)"},
    {"rotatecamera", rotatecamera, METH_VARARGS, "Rotate camera (relatively)"},
    {"args", args, METH_VARARGS, "Get command line arguments"},
    {"setprompt", setprompt, METH_VARARGS, ""},
    {"prompt", prompt, METH_VARARGS, ""},
    {"setrendermode", setrendermode, METH_VARARGS, "Set the render mode to 'fill' (default), 'line' or 'point'"},
    {"rendermode", rendermode, METH_VARARGS, "Get the render mode"},
    {"clipboard", clipboard, METH_VARARGS, "Get the text content of the clipboard"},
    {"setclipboard", setclipboard, METH_VARARGS, "Set the text content of the clipboard"},
    {"resolutions", resolutions, METH_VARARGS, "Get list of available fullscreen resolutions"},
    {"debug", debug, METH_VARARGS, "Call debug break point (debug build only)"},
    {"screenshot", screenshot, METH_VARARGS, "Save the last drawn frame as a PNG file"},
    {nullptr, nullptr, 0, nullptr},
};

// The size -1 says that the module keeps its state in C++ globals and so does not support
// sub-interpreters. No slots are given, as PyModule_Create refuses a definition that has them, and
// no traverse, clear or free function, as there is no per-module memory to manage. It cannot be
// const: the interpreter writes to its head.
PyModuleDef module = {PyModuleDef_HEAD_INIT, "sv", nullptr, -1, methods, nullptr, nullptr, nullptr, nullptr};

}  // namespace

// Gives the caller a new reference, or null with a Python error set.
PyObject* PyInit_sv() { return PyModule_Create(&module); }

}  // namespace sv
