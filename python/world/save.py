"""Saving the world to the user's data directory and opening it again.

A save is a directory of its own: one EDL file (qv.saveedl) and one permascroll file
(qv.savepermascroll) per document, and the layout (which documents, in which order, their
titles, sources, pages and shapes, and each permascroll's length and digest) as a cell file
(kr.saveslice). Every file is read back and checked before the file "current" is replaced to
name the new directory, so a save that fails part-way leaves the previous one in force.
"""
import os
import time

import kr
import qv

from world import files
from world.docs import ACCOUNT, SERVER, Document, to_bytes
from world.layout import PER_PAGE

LAYOUT = "layout.krs"
CURRENT = "current"
VERSION = "quenvale world 1"


class SaveFailed(Exception):
    pass


def data_directory():
    base = os.environ.get("XDG_DATA_HOME") or os.path.join(os.path.expanduser("~"), ".local", "share")
    return os.path.join(base, "quenvale")


def digest(data):
    import hashlib  # here, not at start-up: it is slow to import and only saves need it
    return hashlib.sha256(data).hexdigest()


def remove_tree(path):
    import shutil
    shutil.rmtree(path, ignore_errors=True)


def read_bytes(path):
    with open(path, "rb") as f:
        return f.read()


def sync(path):
    fd = os.open(path, os.O_RDONLY)
    try:
        os.fsync(fd)
    finally:
        os.close(fd)


class Saver:
    def __init__(self, directory=None):
        self.directory = directory or data_directory()
        self.serial = 0
        self.kept = []  # documents of the last save that could not be opened: copied on

    def save(self, world):
        """Writes every document, its links and the layout; returns the new save directory.
        Raises SaveFailed, keeping the previous save, when any file does not read back."""
        base = self.directory
        stamp = time.strftime("%Y%m%d-%H%M%S")
        self.serial += 1
        target = os.path.join(base, "save-%s-%d-%d" % (stamp, os.getpid(), self.serial))
        try:
            os.makedirs(base, exist_ok=True)
            os.mkdir(target)
            self._write(world, target)
            self._check(world, target)
            for name in os.listdir(target):
                sync(os.path.join(target, name))
            sync(target)
            pointer = os.path.join(base, CURRENT + ".new")
            with open(pointer, "w") as f:
                f.write(os.path.basename(target) + "\n" + digest(read_bytes(os.path.join(target, LAYOUT))) + "\n")
                f.flush()
                os.fsync(f.fileno())
            os.replace(pointer, os.path.join(base, CURRENT))
            sync(base)
        except (OSError, SaveFailed, files.DamagedFile) as e:
            remove_tree(target)
            raise SaveFailed(str(e)) from None
        self._prune(target)
        for doc in world.library.documents:
            doc.dirty = False
        return target

    def _write(self, world, target):
        scrolls = {doc.name for doc in world.library.documents}
        for doc in world.library.documents:
            qv.saveedl(doc.edl, os.path.join(target, doc.name + ".edl"))
            qv.savepermascroll(doc.scroll, os.path.join(target, doc.name + ".txt"))
        for kept in self.kept:
            if kept["name"] in scrolls:
                continue
            for suffix, data in kept["files"].items():
                with open(os.path.join(target, kept["name"] + suffix), "wb") as f:
                    f.write(data)
        slice_ = self._layout(world)
        kr.saveslice(slice_, os.path.join(target, LAYOUT))

    def _layout(self, world):
        """The layout as cells: the home cell, then one cell per document along d.2, each with
        its fields as key=value cells along d.1."""
        for name in ("d.1", "d.2"):
            kr.createdimkey(name)
        self.serial += 1
        slice_ = kr.createslice("", "", "layout%d" % (int(time.time()) * 100 + self.serial % 100))
        current = world.current.name if world.current else ""
        home = slice_
        kr.setvalue(home, VERSION)
        kr.brek(home, "d.1", "current=" + current)
        entries = []
        for doc in world.library.documents:
            data = to_bytes(qv.value(doc.scroll))
            entries.append((doc.name, [
                "title=" + doc.title, "source=" + (doc.source or ""), "page=%d" % doc.page,
                "caret=%d" % doc.caret, "shapes=" + ",".join("%d:%s" % kv for kv in sorted(doc.shapes.items())),
                "length=%d" % len(data), "digest=" + digest(data)]))
        for kept in self.kept:
            if kept["name"] not in {d.name for d in world.library.documents}:
                entries.append((kept["name"], kept["fields"]))
        cells = [kr.createcell(slice_, name) for name, _ in entries]
        if cells:
            kr.brek(home, "d.2", *cells)
        for cell, (_, fields) in zip(cells, entries):
            kr.brek(cell, "d.1", *fields)
        return slice_

    def _check(self, world, target):
        for doc in world.library.documents:
            expected = to_bytes(qv.value(doc.scroll))
            path = os.path.join(target, doc.name + ".txt")
            if not os.path.isfile(path) or read_bytes(path) != expected:
                raise SaveFailed("the text of %s did not read back from %s" % (doc.title, path))
            path = os.path.join(target, doc.name + ".edl")
            if not os.path.isfile(path):
                raise SaveFailed("%s was not written" % path)
            strands, _ = files.read_edl(read_bytes(path), path)
            ranges = [tuple(r) for r in qv.ranges(doc.strand)]
            mine = [s for s in strands if s.ident == 0]
            if not mine or [tuple(r) for r in mine[0].ranges] != ranges:
                raise SaveFailed("the document %s did not read back from %s" % (doc.title, path))
        path = os.path.join(target, LAYOUT)
        if not os.path.isfile(path) or not read_bytes(path).startswith(b"KEY="):
            raise SaveFailed("the layout was not written to %s" % path)

    def _prune(self, keep):
        """Removes older saves, leaving the new one and the one before it."""
        base = self.directory
        saves = sorted((n for n in os.listdir(base) if n.startswith("save-")),
                       key=lambda n: os.path.getmtime(os.path.join(base, n)))
        older = [n for n in saves if os.path.join(base, n) != keep]
        for name in older[:-1]:
            remove_tree(os.path.join(base, name))

    # Opening ----------------------------------------------------------------------------

    def load(self, library, report):
        """Opens the documents of the last save into the library; report(text) is told of
        every file that cannot be read. Returns (name of the current document, True when a save
        was found)."""
        base = self.directory
        for name in ("d.1", "d.2"):
            kr.createdimkey(name)
        try:
            pointer = read_bytes(os.path.join(base, CURRENT)).decode("utf-8", "surrogateescape").split("\n")
        except OSError:
            return None, False
        target = os.path.join(base, pointer[0])
        if not pointer[0] or not os.path.isdir(target):
            report("the saved world %s is missing; starting afresh" % target)
            return None, False
        entries, current = self._read_layout(target, pointer[1] if len(pointer) > 1 else "", report)
        lengths = {}
        readable = []
        self.kept = []
        for name, fields in entries:
            try:
                data = read_bytes(os.path.join(target, name + ".txt"))
            except OSError as e:
                self._keep(target, name, fields, report, "its text file cannot be read (%s)" % e.strerror)
                continue
            if fields.get("length") not in (None, str(len(data))) or fields.get("digest") not in (None, digest(data)):
                self._keep(target, name, fields, report, "its text file %s.txt is damaged" % name)
                continue
            if qv.permascroll(SERVER, ACCOUNT, name) is not None:
                self._keep(target, name, fields, report, "a document of that name is already open")
                continue
            scroll = qv.createpermascroll((SERVER, ACCOUNT, name))
            for piece in data.split(b"\0"):
                if piece:
                    qv.append(scroll, piece.decode("utf-8", "surrogateescape"))
            lengths[(SERVER, ACCOUNT, name)] = len(data)
            readable.append((name, fields))
        for name, fields in readable:
            path = os.path.join(target, name + ".edl")
            try:
                strands, clinks = files.read_edl(read_bytes(path), path)
                files.check_ranges(strands, clinks, lengths, path)
                if not any(s.ident == 0 for s in strands):
                    raise files.DamagedFile("%s: it holds no strand 0" % path)
            except OSError as e:
                self._keep(target, name, fields, report, "its EDL file cannot be read (%s)" % e.strerror)
                continue
            except files.DamagedFile as e:
                self._keep(target, name, fields, report, "its EDL file is damaged: %s" % e)
                continue
            doc = Document(name, fields.get("title", name), fields.get("source") or None)
            files.rebuild_edl(doc.edl, strands, [c for c in clinks if c.froms or c.tos])
            library.adopt(doc)
            doc.page = int_field(fields, "page")
            doc.caret = min(int_field(fields, "caret"), len(doc.text))
            doc.page = min(doc.page, max(doc.page_count(PER_PAGE) - 1, 0))
            for item in fields.get("shapes", "").split(","):
                page, _, shape = item.partition(":")
                if page.isdigit() and shape:
                    doc.shapes[int(page)] = shape
        return current, True

    def _keep(self, target, name, fields, report, why):
        title = fields.get("title", name)
        report("the saved document %s cannot be opened: %s; the others are opened" % (title, why))
        kept = {"name": name, "fields": [k + "=" + v for k, v in fields.items()], "files": {}}
        for suffix in (".txt", ".edl"):
            try:
                kept["files"][suffix] = read_bytes(os.path.join(target, name + suffix))
            except OSError:
                pass
        self.kept.append(kept)

    def _read_layout(self, target, expected, report):
        """[(document name, fields)] and the current document's name from the layout file; when
        the layout is damaged, every EDL file of the save, in name order."""
        path = os.path.join(target, LAYOUT)
        try:
            data = read_bytes(path)
            if expected and digest(data) != expected:
                raise files.DamagedFile("it does not match the save it belongs to")
            home = kr.loadslice(path)
            if home is None or kr.value(home) != VERSION:
                raise files.DamagedFile("it holds no world layout")
            current = ""
            for c in kr.following(home, "d.1"):
                key, _, value = kr.value(c).partition("=")
                if key == "current":
                    current = value
            entries = []
            for cell in kr.following(home, "d.2"):
                fields = {}
                for c in kr.following(cell, "d.1"):
                    key, _, value = kr.value(c).partition("=")
                    fields[key] = value
                entries.append((kr.value(cell), fields))
            if not all(valid_name(n) for n, _ in entries):
                raise files.DamagedFile("it names a document badly")
            return entries, current
        except (OSError, files.DamagedFile) as e:
            why = e.strerror if isinstance(e, OSError) else str(e)
            report("the saved layout %s cannot be read (%s); opening every saved document" % (path, why))
            names = sorted(n[:-4] for n in os.listdir(target) if n.endswith(".edl"))
            return [(n, {}) for n in names if valid_name(n)], ""


def valid_name(name):
    return bool(name) and all(c.isalnum() or c in "_-" for c in name)


def int_field(fields, key):
    try:
        return max(int(fields.get(key, "0")), 0)
    except ValueError:
        return 0
