"""Editing a document's strand: typing, removing, pasting, undo and redo to the last mark.

The store never drops undone actions: the next action recorded first redoes them. So that an
edit made after an undo keeps the undone text away, the edit first lets the store redo them and
then takes the strand back to what the user saw, as new actions; undo then steps over those
too, and nothing is ever lost.
"""
import qv

from world.docs import changed_span, to_bytes, to_str

BLANKS = (b" ", b"\n", b"\t", b".", b",", b";", b":", b"!", b"?")


class Editor:
    def __init__(self):
        self.last = None  # kind of the last edit, to group undo steps
        self.copied = None  # (text, chunk handles) of the last copy made here
        self.after_blank = False

    # Undo groups ------------------------------------------------------------------------

    def boundary(self, doc):
        qv.mark(doc.edl)
        doc.open = False
        self.last = None

    def recorded(self, doc):
        """Counts the group that an action just recorded in doc's log belongs to, so undo stops
        at the document as it was opened."""
        if not doc.open:
            doc.done += 1
            doc.open = True
        doc.redoable = 0

    def _begin(self, doc, kind):
        if doc.undone:
            settle(doc)
            self.recorded(doc)
            self.boundary(doc)
        if self.last != kind:
            self.boundary(doc)
            self.last = kind
        self.recorded(doc)

    # Edits ------------------------------------------------------------------------------

    def type(self, doc, data):
        """Inserts typed bytes at the caret; a word begun after blanks or punctuation starts a
        new undo group, so a group is a word with what follows it."""
        if self.last == "type" and self.after_blank and data[:1] not in BLANKS:
            self.boundary(doc)
        self._begin(doc, "type")
        at = doc.caret
        for chunk in doc.append(data):
            qv.insert(doc.strand, at, chunk)
            at += chunk[4]
        inserted = data.replace(b"\0", b"")
        doc.changed(doc.caret, 0, inserted)
        doc.caret += len(inserted)
        self.after_blank = data[-1:] in BLANKS

    def remove(self, doc, start, end, kind="delete"):
        start, end = max(0, start), min(len(doc.text), end)
        if end <= start:
            return False
        self._begin(doc, kind)
        qv.remove(doc.strand, start, end)
        doc.changed(start, end - start, b"")
        doc.caret = start
        return True

    def backspace(self, doc):
        return self.remove(doc, doc.caret - 1, doc.caret, "backspace")

    def delete(self, doc):
        at = doc.caret
        done = self.remove(doc, at, at + 1)
        doc.caret = at
        return done

    def copy(self, doc, start, end):
        """The stretch as text (for the clipboard), remembered with its pieces so that pasting
        it here shows the same pieces again instead of a copy of their text."""
        if end <= start:
            return ""
        pieces = qv.chunks(doc.strand + (start, end - start))
        text = to_str(doc.text[start:end])
        self.copied = (text, pieces)
        return text

    def paste(self, doc, text):
        """Inserts clipboard text at the caret: the copied pieces themselves when the clipboard
        still holds what was copied here, else new text."""
        if not text:
            return
        if self.copied and self.copied[0] == text and self.copied[1]:
            self.boundary(doc)
            if doc.undone:
                settle(doc)
                self.recorded(doc)
                self.boundary(doc)
            self.recorded(doc)
            at = doc.caret
            qv.insert(doc.strand, at, *self.copied[1])
            data = to_bytes(text)
            doc.changed(at, 0, data)
            doc.caret = at + len(data)
            if doc.text[at:doc.caret] != data:  # the pieces were not all there any more
                doc.reload()
            self.boundary(doc)
        else:
            self.boundary(doc)
            self.type(doc, to_bytes(text))
            self.boundary(doc)

    def undo(self, doc):
        """Undoes actions back to the previous mark; True when something changed."""
        self.last = None
        if not doc.done:
            return False
        stepped, moved, _ = step_to_mark(qv.undo, doc.edl)
        if moved:
            doc.undone = True
        if stepped:
            doc.done -= 1
            doc.redoable += 1
        doc.open = False
        return self._after(doc, stepped)

    def redo(self, doc):
        """Redoes actions up to the next mark; True when something changed."""
        self.last = None
        if not doc.redoable:
            return False
        stepped, _, ran_out = step_to_mark(qv.redo, doc.edl)
        if ran_out:
            doc.undone = False
        if stepped:
            doc.done += 1
            doc.redoable -= 1
        doc.open = False
        return self._after(doc, stepped)

    def _after(self, doc, stepped):
        if not stepped:
            return False
        old = doc.text
        if doc.reload():
            # Put the caret where the change was.
            start, _, new_end = changed_span(old, doc.text)
            doc.caret = new_end
        doc.dirty = True
        return True


def step_to_mark(step, edl):
    """Steps edl's log with step (qv.undo or qv.redo) over one group of actions, to the mark
    that ends it; marks before the first action are stepped over. Returns the actions stepped,
    whether the log moved at all and whether it ran out."""
    stepped, moved = 0, False
    while True:
        action = step(edl)
        if action is None:
            return stepped, moved, True
        moved = True
        if action[0] == "mark":
            if stepped:
                return stepped, moved, False
            continue
        stepped += 1


def settle(doc):
    """Redoes what is pending in the store, then records the way back to the strand and
    clinks as they stood, so the next recorded action changes only what the user changes."""
    ranges = [r[2:] for r in qv.ranges(doc.strand)]
    live = set(qv.clinks(doc.edl))
    while qv.redo(doc.edl) is not None:
        pass
    qv.mark(doc.edl)
    doc.done += doc.redoable
    doc.redoable = 0
    now = [r[2:] for r in qv.ranges(doc.strand)]
    front, back = common_ends(now, ranges)
    total = sum(r[2] for r in now)
    middle = cut(ranges, front, sum(r[2] for r in ranges) - back)
    if front < total - back:
        qv.remove(doc.strand, front, total - back)
    if middle:
        qv.insert(doc.strand, front, *[(doc.scroll[0], doc.scroll[1]) + tuple(r) for r in middle])
    for clink in qv.clinks(doc.edl):
        if clink not in live:
            qv.destroyclink(clink)
    qv.mark(doc.edl)
    doc.undone = False
    doc.reload()


def common_ends(a, b):
    """Bytes in common at the front and at the back of two range lists (permascroll, start,
    length), counted without walking byte by byte where whole ranges agree."""
    front = 0
    i = 0
    while i < len(a) and i < len(b) and a[i] == b[i]:
        front += a[i][2]
        i += 1
    if i < len(a) and i < len(b) and a[i][0] == b[i][0] and a[i][1] == b[i][1]:
        front += min(a[i][2], b[i][2])
    ta, tb = sum(r[2] for r in a), sum(r[2] for r in b)
    limit = min(ta, tb) - front
    back = 0
    i, j = len(a) - 1, len(b) - 1
    while i >= 0 and j >= 0 and a[i] == b[j] and back + a[i][2] <= limit:
        back += a[i][2]
        i -= 1
        j -= 1
    if i >= 0 and j >= 0 and a[i][0] == b[j][0] and a[i][1] + a[i][2] == b[j][1] + b[j][2]:
        back += min(a[i][2], b[j][2], limit - back)
    return front, back


def cut(ranges, start, end):
    """The part of a range list between two byte counts."""
    out = []
    at = 0
    for p, s, n in ranges:
        lo, hi = max(start, at), min(end, at + n)
        if lo < hi:
            out.append((p, s + lo - at, hi - lo))
        at += n
    return out
