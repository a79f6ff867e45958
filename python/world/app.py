"""The world's state and what can be done to it: documents, the caret and selection, marks,
links, finding, commands, saving, and showing it all as a scene."""
import os

import qv
import sv

from world import layout as L
from world.docs import Library, to_bytes, to_str
from world.editing import Editor
from world.links import Links, make_link
from world.save import SaveFailed, Saver

SWORPH = 500
MESSAGE_FOR = 5000
COMMANDS = "open FILE, find TEXT, link KIND, new, save, help, quit"


class World:
    def __init__(self, saver=None):
        self.library = Library()
        self.links = Links()
        self.editor = Editor()
        self.saver = saver or Saver()
        self.scene = None
        self.current = None
        self.anchor = None  # selection: the other end from the caret, or None
        self.marks = []  # up to two marked stretches (document, start, end)
        self.found = None  # (document, start, end) of the last match
        self.needle = b""
        self.prompt = None  # text typed at the prompt, or None when it is closed
        self.message = ""
        self.message_until = 0
        self.zoom = 0.0
        self.help = None
        self.last_save = 0
        self.flown = None  # camera target last shown, for the check after a flight
        self.still = False  # only text changed since the last show
        self.check_at = 0  # when to fly to the view once more
        self.shown_at = -SWORPH
        self.saved_on_quit = False

    # Documents --------------------------------------------------------------------------

    def documents(self):
        return list(self.library.documents)

    def open_paths(self, paths):
        opened = None
        for path in paths:
            full = resolve(path)
            doc, error = self.library.open_file(full)
            if error:
                self.say(error)
            if doc:
                opened = doc
        if opened:
            self.relink()
            self.go(opened)
        return opened

    def insert_piece(self, doc, source, start, end):
        """Shows the stretch of another document at doc's caret: the same pieces, not a copy."""
        self.editor.boundary(doc)
        self.editor.recorded(doc)
        qv.insert(doc.strand, doc.caret, source.strand + (start, end - start))
        at = doc.caret
        doc.changed(at, 0, source.text[start:end])
        doc.caret = at + end - start
        self.editor.boundary(doc)

    def relink(self):
        self.links.scan(self.library.documents)

    def spans(self, doc):
        spans = list(self.links.spans.get(doc.name, ()))
        for d, s, e in self.marks:
            if d is doc:
                spans.append((s, e, "mark"))
        if self.found and self.found[0] is doc:
            spans.append((self.found[1], self.found[2], "found"))
        sel = self.selection()
        if sel and sel[0] is doc:
            spans.append((sel[1], sel[2], "selected"))
        return spans

    def selection(self):
        doc = self.current
        if doc is None or self.anchor is None or self.anchor == doc.caret:
            return None
        return doc, min(self.anchor, doc.caret), max(self.anchor, doc.caret)

    # Moving -----------------------------------------------------------------------------

    def go(self, doc, page=None, caret=None):
        if doc is None:
            return
        if doc is not self.current:
            self.anchor = None
            if self.current is not None:
                self.editor.boundary(self.current)
        self.current = doc
        if caret is not None:
            doc.caret = max(0, min(caret, len(doc.text)))
        if page is None:
            page = doc.page_of(doc.caret, L.PER_PAGE)
        doc.page = max(0, min(page, max(doc.page_count(L.PER_PAGE) - 1, 0)))

    def turn(self, step):
        doc = self.current
        page = max(0, min(doc.page + step, doc.page_count(L.PER_PAGE) - 1))
        if page != doc.page:
            self.editor.boundary(doc)
            self.anchor = None
            doc.page = page
            doc.caret = doc.lines.start(min(page * L.PER_PAGE, len(doc.lines) - 1))

    def step_document(self, step):
        docs = self.library.documents
        i = docs.index(self.current) + step
        if 0 <= i < len(docs):
            self.go(docs[i], docs[i].page)

    def camera_target(self):
        doc = self.current
        if doc is None:
            return L.camera_spot(0, 0, self.zoom)
        return L.camera_spot(self.library.index(doc), doc.page, self.zoom)

    def follow_caret(self):
        doc = self.current
        doc.page = doc.page_of(doc.caret, L.PER_PAGE)

    def move_caret(self, key, extend):
        doc = self.current
        if extend and self.anchor is None:
            self.anchor = doc.caret
        elif not extend:
            self.anchor = None
        lines = doc.lines
        if key == "left":
            doc.caret = max(0, doc.caret - 1)
        elif key == "right":
            doc.caret = min(len(doc.text), doc.caret + 1)
        elif key in ("up", "down"):
            i = lines.line_of(doc.caret)
            column = doc.caret - lines.start(i)
            j = i - 1 if key == "up" else i + 1
            if 0 <= j < len(lines):
                start, end = lines.span(j, len(doc.text))
                last = end - 1 if end > start and (j + 1 < len(lines)) else end
                doc.caret = min(start + column, max(start, last))
        elif key == "end":
            i = lines.line_of(doc.caret)
            start, end = lines.span(i, len(doc.text))
            doc.caret = end - 1 if end > start and i + 1 < len(lines) else end
        self.editor.boundary(doc)
        self.follow_caret()

    # Editing ----------------------------------------------------------------------------

    def remove_selection(self):
        sel = self.selection()
        if not sel:
            return False
        doc, start, end = sel
        self.editor.remove(doc, start, end)
        self.anchor = None
        return True

    def type(self, data):
        doc = self.current
        self.remove_selection()
        self.editor.type(doc, data)
        self.after_edit(doc)

    def after_edit(self, doc):
        self.still = True
        self.marks = [m for m in self.marks if m[2] <= len(m[0].text)]
        self.found = None
        self.relink()
        self.follow_caret()

    def copy(self, cut=False):
        sel = self.selection()
        if not sel:
            return
        doc, start, end = sel
        sv.setclipboard(self.editor.copy(doc, start, end))
        if cut:
            self.remove_selection()
            self.after_edit(doc)

    def paste(self):
        doc = self.current
        text = sv.clipboard()
        if not text:
            return
        self.remove_selection()
        self.editor.paste(doc, text)
        self.relink()
        self.follow_caret()

    def undo(self, redo=False):
        doc = self.current
        self.anchor = None
        changed = self.editor.redo(doc) if redo else self.editor.undo(doc)
        if changed:
            self.relink()
            self.follow_caret()
        else:
            self.say("nothing to redo" if redo else "nothing to undo")

    def mark(self):
        sel = self.selection()
        if not sel:
            doc = self.current
            text = doc.text
            start = end = doc.caret
            while start > 0 and text[start - 1:start].isalnum():
                start -= 1
            while end < len(text) and text[end:end + 1].isalnum():
                end += 1
            if end <= start:
                self.say("select a stretch first (Shift+arrows), then Ctrl+M")
                return
            sel = (doc, start, end)
        self.marks = (self.marks + [sel])[-2:]
        self.anchor = None
        self.say("marked %d of 2%s" % (len(self.marks), "; Ctrl+L links them" if len(self.marks) == 2 else ""))

    def link(self, kind):
        if len(self.marks) < 2:
            self.say("mark two stretches with Ctrl+M first")
            return
        first, second = self.marks
        clink = make_link(first, second, kind)
        if clink:
            self.editor.recorded(first[0])
            self.editor.boundary(first[0])
        self.marks = []
        self.relink()
        self.say("linked (%s)" % (kind or "untyped") if clink else "cannot link an empty stretch")

    def shape(self):
        doc = self.current
        now = doc.shapes.get(doc.page, "slab")
        nxt = L.SHAPES[(L.SHAPES.index(now) + 1) % len(L.SHAPES)] if now in L.SHAPES else "slab"
        if nxt == "slab":
            doc.shapes.pop(doc.page, None)
        else:
            doc.shapes[doc.page] = nxt
        doc.dirty = True

    def follow(self):
        doc = self.current
        places = self.links.link_ends(doc, doc.caret) + self.links.other_uses(doc, doc.caret)
        if not places:
            self.say("no link or shared piece at the caret")
            return
        # The first place that is not where the caret already is.
        for d, s, e in places:
            if not (d is doc and s <= doc.caret < e):
                self.go(d, caret=s)
                return

    def find(self, needle=None):
        if needle is not None:
            self.needle = to_bytes(needle)
        if not self.needle:
            return
        docs = self.library.documents
        start = docs.index(self.current)
        for k in range(len(docs) + 1):
            doc = docs[(start + k) % len(docs)]
            origin = (self.current.caret + (1 if self.found else 0)) if k == 0 else 0
            at = doc.text.find(self.needle, origin)
            if k == len(docs):
                at = doc.text.find(self.needle, 0)
            if at >= 0:
                self.found = (doc, at, at + len(self.needle))
                self.go(doc, caret=at)
                self.say("found in %s" % doc.title)
                return
        self.found = None
        self.say("not found: %s" % to_str(self.needle))

    # Commands ---------------------------------------------------------------------------

    def command(self, line):
        word, _, rest = line.strip().partition(" ")
        rest = rest.strip()
        if word == "open" and rest:
            self.open_paths([rest])
        elif word == "find" and rest:
            self.find(rest)
        elif word == "link":
            self.link(rest)
        elif word == "new":
            doc = self.library.new_document(rest or "Untitled")
            self.relink()
            self.go(doc, 0, 0)
        elif word == "save":
            self.save()
        elif word == "help":
            self.show_help()
        elif word == "quit":
            self.quit()
        elif word:
            self.say("commands: " + COMMANDS)

    def show_help(self):
        if self.help not in self.library.documents:
            from world.welcome import KEYS
            self.help = self.library.new_document("Keys", to_bytes(KEYS))
            self.relink()
        self.go(self.help, 0, 0)

    def save(self):
        self.last_save = sv.time()  # a failed save is tried again on the timer, not at once
        try:
            where = self.saver.save(self)
        except SaveFailed as e:
            self.say("NOT SAVED: %s; the previous save is kept" % e)
            print("Quenvale: not saved: %s; the previous save is kept" % e)
            return False
        self.say("saved to %s" % where)
        print("Quenvale: saved to %s" % where)
        return True

    def quit(self):
        self.save()
        self.saved_on_quit = True
        sv.exit()

    def say(self, text):
        self.message = text
        self.message_until = sv.time() + MESSAGE_FOR

    def panel_text(self):
        if self.prompt is not None:
            return "> " + self.prompt
        return self.message

    # Input ------------------------------------------------------------------------------

    def clear(self):
        self.anchor = None
        self.marks = []
        self.found = None
        self.message = ""

    def home(self):
        self.zoom = 0.0
        self.follow_caret()

    def open_prompt(self, text):
        self.prompt = text
        sv.setprompt(text or " ")

    def show(self):
        """Shows the world as it now is: moving to it when the view changes, at once when only
        the text does (typing needs no animation, and a morph rebuilds every text each frame)."""
        target = self.camera_target()
        # The first view shows at once too: nothing is there to come from.
        moving = self.flown is not None and (target != self.flown or not self.still)
        sv.setsworphspeed(SWORPH if moving else 0)
        self.still = False
        self.scene.show(self)
        now = sv.time()
        if target != self.flown:
            self.flown = target
            if now - self.shown_at < SWORPH:
                # A rebuild this soon after the last one shows at once and the camera stays
                # where it was; once the sworph's time has passed, fly again.
                self.check_at = now + SWORPH + 50
        self.shown_at = now

    def fly(self):
        """Rebuilds the scene as it is, so the camera flies to the view."""
        self.check_at = 0
        sv.setsworphspeed(SWORPH)
        sv.updatescene()
        self.shown_at = sv.time()

    def place_camera(self):
        """Puts the camera at the world's target at once, whatever flights did."""
        x, y, z = self.camera_target()
        sv.movecamera()
        sv.movecamera(x, -y, z - 50)


def resolve(path):
    """A path from the command line: the program runs in its own directory, so a relative name
    is taken from the directory it was started in when the shell tells it."""
    if os.path.isabs(path):
        return path
    start = os.environ.get("PWD")
    if start and os.path.exists(os.path.join(start, path)):
        return os.path.join(start, path)
    return os.path.abspath(path)
