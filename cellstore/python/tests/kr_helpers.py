"""Runs kr code inside the program and reads back the values it printed."""
import ast

PRELUDE = """import kr
class IntSub(int): pass
class StrSub(str): pass
class TupleSub(tuple): pass
def show(label, value):
    print('RESULT', label, repr(value))
"""

# The module's function table in order, with each documentation string.
TABLE = [
    ("servers", "Get a list of the in use servers"),
    ("accounts", "Get a list of the in use accounts from a server or globally"),
    ("slices", "Get a list of the in use slices from a server, account, or globally"),
    ("cells", "Get a list of the in use cells in a slice, account, server or globally"),
    ("server", "Get a server from anything"),
    ("account", "Get an account from a server"),
    ("slice", "Get a slice from an account"),
    ("cell", "Get a cell from a server"),
    ("createserver", "Create a server"),
    ("createaccount", "Create a account"),
    ("createslice", "Create a slice"),
    ("createcell", "Create a cell"),
    ("destroyserver", "Destroy a server"),
    ("destroyaccount", "Destroy an account"),
    ("destroyslice", "Destroy a slice"),
    ("destroycell", "Destroy a cell"),
    ("createclone", "Creates a new clone for a cell"),
    ("value", "Get a cell's value"),
    ("executecell", "Execute cell"),
    ("clonehead", "Get a clone cell's head cell"),
    ("clones", "Get a list of clones of a cell"),
    ("setclonehead", "Sets a cell's head cell"),
    ("next", "Get a cell's next neighbour"),
    ("last", "Get the last cell along a rank"),
    ("following", "Get a list of the cells following a cell along a dimension"),
    ("rank", "Gets a rank"),
    ("setvalue", "Set a cell's value"),
    ("brek", "Creates new cells in a rank along a dimension"),
    ("edit", "Sets the content of following cells, making cells if required"),
    ("insert", "Inserts cells following the first"),
    ("append", "Appends a cell at the end of a rank"),
    ("remove", "Remove a cell from a rank"),
    ("dimkeys", "Get a list of the dimensions that the cell is connected in, or that are known globally"),
    ("dimkey", "Get a dimkey cell from a name"),
    ("reverse", "Get the reverse of a dimkey"),
    ("createdimkey", "Create a new dimkey"),
    ("this", "Get the current cell"),
    ("undo", "Undo action from Slice change log"),
    ("redo", "Redo action from Slice change log"),
    ("mark", "Add an undo/redo point to the log"),
    ("saveslice", None),
    ("loadslice", None),
    ("savebin", None),
    ("loadbin", None),
    ("saveslicelog", "Save a slice log to file"),
]



def run_kr(run_script, body, errors_expected=False):
    run = run_script(PRELUDE + body + "\n")
    if not errors_expected:
        assert "Traceback" not in run.stderr, run.stderr
    out = {}
    for line in run.stdout.splitlines():
        if "RESULT " in line:  # the first one may share the start-up step's line
            _, label, value = line[line.index("RESULT "):].split(" ", 2)
            out[label] = value
    return out, run


def value(results, label):
    return ast.literal_eval(results[label])
