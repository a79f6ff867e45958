/*
 * Builds the Python module sv from the bindings declared in functions.h. The method table ties
 * each name scripts see to a binding wrapped in convert::guarded_fast, with the binding fixed at
 * compile time as the template argument. PyInit_sv turns the table into a module object, and
 * main.cpp passes that function to shell::run under the name "sv". A script's call then goes from
 * the interpreter through the wrapper to the binding. A new function needs its declaration in
 * functions.h, its definition and a row here; a row whose definition is missing fails at link
 * time.
 */
#include "shell/python/functions.h"
#include "shell/python/sv.h"

namespace sv {
namespace {

// The table's field is a PyCFunction, which takes two arguments, while a fast call takes three:
// self, the argument array and its count. Going through void (*)() makes the conversion explicit
// and avoids the compiler's warning about mismatched function types. The result must not be called
// as a PyCFunction; the interpreter converts it back according to the row's flags, so whatever
// passes through here needs METH_FASTCALL beside it.
PyCFunction fast(_PyCFunctionFast f) { return reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(f)); }

// Each row holds the script's name, the wrapped binding, the calling convention and the docstring
// that help() shows. METH_FASTCALL without METH_KEYWORDS means positional arguments only: Python
// itself raises TypeError for keywords. Names such as time and exit mean the bindings here,
// because lookup finds them in sv before it reaches the C library's functions in the global
// namespace. The row of nulls must stay last, since Python reads until it meets a null name.
PyMethodDef methods[] = {
    {"updatescene", fast(convert::guarded_fast<updatescene>), METH_FASTCALL, "Update current scene, or sworph to new scene"},
    {"scene", fast(convert::guarded_fast<scene>), METH_FASTCALL, "Get current scene"},
    {"setfocus", fast(convert::guarded_fast<setfocus>), METH_FASTCALL, "Set current focus and index"},
    {"focus", fast(convert::guarded_fast<focus>), METH_FASTCALL, "Get current focus and index"},
    {"frametime", fast(convert::guarded_fast<frametime>), METH_FASTCALL,
     "Get the time taken in milliseconds for the previous frame to render"},
    {"time", fast(convert::guarded_fast<time>), METH_FASTCALL, ""},
    {"setselectbegin", fast(convert::guarded_fast<setselectbegin>), METH_FASTCALL, ""},
    {"setselectend", fast(convert::guarded_fast<setselectend>), METH_FASTCALL, ""},
    {"setselect", fast(convert::guarded_fast<setselect>), METH_FASTCALL, ""},
    {"runscript", fast(convert::guarded_fast<runscript>), METH_FASTCALL, "Load a file and run as a python script"},
    {"playsound", fast(convert::guarded_fast<playsound>), METH_FASTCALL, "Load and play a wav sound file"},
    {"input", fast(convert::guarded_fast<input>), METH_FASTCALL, "Get input values from keyboards, mice and joysticks"},
    {"lastinput", fast(convert::guarded_fast<lastinput>), METH_FASTCALL, "Get the last input from a button action"},
    {"screentomodel", fast(convert::guarded_fast<screentomodel>), METH_FASTCALL, "Convert screen coord to global or local coord"},
    {"modeltoscreen", fast(convert::guarded_fast<modeltoscreen>), METH_FASTCALL, "Convert global or local coord to screen coord"},
    {"modeltomodel", fast(convert::guarded_fast<modeltomodel>), METH_FASTCALL,
     "Convert from a global or local coord to global or local coord"},
    {"hittest", fast(convert::guarded_fast<hittest>), METH_FASTCALL,
     "For mouse cursor, or given coordinate, get world coord for nearest object + index if tetroid"},
    {"setinputscript", fast(convert::guarded_fast<setinputscript>), METH_FASTCALL, "Set the script for handling input events"},
    {"setrefreshscript", fast(convert::guarded_fast<setrefreshscript>), METH_FASTCALL, "Set the script for handling refresh events"},
    {"setshutdownscript", fast(convert::guarded_fast<setshutdownscript>), METH_FASTCALL, "Set the shutdown script"},
    {"setnewinstancescript", fast(convert::guarded_fast<setnewinstancescript>), METH_FASTCALL, "Set the new instance scritp"},
    {"setrebuildscript", fast(convert::guarded_fast<setrebuildscript>), METH_FASTCALL, "Set the new scene rebuild script"},
    {"rebuild", fast(convert::guarded_fast<rebuild>), METH_FASTCALL, "Indicate that scene should be rebuilt on next refresh"},
    {"load", fast(convert::guarded_fast<load>), METH_FASTCALL, "Load a script from a file"},
    {"compile", fast(convert::guarded_fast<compile>), METH_FASTCALL, "Compile a script"},
    {"execute", fast(convert::guarded_fast<execute>), METH_FASTCALL, "Execute a script"},
    {"loadcompile", fast(convert::guarded_fast<loadcompile>), METH_FASTCALL, "Load a script from a file and compile it"},
    {"setcaption", fast(convert::guarded_fast<setcaption>), METH_FASTCALL, "Set the current caption for the window"},
    {"caption", fast(convert::guarded_fast<caption>), METH_FASTCALL, "Get the current windows caption"},
    {"fonts", fast(convert::guarded_fast<fonts>), METH_FASTCALL, "Get a list of the available fonts"},
    {"setsworphspeed", fast(convert::guarded_fast<setsworphspeed>), METH_FASTCALL, "Set the sworph speed"},
    {"view", fast(convert::guarded_fast<view>), METH_FASTCALL, "Move camera to view a vunit"},
    {"exit", fast(convert::guarded_fast<exit>), METH_FASTCALL, "Exit solvane"},
    {"isfullscreen", fast(convert::guarded_fast<isfullscreen>), METH_FASTCALL, "Return true if fullscreen"},
    {"togglefullscreen", fast(convert::guarded_fast<togglefullscreen>), METH_FASTCALL, "Toggle between fullscreen and window"},
    {"togglecursor", fast(convert::guarded_fast<togglecursor>), METH_FASTCALL, "Toggle between cursor displayed and not displayed"},
    {"movecamera", fast(convert::guarded_fast<movecamera>), METH_FASTCALL, "Move camera position (relatively)"},
    {"rotatecamera", fast(convert::guarded_fast<rotatecamera>), METH_FASTCALL, "Rotate camera (relatively)"},
    {"args", fast(convert::guarded_fast<args>), METH_FASTCALL, "Get command line arguments"},
    {"setprompt", fast(convert::guarded_fast<setprompt>), METH_FASTCALL, ""},
    {"prompt", fast(convert::guarded_fast<prompt>), METH_FASTCALL, ""},
    {"setrendermode", fast(convert::guarded_fast<setrendermode>), METH_FASTCALL, "Set the render mode to 'fill' (default), 'line' or 'point'"},
    {"rendermode", fast(convert::guarded_fast<rendermode>), METH_FASTCALL, "Get the render mode"},
    {"clipboard", fast(convert::guarded_fast<clipboard>), METH_FASTCALL, "Get the text content of the clipboard"},
    {"setclipboard", fast(convert::guarded_fast<setclipboard>), METH_FASTCALL, "Set the text content of the clipboard"},
    {"resolutions", fast(convert::guarded_fast<resolutions>), METH_FASTCALL, "Get list of available fullscreen resolutions"},
    {"debug", fast(convert::guarded_fast<debug>), METH_FASTCALL, "Call debug break point (debug build only)"},
    {"screenshot", fast(convert::guarded_fast<screenshot>), METH_FASTCALL, "Save the last drawn frame as a PNG file"},
    {nullptr, nullptr, 0, nullptr},
};

// The -1 says that the module keeps its state in globals, here the one AppState, and so cannot be
// set up separately for sub-interpreters. The null after the methods means no slots, as
// PyModule_Create requires. Python keeps pointers to this struct and the table, so both need
// static storage.
PyModuleDef module = {PyModuleDef_HEAD_INIT, "sv", nullptr, -1, methods, nullptr, nullptr, nullptr, nullptr};

}  // namespace

// Returns a new reference, or null with a Python error set, which the import then raises.
PyObject* PyInit_sv() { return PyModule_Create(&module); }

}  // namespace sv
