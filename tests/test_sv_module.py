"""The sv module's table, its documentation strings and its behaviour on bad arguments."""

TABLE = [
    ("updatescene", "Update current scene, or sworph to new scene"),
    ("scene", "Get current scene"),
    ("setfocus", "Set current focus and index"),
    ("focus", "Get current focus and index"),
    ("frametime", "Get the time taken in milliseconds for the previous frame to render"),
    ("time", ""), ("setselectbegin", ""), ("setselectend", ""), ("setselect", ""),
    ("runscript", "Load a file and run as a python script"),
    ("playsound", "Load and play a wav sound file"),
    ("input", "Get input values from keyboards, mice and joysticks"),
    ("lastinput", "Get the last input from a button action"),
    ("screentomodel", "Convert screen coord to global or local coord"),
    ("modeltoscreen", "Convert global or local coord to screen coord"),
    ("modeltomodel", "Convert from a global or local coord to global or local coord"),
    ("hittest", "For mouse cursor, or given coordinate, get world coord for nearest object + index if tetroid"),
    ("setinputscript", "Set the script for handling input events"),
    ("setrefreshscript", "Set the script for handling refresh events"),
    ("setshutdownscript", "Set the shutdown script"),
    ("setnewinstancescript", "Set the new instance scritp"),
    ("setrebuildscript", "Set the new scene rebuild script"),
    ("rebuild", "Indicate that scene should be rebuilt on next refresh"),
    ("load", "Load a script from a file"),
    ("compile", "Compile a script"),
    ("execute", "Execute a script"),
    ("loadcompile", "Load a script from a file and compile it"),
    ("setcaption", "Set the current caption for the window"),
    ("caption", "Get the current windows caption"),
    ("fonts", "Get a list of the available fonts"),
    ("setsworphspeed", "Set the sworph speed"),
    ("view", "Move camera to view a vunit"),
    ("exit", "Exit solvane"),
    ("isfullscreen", "Return true if fullscreen"),
    ("togglefullscreen", "Toggle between fullscreen and window"),
    ("togglecursor", "Toggle between cursor displayed and not displayed"),
    ("movecamera", "Move camera position (relatively)"),
    ("rotatecamera", "Rotate camera (relatively)"),
    ("args", "Get command line arguments"),
    ("setprompt", ""), ("prompt", ""),
    ("setrendermode", "Set the render mode to 'fill' (default), 'line' or 'point'"),
    ("rendermode", "Get the render mode"),
    ("clipboard", "Get the text content of the clipboard"),
    ("setclipboard", "Set the text content of the clipboard"),
    ("resolutions", "Get list of available fullscreen resolutions"),
    ("debug", "Call debug break point (debug build only)"),
]


def test_table_order_and_documentation(run_script):
    run = run_script("import sv\nfor name, f in vars(sv).items():\n"
                     "    if callable(f) and not name.startswith('_'): print('ENTRY', repr((name, f.__doc__)))\nsv.exit()\n")
    entries = [eval(line[line.index("ENTRY ") + 6:]) for line in run.stdout.splitlines() if "ENTRY " in line]
    names = [n for n, _ in entries]
    assert names[:47] == [n for n, _ in TABLE]
    assert names[47:] == ["screenshot"]
    for (name, doc), (want_name, want_doc) in zip(entries, TABLE):
        assert (doc or "") == want_doc, name


BAD_ARGUMENTS = ["()", "(None,)", "(object(),)", "([1, 2, 3],)", "(b'x', b'y', b'z')", "(1, 2, 3, 4, 5, 6, 7)",
                 "(float('nan'), 2**200, -2**200)", "('\\x00', '\\udcff', 'ü')", "((1, 2),)", "({},)"]


def test_every_function_survives_bad_arguments(run_script):
    names = [n for n, _ in TABLE if n not in ("exit", "togglefullscreen")] + ["screenshot"]
    script = f"""import sv, sys
failures = []
for name in {names!r}:
    for args in [{", ".join(BAD_ARGUMENTS)}]:
        try:
            getattr(sv, name)(*args)
        except BaseException as e:
            failures.append((name, args, repr(e)))
print('FAILURES', failures)
sv.exit()
"""
    run = run_script(script)
    assert run.status == 0, run.stderr
    assert "FAILURES []" in run.stdout, run.stdout


def test_fallback_results(run_script):
    body = """import sv
def show(label, value): print('RESULT', label, repr(value))
show('scene', sv.scene())
show('focus', sv.focus())
show('load_none', sv.load(5))
show('load_missing', sv.load('no/such/file'))
show('loadcompile_none', sv.loadcompile())
show('loadcompile_missing', type(sv.loadcompile('no/such/file')).__name__)
show('execute_none', sv.execute('x = 1'))
show('input', sv.input())
show('input_bad_index', sv.input('mouse', -1, 'axis', 0))
show('input_unknown_key', sv.input('keyboard', 0, 'button', 'no such key'))
show('caption_default', sv.caption())
show('setsworphspeed', sv.setsworphspeed('fast'))
sv.setrendermode('line'); sv.setrendermode('LINE')
show('rendermode', sv.rendermode())
sv.setprompt('ask'); sv.setprompt(5)
show('prompt', sv.prompt())
show('clipboard_type', type(sv.clipboard()).__name__)
sv.exit()
"""
    run = run_script(body)
    got = {}
    for line in run.stdout.splitlines():
        if "RESULT " in line:
            _, label, value = line[line.index("RESULT "):].split(" ", 2)
            got[label] = value
    assert got == {
        "scene": "None", "focus": "(None, 0)", "load_none": "None", "load_missing": "''",
        "loadcompile_none": "None", "loadcompile_missing": "'code'", "execute_none": "None",
        "input": "(0, 0)", "input_bad_index": "(0, 0)", "input_unknown_key": "(0, 0)",
        "caption_default": "'Initialising...'", "setsworphspeed": "None", "rendermode": "'line'", "prompt": "''",
        "clipboard_type": "'str'",
    }


def test_scripts_load_compile_and_execute(make_app):
    app = make_app("""import sv
print('LOADED', repr(sv.load('python/lib.txt')))
code = sv.loadcompile('python/lib.txt')
sv.execute(code)
print('BOUND', bound_name)
sv.runscript('scripts/other.py')
print('OTHER', other_name)
sv.execute(sv.compile('late = 3'))
print('LATE', late)
sv.exit()
""")
    app.write("python/lib.txt", "bound_name = 'from file'\n")
    app.write("scripts/other.py", "other_name = 'ran'\n")
    run = app.run()
    assert "LOADED \"bound_name = 'from file'\\n\"" in run.stdout
    assert "BOUND from file" in run.stdout
    assert "OTHER ran" in run.stdout
    assert "LATE 3" in run.stdout


def test_text_with_nul_compiles_up_to_it(make_app):
    app = make_app("import sv\nsv.runscript('scripts/nul.py')\nprint('VALUE', value)\nsv.exit()\n")
    app.write("scripts/nul.py", b"value = 1\n\x00value = 2\n")
    run = app.run()
    assert "VALUE 1" in run.stdout


def test_open_print_line_is_ended_after_evaluation(make_app):
    app = make_app("import sys\nsys.stdout.write('no line end')\n")
    run = app.run()
    assert "Running startup script... no line endok\n" in run.stdout


def test_updatescene_keeps_or_replaces_the_root(run_script):
    script = """import kr, sv
cell = kr.cell('', '', '', 1)
sv.updatescene(cell)
sv.updatescene()
print('KEPT', sv.scene())
sv.updatescene(('', '', '', 1))
print('BY ADDRESS', sv.scene() == cell)
sv.updatescene(('', '', '', 999))
print('NO CELL', sv.scene())
"""
    run = run_script(script)
    assert "KEPT ('', '', '', 1)" in run.stdout
    assert "BY ADDRESS True" in run.stdout
    assert "NO CELL None" in run.stdout
    # Without a root the first drawn frame ends the run in order.
    assert run.status == 0
    assert run.log.endswith("Exiting\n")


def test_focus_holds_a_cell_and_index(run_script):
    run = run_script("import kr, sv\nsv.setfocus(kr.cell('', '', '', 1), 7)\nprint('FOCUS', sv.focus())\n"
                     "sv.setfocus('not a cell', 3)\nprint('FOCUS', sv.focus())\nsv.exit()\n")
    assert run.stdout.count("FOCUS (('', '', '', 1), 7)") == 2


def test_window_caption_prompt_and_render_mode(run_script):
    script = """import sv
sv.setcaption('My world')
print('CAPTION', sv.caption())
print('MODES', [sv.setrendermode(m) or sv.rendermode() for m in ('line', 'point', 'Fill', 'fill')])
sv.setprompt('name?')
print('PROMPT', sv.prompt())
sv.setclipboard('copied text')
print('CLIPBOARD', sv.clipboard())
sv.exit()
"""
    run = run_script(script)
    assert "CAPTION My world" in run.stdout
    assert "MODES ['line', 'point', 'point', 'fill']" in run.stdout
    assert "PROMPT name?" in run.stdout
    assert "CLIPBOARD copied text" in run.stdout
