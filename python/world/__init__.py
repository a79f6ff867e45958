"""The default world: a browser and editor of linked text in space.

Every file named on the command line (or handed over by a second start) opens as a document;
without any, the saved world opens again, or else the welcome documents. `open_world` sets the
hooks, which answer keys, clicks and the clock.
"""
import sv

from world import keys
from world.app import World
from world.keys import held
from world.scene import Scene

SAVE_EVERY = 60000  # milliseconds between saves while something is unsaved

WORLD = None


def open_world(saver=None):
    global WORLD
    world = WORLD = World(saver)
    sv.setcaption("Quenvale Space")
    reports = []
    current, found = world.saver.load(world.library, reports.append)
    for text in reports:
        print("Quenvale: " + text)
    if reports:
        world.say(reports[0])
    world.library.reserved = {k["name"] for k in world.saver.kept}
    if not world.library.documents and not world.saver.kept:
        from world import welcome
        start = welcome.build(world)
        world.current = start
    else:
        world.current = world.library.find(current) or (world.library.documents or [None])[0]
        world.help = next((d for d in world.library.documents if d.title == "Keys"), None)
    for doc in world.library.documents:
        doc.dirty = False
        doc.done = doc.redoable = 0
    world.scene = Scene()
    world.relink()
    args = [a for a in sv.args() if a]
    if args:
        world.open_paths(args)
    if world.current is None:
        world.current = world.library.new_document("Notes")
        world.relink()
    world.go(world.current, world.current.page)
    world.last_save = sv.time()
    world.show()
    world.place_camera()
    sv.setinputscript(sv.compile("world.on_input()", "world input"))
    sv.setrefreshscript(sv.compile("world.on_refresh()", "world refresh"))
    sv.setshutdownscript(sv.compile("world.on_shutdown()", "world shutdown"))
    sv.setnewinstancescript(sv.compile("world.on_new_instance()", "world new instance"))
    return world


def on_input():
    world = WORLD
    device, _, _, control, value, char = sv.lastinput()
    if world is None or value != 1.0:
        return
    changed = False
    if device == "keyboard":
        changed = keys.key(world, control, char)
    elif device == "mouse":
        if control == 0:
            changed = keys.click(world, held("left shift") or held("right shift"))
        elif control in (3, 4):
            keys.wheel(world, -4.0 if control == 3 else 4.0)
    if changed and sv.scene() is not None:
        world.show()


def on_refresh():
    world = WORLD
    if world is None:
        return
    now = sv.time()
    if world.message and now > world.message_until and world.prompt is None:
        world.message = ""
        world.still = True  # the message goes without moving anything
        world.show()
    if world.check_at and now > world.check_at:
        world.fly()
    if now - world.last_save > SAVE_EVERY and any(d.dirty for d in world.library.documents):
        world.save()


def on_shutdown():
    world = WORLD
    if world is not None and not world.saved_on_quit:
        world.save()


def on_new_instance():
    world = WORLD
    if world is None:
        return
    if world.open_paths([a for a in sv.args() if a]):
        world.show()
