"""Answering keys, clicks and the wheel: what each one does to the world."""
import sv

from world import layout as L
from world.docs import to_bytes

MODIFIERS = ("shift", "ctrl", "alt", "meta", "super", "lock", "compose", "mode")


def held(name):
    return sv.input("keyboard", 0, "button", name)[0] == 1.0


def key(world, name, char):
    if any(word in name for word in MODIFIERS):
        return False  # a modifier alone types nothing, whatever character came with it
    ctrl = held("left ctrl") or held("right ctrl")
    shift = held("left shift") or held("right shift")
    if world.prompt is not None:
        return prompt_key(world, name, char, ctrl)
    doc = world.current
    if ctrl:
        action = {
            "q": world.quit, "s": world.save, "z": world.undo, "y": lambda: world.undo(True),
            "c": world.copy, "x": lambda: world.copy(True), "v": world.paste, "m": world.mark,
            "o": lambda: world.open_prompt("open "), "f": lambda: world.open_prompt("find "),
            "p": lambda: world.open_prompt(""), "l": lambda: world.open_prompt("link "),
            "left": lambda: world.step_document(-1), "right": lambda: world.step_document(1),
            "home": lambda: world.go(doc, 0, 0),
            "end": lambda: world.go(doc, doc.page_count(L.PER_PAGE) - 1, len(doc.text)),
        }.get(name)
        if action:
            action()
            return True
        return False
    simple = {
        "page down": lambda: world.turn(1), "page up": lambda: world.turn(-1),
        "home": world.home, "f1": world.show_help, "f2": world.shape, "f3": world.find, "f4": world.follow,
        "backspace": lambda: world.remove_selection() or world.editor.backspace(world.current),
        "delete": lambda: world.remove_selection() or world.editor.delete(world.current),
        "return": lambda: world.type(b"\n"), "enter": lambda: world.type(b"\n"),
        "tab": lambda: world.type(b"\t"), "escape": world.clear,
    }
    if name in simple:
        simple[name]()
        if name in ("backspace", "delete"):
            world.after_edit(doc)
        return True
    if name in ("left", "right", "up", "down", "end"):
        world.move_caret(name, shift)
        return True
    if char and " " <= char <= "~":
        world.type(to_bytes(char))
        return True
    return False


def prompt_key(world, name, char, ctrl):
    if name == "escape":
        world.prompt = None
        sv.setprompt()
    elif ctrl and name == "q":
        world.quit()
    elif name in ("return", "enter"):
        line = world.prompt
        world.prompt = None
        sv.setprompt()
        world.command(line)
    elif name == "backspace":
        world.prompt = world.prompt[:-1]
        sv.setprompt(world.prompt or " ")
    elif char and " " <= char <= "~" and not ctrl:
        world.prompt += char
        sv.setprompt(world.prompt)
    else:
        return False
    return True


def click(world, extend):
    hit = sv.hittest()
    if not hit or hit[1] is None:
        return False
    found = world.scene.position_at(hit[1], hit[2])
    if not found:
        return False
    doc, pos = found
    if extend and doc is world.current:
        if world.anchor is None:
            world.anchor = doc.caret
    else:
        world.anchor = None
    if doc is not world.current:
        world.go(doc, doc.page)
    world.editor.boundary(doc)
    doc.caret = pos
    return True


def wheel(world, step):
    """Closer or further at once; the camera's cell follows, so the next flight starts here."""
    zoom = max(-L.VIEW + 12, min(world.zoom + step, 400))
    if zoom != world.zoom:
        sv.movecamera(0, 0, zoom - world.zoom)
        world.zoom = zoom
        world.scene.cells.set_numbers(world.scene.camera_at, world.camera_target())
