# Decodes a fuzz input into kr, qv and sv calls. Each step takes a byte for the function, one
# for the number of arguments and then the arguments, each a byte for its kind and what that
# kind reads. Objects whose conversions (str, int, len, iteration...) run further steps stand in
# for values too, and the code objects given to execute and the hooks can run steps as well.
# Errors raised by the calls are expected; anything else ending the process is a fault.
import gc
import math
import os
import sys

import kr
import qv
import sv

gc.disable()  # cycles made by an input are collected when it ends (fuzz_drive)


class Sink:
    def write(self, text):
        return len(text)

    def flush(self):
        pass


sys.stdout = sys.stderr = Sink()

# Functions that act on the window, the clipboard, sound or the process, which this target does
# not have. sv.exit only asks the main loop to stop: it stays.
WINDOW_FUNCTIONS = {
    "setcaption", "caption", "isfullscreen", "togglefullscreen", "togglecursor", "clipboard",
    "setclipboard", "resolutions", "screenshot", "playsound", "fonts",
}


def functions():
    found = []
    for module in (kr, qv, sv):
        for name in sorted(dir(module)):
            if name.startswith("_") or (module is sv and name in WINDOW_FUNCTIONS):
                continue
            f = getattr(module, name)
            if callable(f):
                found.append(f)
    return found


FUNCTIONS = functions()
NAMES = ["", "a", "b", "0.db", "d.1", "d.2", "d.clone", "d.cursor", "x.krs", "x.bin", "x.edl",
         "../up", "sub/missing", "\xe9", "a\0b", "\udcff", "n" * 300]
INTS = [0, 1, -1, 2, 3, 2**31 - 1, -2**31, 2**31, -2**31 - 1, 2**32, 2**63, -2**63 - 1, 10**30]
FLOATS = [0.0, -0.0, 0.5, -1.5, 1e300, -1e300, math.inf, -math.inf, math.nan, 2147483648.0]
CODE_TEXTS = ["pass", "1/0", "fuzz_step()", "fuzz_step()\nfuzz_step()", "x = [kr, qv, sv]"]
MAX_DEPTH = 3
MAX_STEPS = 24


def closure_code():
    y = 1

    def inner():
        return y

    return inner.__code__


# Code that ends the process or cannot run in a namespace: the fault it shows is known, and a long
# run can leave it out (QUENVALE_FUZZ_SPARE=exit,closure) to go on finding others.
SPARE = set(filter(None, os.environ.get("QUENVALE_FUZZ_SPARE", "").split(",")))
if "exit" not in SPARE:
    CODE_TEXTS += ["raise SystemExit(3)", "import sys\nsys.exit()"]
CODES = [compile(t, "fuzz", "exec") for t in CODE_TEXTS]
if "closure" not in SPARE:
    CODES.append(closure_code())


class Input:
    def __init__(self, data):
        self.data = data
        self.at = 0
        self.steps = 0
        self.results = []
        self.depth = 0

    def byte(self):
        if self.at >= len(self.data):
            raise EOFError
        self.at += 1
        return self.data[self.at - 1]

    def take(self, n):
        chunk = self.data[self.at:self.at + n]
        self.at += n
        return chunk

    def keep(self, result):
        if len(self.results) < 32:
            self.results.append(result)
        if isinstance(result, (tuple, list)):
            for item in result[:4]:
                if len(self.results) < 32:
                    self.results.append(item)

    def step(self):
        if self.steps >= MAX_STEPS or self.depth >= MAX_DEPTH:
            return
        self.steps += 1
        self.depth += 1
        try:
            f = FUNCTIONS[self.byte() % len(FUNCTIONS)]
            args = [value(self, 0) for _ in range(self.byte() % 6)]
            try:
                self.keep(f(*args))
            except EOFError:
                raise
            except BaseException as e:
                self.keep(type(e))
        finally:
            self.depth -= 1


class Trap:
    """A value whose every conversion first runs a step."""

    def __init__(self, source):
        self.source = source

    def run(self):
        self.source.step()

    def __str__(self):
        self.run()
        return "trap"

    def __repr__(self):
        self.run()
        return "trap"

    def __int__(self):
        self.run()
        return 1

    def __index__(self):
        self.run()
        return 1

    def __float__(self):
        self.run()
        return 1.0

    def __bool__(self):
        self.run()
        return True

    def __len__(self):
        self.run()
        return 4

    def __getitem__(self, i):
        self.run()
        if isinstance(i, int) and 0 <= i < 4:
            return NAMES[i] if i < 3 else 1
        raise IndexError(i)

    def __iter__(self):
        self.run()
        return iter(["", "", "", 1])

    def __hash__(self):
        self.run()
        return 1

    def __eq__(self, other):
        self.run()
        return False


def text(source):
    raw = source.take(source.byte() % 24)
    # No directory parts: file functions named by the input stay in the scratch directory.
    return raw.replace(b"/", b"_").decode("utf-8", "surrogateescape")


def value(source, depth):
    kind = source.byte() % 20
    if kind == 0:
        return None
    if kind == 1:
        return source.byte() - 128
    if kind == 2:
        return int.from_bytes(source.take(4), "little", signed=True)
    if kind == 3:
        return INTS[source.byte() % len(INTS)]
    if kind == 4:
        return FLOATS[source.byte() % len(FLOATS)]
    if kind == 5:
        return bool(source.byte() & 1)
    if kind == 6:
        return NAMES[source.byte() % len(NAMES)]
    if kind == 7:
        return text(source)
    if kind == 8:
        return text(source).encode("utf-8", "surrogateescape")
    if kind in (9, 10) and depth < 3:
        items = [value(source, depth + 1) for _ in range(source.byte() % 6)]
        return tuple(items) if kind == 9 else items
    if kind in (11, 12):
        if not source.results:
            return None
        return source.results[source.byte() % len(source.results)]
    if kind == 13:
        return CODES[source.byte() % len(CODES)]
    if kind == 14:
        return Trap(source)
    if kind == 15 and depth < 3:
        return {NAMES[source.byte() % len(NAMES)]: value(source, depth + 1)}
    if kind == 16:
        return (NAMES[source.byte() % 4], NAMES[source.byte() % 4], NAMES[source.byte() % 8],
                source.byte() % 8)
    if kind == 17:
        return FUNCTIONS[source.byte() % len(FUNCTIONS)]
    if kind == 18:
        fuzz_run_hook(source.byte())
        return None
    return object()


current = None


def fuzz_step():
    if current is not None:
        current.step()


def fuzz_drive(data):
    global current
    current = Input(data)
    try:
        while current.steps < MAX_STEPS:
            current.step()
    except EOFError:
        pass
    finally:
        current = None
        # An error printed by the interpreter stays in sys.last_traceback, whose frames hold this
        # input's handles: they must go before the next input's fresh store.
        sys.last_type = sys.last_value = sys.last_traceback = None
        gc.collect(0)
