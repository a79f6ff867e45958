"""The default world: a few shapes to look at, and keys to look around with.

Arrow keys turn the camera, page up and page down move it forwards and back, home puts it
back where it started and escape closes the program.
"""
import kr
import sv

# Placements put a box's corner at (x, y, z) with y pointing down; the camera looks along -z.
SHAPES = [
    # shape, x, y, z, width, height, depth, colour
    ("spheroid", -44, -16, -60, 16, 16, 16, (0.90, 0.30, 0.25, 1)),
    ("tube", -22, -16, -60, 14, 16, 14, (0.30, 0.75, 0.35, 1)),
    ("ring", 0, -16, -60, 16, 16, 5, (0.95, 0.65, 0.20, 1)),
    ("bigbend", 24, -16, -60, 16, 16, 7, (0.30, 0.45, 0.90, 1)),
    ("slab", -55, 2, -40, 110, 3, 60, (0.55, 0.55, 0.60, 1)),
    ("slab", -12, -40, -75, 24, 14, 2, (0.85, 0.85, 0.95, 0.5)),
]

MOVES = {
    "left": lambda: sv.rotatecamera(0, 5, 0),
    "right": lambda: sv.rotatecamera(0, -5, 0),
    "up": lambda: sv.rotatecamera(5, 0, 0),
    "down": lambda: sv.rotatecamera(-5, 0, 0),
    "page up": lambda: sv.movecamera(0, 0, 5),
    "page down": lambda: sv.movecamera(0, 0, -5),
    "home": lambda: sv.movecamera(),
    "escape": sv.exit,
}


def unit(slice_, shape, x, y, z, w, h, d, colour):
    cell = kr.createcell(slice_, shape)
    kr.brek(cell, "d.size", str(w), str(h), str(d))
    kr.brek(cell, "d.translate", str(x), str(y), str(z))
    kr.brek(cell, "d.color", *map(str, colour))
    return cell


def build():
    """Makes the world's cells and returns the first of its top-level list."""
    for name in ("d.2", "d.size", "d.color", "d.translate"):
        kr.createdimkey(name)
    slice_ = kr.createslice("", "", "world")
    cells = [unit(slice_, *shape) for shape in SHAPES]
    kr.brek(cells[0], "d.2", *cells[1:])
    return cells[0]


def on_input():
    device, _, _, key, value, _ = sv.lastinput()
    if device == "keyboard" and value == 1.0 and key in MOVES:
        MOVES[key]()


def open_world():
    sv.setcaption("Quenvale Space")
    sv.updatescene(build())
    sv.setinputscript(sv.compile("world.on_input()", "world input"))
