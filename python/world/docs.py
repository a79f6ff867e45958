"""Documents: each is a strand of its own EDL, showing text appended to its own permascroll.

A document keeps a copy of its strand's text (bytes) and its display lines; every change to the
strand goes through `changed` or `reload`, which keep both in step with the store. Positions and
lengths count bytes, as in the store.
"""
import os

import qv

from world.lines import Lines

SERVER = "quenvale"
ACCOUNT = "local"


def to_str(data):
    """Bytes as the str that the modules turn back into the same bytes."""
    return data.decode("utf-8", "surrogateescape")


def to_bytes(text):
    return text.encode("utf-8", "surrogateescape")


class Document:
    def __init__(self, name, title, source=None):
        self.name = name  # the EDL's name and its permascroll's name
        self.title = title
        self.source = source  # the file it was opened from, if any
        self.edl = (SERVER, ACCOUNT, name)
        self.scroll = (SERVER, ACCOUNT, name)
        self.strand = (SERVER, ACCOUNT, name, 0)
        self.text = b""
        self.lines = Lines()
        self.caret = 0
        self.page = 0
        self.shapes = {}  # page index -> shape name, for pages that are not slabs
        self.undone = False  # undo steps are pending in the EDL's log
        self.done = 0  # undo groups made since the document was opened
        self.redoable = 0  # groups undone that redo can bring back
        self.open = False  # the last group has had an action since its mark
        self.dirty = False

    def create(self):
        qv.createpermascroll(self.scroll)
        qv.createedl(self.edl)
        qv.createstrand(self.strand)

    def append(self, data):
        """Appends bytes to the permascroll; the chunk handles made (NUL bytes cannot be kept)."""
        chunks = []
        for piece in data.split(b"\0"):
            if piece:
                chunk = qv.append(self.scroll, to_str(piece))
                if chunk:
                    chunks.append(chunk)
        return chunks

    def reload(self):
        """Takes the strand's text afresh after changes made by others (undo, redo, loading)."""
        new = to_bytes(qv.value(self.strand))
        old = self.text
        if new == old:
            return False
        start, old_end, new_end = changed_span(old, new)
        self.text = new
        self.lines.changed(new, start, old_end, new_end)
        self.caret = min(self.caret, len(new))
        return True

    def changed(self, start, removed, inserted):
        """The strand lost `removed` bytes at start and gained the bytes `inserted` there."""
        self.text = self.text[:start] + inserted + self.text[start + removed:]
        self.lines.changed(self.text, start, start + removed, start + len(inserted))
        self.dirty = True

    def page_count(self, per_page):
        return (len(self.lines) + per_page - 1) // per_page

    def page_of(self, pos, per_page):
        return self.lines.line_of(pos) // per_page


def changed_span(old, new):
    """(start, old end, new end) of the stretch where two byte strings differ; found by halving,
    so the comparisons run over whole slices."""
    n = min(len(old), len(new))
    lo, hi = 0, n
    while lo < hi:
        mid = (lo + hi + 1) // 2
        if old[:mid] == new[:mid]:
            lo = mid
        else:
            hi = mid - 1
    prefix = lo
    room = n - prefix
    lo, hi = 0, room
    while lo < hi:
        mid = (lo + hi + 1) // 2
        if old[len(old) - mid:] == new[len(new) - mid:]:
            lo = mid
        else:
            hi = mid - 1
    return prefix, len(old) - lo, len(new) - lo


class Library:
    """The open documents, in the order they stand side by side."""

    def __init__(self):
        self.documents = []
        self.serial = 0
        self.reserved = set()  # names of saved documents that could not be opened

    def fresh_name(self):
        taken = {d.name for d in self.documents}
        while True:
            name = "d%d" % self.serial
            self.serial += 1
            if name in taken or name in self.reserved:
                continue
            if not qv.edl(SERVER, ACCOUNT, name) and not qv.permascroll(SERVER, ACCOUNT, name):
                return name

    def new_document(self, title, data=b"", source=None, name=None):
        doc = Document(name or self.fresh_name(), title, source)
        doc.create()
        if data:
            position = 0
            for chunk in doc.append(data):
                qv.insert(doc.strand, position, chunk)
                position += chunk[4]
            qv.mark(doc.edl)
            doc.reload()
        self.documents.append(doc)
        return doc

    def adopt(self, doc):
        """Takes in a document whose EDL and permascroll were rebuilt from a save."""
        doc.reload()
        self.documents.append(doc)
        return doc

    def open_file(self, path):
        """Opens a text file as a new document, or finds the one already open for it.
        Returns (document, error text or None)."""
        full = os.path.abspath(path)
        for doc in self.documents:
            if doc.source == full:
                return doc, None
        try:
            with open(full, "rb") as f:
                data = f.read()
        except OSError as e:
            return None, "cannot open %s: %s" % (path, e.strerror or e)
        doc = self.new_document(os.path.basename(full) or full, data, full)
        if b"\0" in data:
            return doc, "%s holds NUL bytes, which are left out" % path
        return doc, None

    def find(self, name):
        for doc in self.documents:
            if doc.name == name:
                return doc
        return None

    def index(self, doc):
        return self.documents.index(doc)
