"""The world's cells: pages, their flowing text, link bands, titles, the prompt panel and the
camera, kept in one slice and changed in place, so a change to the text touches only the cells
whose values change and the sworph can match what stays.

Cells are pooled: a frame is the cells of one page with text (its slab, spacers and tetroids)
and is handed to whichever page comes into view; bare pages, markers and bands have pools too.
"""
import kr
import sv

from world import layout as L
from world.docs import to_str

DIMENSIONS = ["d.1", "d.2", "d.size", "d.color", "d.translate", "d.text", "d.font", "d.fontsize", "d.fontcolor",
              "d.mastershape", "d.represents", "d.representstype", "d.flowposition", "d.relativeposition",
              "d.points", "d.parentcenter"]

PAPER = (0.97, 0.96, 0.92, 1)
INK = (0.10, 0.10, 0.13, 1)
STRIPS = {
    "plain": (1, 1, 1, 0),
    "shared": (1.0, 0.85, 0.35, 0.55),
    "linked": (0.45, 0.70, 1.0, 0.55),
    "mark": (0.45, 0.95, 0.45, 0.6),
    "found": (1.0, 0.55, 0.15, 0.6),
    "selected": (0.55, 0.6, 1.0, 0.6),
}
BAND = (1.0, 0.45, 0.05, 0.45)
FONTS = ["DejaVu Sans Mono", "Liberation Mono"]


def clone_dimension():
    """The store's built-in clone dimension cell, which no name finds."""
    cell = kr.cell("", "", "", 1)
    assert cell is not None and kr.value(cell) == "d.clone", "no clone dimension cell"
    return cell


def num(x):
    return "%.4f" % x


class Cells:
    """Making cells and keeping values and ranks as wanted, writing only what differs."""

    def __init__(self):
        for name in DIMENSIONS:
            kr.createdimkey(name)
        self.d2 = kr.createdimkey("d.2")
        self.slice = kr.createslice("", "", "world")
        self.values = {}
        self.heads = {}

    def cell(self, value=""):
        c = kr.createcell(self.slice, value)
        self.values[c] = value
        return c

    def chain(self, cell, dim, values):
        """Makes a row of value cells along dim after cell; their handles."""
        kr.brek(cell, dim, *values)
        made = kr.following(cell, dim, len(values))
        for c, v in zip(made, values):
            self.values[c] = v
        return made

    def numbers(self, cell, dim, xs):
        return self.chain(cell, dim, [num(x) for x in xs])

    def set(self, cell, value):
        if self.values.get(cell) != value:
            kr.setvalue(cell, value)
            self.values[cell] = value

    def set_numbers(self, cells, xs):
        for c, x in zip(cells, xs):
            self.set(c, num(x))

    def clone(self, head, dim, owner):
        c = kr.createclone(head)
        self.heads[c] = head
        kr.brek(owner, dim, c)
        return c

    def rank(self, head, cells):
        """Makes head's rank along d.2 the given cells, changing only from the first difference."""
        now = kr.following(head, self.d2)
        if now == cells:
            return
        k = 0
        while k < len(now) and k < len(cells) and now[k] == cells[k]:
            k += 1
        for c in cells[k:]:
            kr.remove(c, self.d2)
        kr.brek(cells[k - 1] if k else head, self.d2, *cells[k:])


class Master:
    """A cell whose properties other cells take through a clone along d.mastershape."""

    def __init__(self, cells, value, **props):
        self.cell = cells.cell(value)
        for dim, xs in props.items():
            name = "d." + dim
            if isinstance(xs, str):
                cells.chain(self.cell, name, [xs])
            else:
                cells.numbers(self.cell, name, xs)


class Frame:
    """The cells of one page that shows text."""

    def __init__(self, scene):
        cells = scene.cells
        self.scene = scene
        self.page = cells.cell("slab")
        cells.clone(scene.page_master.cell, "d.mastershape", self.page)
        self.translate = cells.numbers(self.page, "d.translate", (0, 0, 0))
        self.represents = cells.clone(scene.nothing, "d.represents", self.page)
        self.kind = cells.cell("content")  # the represents type of its text, new for every page shown
        self.spacers = []
        for i in range(L.PER_PAGE):
            s = cells.cell("spacer")
            cells.clone((scene.top_spacer if i == 0 else scene.line_spacer).cell, "d.mastershape", s)
            self.spacers.append(s)
        kr.brek(self.page, "d.flowposition", self.spacers[0])
        self.anchor = cells.cell("")
        cells.clone(scene.quiet.cell, "d.mastershape", self.anchor)
        kr.brek(self.page, "d.relativeposition", self.anchor)
        self.tetroids = []  # (tetroid, style clone, text cell)
        self.markers = []
        self.bound = None
        self.runs = []
        self.slot_of = {}

    def tetroid(self, i):
        while len(self.tetroids) <= i:
            cells = self.scene.cells
            t = cells.cell("tetroid")
            style = cells.clone(self.scene.styles["plain"].cell, "d.mastershape", t)
            text = cells.chain(t, "d.text", [""])[0]
            cells.clone(self.kind, "d.representstype", t)
            kr.brek(t, "d.represents", cells.cell(""))
            self.tetroids.append((t, style, text))
        return self.tetroids[i]

    def marker(self, i):
        while len(self.markers) <= i:
            m = self.scene.cells.cell("")
            self.scene.cells.clone(self.scene.quiet.cell, "d.mastershape", m)
            centre = self.scene.cells.numbers(m, "d.parentcenter", (0, 0, 1))
            self.markers.append((m, centre))
        return self.markers[i]


class Bare:
    """A page shown without its text."""

    def __init__(self, scene):
        cells = scene.cells
        self.page = cells.cell("slab")
        cells.clone(scene.page_master.cell, "d.mastershape", self.page)
        self.translate = cells.numbers(self.page, "d.translate", (0, 0, 0))
        self.represents = cells.clone(scene.nothing, "d.represents", self.page)


class BandCells:
    def __init__(self, scene):
        cells = scene.cells
        self.cell = cells.cell("trianglestrip")
        cells.clone(scene.band_master.cell, "d.mastershape", self.cell)
        kr.brek(self.cell, "d.represents", cells.cell(""))
        self.points = []
        prev = self.cell
        for _ in range(4):
            p = kr.createclone(scene.nothing)
            cells.heads[p] = scene.nothing
            kr.brek(prev, "d.points", p)
            self.points.append(p)
            prev = p


class Title:
    def __init__(self, scene):
        cells = scene.cells
        self.cell = cells.cell("tetroid")
        cells.clone(scene.title_master.cell, "d.mastershape", self.cell)
        self.text = cells.chain(self.cell, "d.text", [""])[0]
        self.translate = cells.numbers(self.cell, "d.translate", (0, 0, 0))
        kr.brek(self.cell, "d.represents", cells.cell(""))


class Scene:
    def __init__(self):
        self.cells = cells = Cells()
        fonts = {f.lower() for f in sv.fonts()}
        font = next((f for f in FONTS if f.lower() in fonts), "")
        self.nothing = cells.cell("")
        # Every unit names the font, so no unit asks for the default one, whose atlas would be
        # made at start-up for nothing.
        self.quiet = Master(cells, "", font=font)
        self.page_master = Master(cells, "", size=(L.PAGE_W, L.PAGE_H, L.PAGE_D), color=PAPER, font=font)
        self.top_spacer = Master(cells, "spacer", size=(L.MARGIN_X, L.MARGIN_TOP, 0), font=font)
        self.line_spacer = Master(cells, "spacer", size=(L.MARGIN_X, 0, 0), font=font)
        self.styles = {name: Master(cells, "tetroid", font=font, fontsize=(L.GLYPH, L.LINE), fontcolor=INK,
                                    color=colour) for name, colour in STRIPS.items()}
        self.band_master = Master(cells, "", color=BAND, font=font)
        self.title_master = Master(cells, "tetroid", font=font, fontsize=(2.0, 2.4), fontcolor=(0.85, 0.85, 0.9, 1), size=(0, 0, 0),
                                   color=(1, 1, 1, 0))
        self.camera = cells.cell("camera")
        cells.clone(self.quiet.cell, "d.mastershape", self.camera)
        self.camera_at = cells.numbers(self.camera, "d.translate", L.camera_spot(0, 0))
        kr.brek(self.camera, "d.represents", cells.cell(""))
        self.panel = cells.cell("slab")
        cells.chain(self.panel, "d.font", [font])
        self.panel_at = cells.numbers(self.panel, "d.translate", (0, 0, 0))
        cells.numbers(self.panel, "d.size", (26, 1.3, 0.1))
        cells.numbers(self.panel, "d.color", (0.15, 0.2, 0.3, 0.85))
        kr.brek(self.panel, "d.represents", cells.cell(""))
        self.panel_text = cells.cell("tetroid")
        kr.brek(self.panel, "d.flowposition", self.panel_text)
        self.panel_value = cells.chain(self.panel_text, "d.text", [""])[0]
        cells.chain(self.panel_text, "d.font", [font])
        cells.numbers(self.panel_text, "d.fontsize", (0.6, 0.9))
        cells.numbers(self.panel_text, "d.fontcolor", (1, 1, 1, 1))
        cells.numbers(self.panel_text, "d.color", (1, 1, 1, 0))
        self.frames = []
        self.bares = []
        self.bands = []
        self.titles = []
        self.page_keys = {}  # (document name, page) -> cell the page represents
        self.serial = 0
        self.shown = False
        self.where = {}  # tetroid cell -> (frame, run)
        self.heads = cells.heads  # clone cell -> its head
        self.clone_dimension = clone_dimension()

    def head(self, clone, head):
        """Makes a clone show another head, unless it already does. The clone leaves its family
        first: re-attaching it in place would cut the clones after it off their head."""
        if self.heads.get(clone) != head:
            kr.remove(clone, self.clone_dimension)
            kr.setclonehead(clone, head)
            self.heads[clone] = head

    def key(self, doc, page):
        k = (doc.name, page)
        if k not in self.page_keys:
            self.page_keys[k] = self.cells.cell("")
        return self.page_keys[k]

    # Building ---------------------------------------------------------------------------

    def show(self, world):
        """Brings the cells in line with the world and asks for the new scene."""
        cells = self.cells
        docs = world.library.documents
        focus = world.current
        wanted_text, wanted_bare = [], []
        here = docs.index(focus) if focus in docs else 0
        for i, doc in enumerate(docs):
            count = max(doc.page_count(L.PER_PAGE), 1)
            # Text on the pages around the current one and on the neighbours' current pages,
            # which show at the window's edges; bare slabs further on.
            reach = L.TEXT_PAGES if doc is focus else 0 if abs(i - here) == 1 else -1
            for p in range(max(0, doc.page - L.BLANK_PAGES), min(count, doc.page + L.BLANK_PAGES + 1)):
                (wanted_text if abs(p - doc.page) <= reach else wanted_bare).append((i, doc, p))
        # Frames keep the pages they show; the others take the pages that came into view.
        wanted = {(d.name, p) for _, d, p in wanted_text}
        by_key = {}
        free = []
        for f in self.frames:
            if f.bound and (f.bound[1].name, f.bound[2]) in wanted:
                by_key[(f.bound[1].name, f.bound[2])] = f
            else:
                f.bound = None
                free.append(f)
        shown_frames = []
        for i, doc, p in wanted_text:
            frame = by_key.get((doc.name, p)) or (free.pop(0) if free else self._new_frame())
            self._fill(frame, world, i, doc, p)
            shown_frames.append(frame)
        while len(self.bares) < len(wanted_bare):
            self.bares.append(Bare(self))
        for bare, (i, doc, p) in zip(self.bares, wanted_bare):
            self._place_page(bare, doc, i, p)
        top = [self.panel] if world.panel_text() else []
        top += self._titles(world)
        top += [f.page for f in shown_frames] + [b.page for b in self.bares[:len(wanted_bare)]]
        top += self._bands(world, shown_frames)
        self._panel(world)
        self._camera(world)
        cells.rank(self.camera, top)
        self._focus(world, shown_frames)
        if not self.shown:
            sv.updatescene(self.camera)
            self.shown = True
        else:
            sv.updatescene()

    def _new_frame(self):
        f = Frame(self)
        self.frames.append(f)
        return f

    def _place_page(self, holder, doc, index, page):
        self.cells.set(holder.page, doc.shapes.get(page, "slab"))
        self.cells.set_numbers(holder.translate, L.page_origin(index, page))
        self.head(holder.represents, self.key(doc, page))

    def _fill(self, frame, world, index, doc, page):
        cells = self.cells
        if frame.bound is None or frame.bound[1] is not doc or frame.bound[2] != page:
            self.serial += 1
            cells.set(frame.kind, "content %s %d %d" % (doc.name, page, self.serial))
        frame.bound = (index, doc, page)
        self._place_page(frame, doc, index, page)
        runs = L.page_runs(doc, page, world.spans(doc))
        frame.runs = runs
        flow = []
        k = 0
        for n, line in enumerate(runs):
            flow.append(frame.spacers[n])
            for run in line:
                t, style, text = frame.tetroid(k)
                k += 1
                self.head(style, self.styles[run.style].cell)
                cells.set(text, to_str(run.display))
                self.where[t] = (frame, run)
                flow.append(t)
        if flow:
            cells.rank(frame.spacers[0], flow[1:])
        else:
            cells.rank(frame.spacers[0], [])

    def _titles(self, world):
        out = []
        for i, doc in enumerate(world.library.documents):
            if len(self.titles) <= i:
                self.titles.append(Title(self))
            title = self.titles[i]
            self.cells.set(title.text, doc.title)
            x, y, _ = L.page_origin(i, 0)
            self.cells.set_numbers(title.translate, (x, y - 4.6, 0))  # just out of the page's view
            out.append(title.cell)
        return out

    def _bands(self, world, frames):
        """Bands between link ends that stand on pages with text."""
        shown = {(f.bound[1].name, f.bound[2]): f for f in frames}
        used = {}
        out = []
        for band in world.links.bands:
            ends = []
            for stretches in (band.froms, band.tos):
                spot = None
                for doc, start, end in stretches:
                    page = doc.page_of(start, L.PER_PAGE)
                    frame = shown.get((doc.name, page))
                    if frame:
                        spot = (frame, doc, start)
                        break
                ends.append(spot)
            if None in ends:
                continue
            if len(self.bands) <= len(out):
                self.bands.append(BandCells(self))
            cells = self.bands[len(out)]
            corners = []
            for frame, doc, start in ends:
                line = doc.lines.line_of(start)
                column = start - doc.lines.start(line)
                for dy in (0, 1):
                    k = used.get(frame, 0)
                    used[frame] = k + 1
                    marker, centre = frame.marker(k)
                    fx, fy = L.spot_in_page(line % L.PER_PAGE + dy, column)
                    self.cells.set_numbers(centre, (fx, fy, 1 + 0.25 / L.PAGE_D))
                    corners.append(marker)
            for point, marker in zip(cells.points, corners):
                self.head(point, marker)
            out.append(cells.cell)
        for frame in frames:
            self.cells.rank(frame.anchor, [frame.marker(i)[0] for i in range(used.get(frame, 0))])
        return out

    def _panel(self, world):
        text = world.panel_text()
        self.cells.set(self.panel_value, text)
        x, y, z = world.camera_target()
        self.cells.set_numbers(self.panel_at, (x - 13, y + 8.3, z - 26))

    def _camera(self, world):
        self.cells.set_numbers(self.camera_at, world.camera_target())

    def _focus(self, world, frames):
        doc = world.current
        if doc is None:
            return
        page = doc.page_of(doc.caret, L.PER_PAGE)
        for f in frames:
            if f.bound and f.bound[1] is doc and f.bound[2] == page:
                found = L.caret_run(f.runs, doc.caret, len(doc.text))
                if found:
                    run, index = found
                    for t, _, _ in f.tetroids:
                        if self.where.get(t, (None, None))[1] is run:
                            sv.setfocus(kr.next(t, "d.represents"), index)
                            return
        sv.setfocus(self.nothing, 0)

    # Reading clicks -----------------------------------------------------------------------

    def position_at(self, cell, index):
        """(document, position) of a character of a tetroid that this scene shows, or None."""
        if cell is None or cell not in self.where:
            return None
        frame, run = self.where[cell]
        if not frame.bound:
            return None
        doc = frame.bound[1]
        length = run.end - run.start
        if index < 0 or index >= length:
            # Beside the text: the end of the run, or before the blank a wrapped line ends with.
            return doc, run.end - 1 if run.pad == b"\n" and length else run.end
        return doc, run.start + index
