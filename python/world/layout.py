"""Where things stand in space, and how a page's lines split into runs of one style.

Units are scene units; placements have y pointing down. Text is set in a monospaced font whose
glyphs advance CHAR_WIDTH at glyph scale 1, so a line of COLUMNS bytes is known to fit a page
and the renderer never breaks a line the world did not break itself.
"""
import math

from world.lines import COLUMNS

PER_PAGE = 30  # display lines on a page
GLYPH = 1.0
LINE = 1.25
CHAR_WIDTH = 34 / 65  # advance / line height of DejaVu Sans Mono at the atlas size
MARGIN_X = 2.0
MARGIN_TOP = 1.6
PAGE_W = MARGIN_X + (COLUMNS + 1) * CHAR_WIDTH + 3.0
PAGE_H = MARGIN_TOP + PER_PAGE * LINE + 1.4
PAGE_D = 0.8
PITCH_X = PAGE_W + 4.0
PITCH_Y = PAGE_H + 4.0
VIEW = (PAGE_H / 2 + 1.5) / math.tan(math.radians(22.5))  # camera distance that shows a page
TEXT_PAGES = 1  # pages with text on either side of the current page
BLANK_PAGES = 6  # further pages shown as bare slabs

SHAPES = ["slab", "spheroid", "tube", "bigbend", "ring"]

# Tetroid styles by priority: a later one wins where stretches overlap.
STYLES = ["plain", "shared", "linked", "mark", "found", "selected"]

CONTROL = bytes(b if b >= 0x20 or b == 0x0A else 0x20 for b in range(256))


def page_origin(index, page):
    """Top-left corner of a document's page, as a placement."""
    return index * PITCH_X, page * PITCH_Y, 0.0


def camera_spot(index, page, zoom=0.0):
    x, y, _ = page_origin(index, page)
    return x + PAGE_W / 2, y + PAGE_H / 2, PAGE_D + VIEW + zoom


def spot_in_page(line_in_page, column):
    """Fractions of the page's extent at the top-left of a character cell."""
    return ((MARGIN_X + column * CHAR_WIDTH) / PAGE_W, (MARGIN_TOP + line_in_page * LINE) / PAGE_H)


class Run:
    __slots__ = ("start", "end", "style", "display", "line", "pad")

    def __init__(self, start, end, style, display, line):
        self.start, self.end, self.style, self.display, self.line = start, end, style, display, line
        self.pad = b""  # what the display adds after the run's own bytes


def page_runs(doc, page, spans):
    """The lines of a page as lists of runs. spans: (start, end, style) stretches of the text."""
    text = doc.text
    lines = doc.lines
    first = page * PER_PAGE
    last = min(first + PER_PAGE, len(lines))
    if first >= last:
        return []
    lo = lines.start(first)
    hi = lines.span(last - 1, len(text))[1]
    near = [s for s in spans if s[0] < hi and s[1] > lo]
    out = []
    for i in range(first, last):
        ls, le = lines.span(i, len(text))
        cuts = {ls, le}
        for s, e, _ in near:
            if ls < s < le:
                cuts.add(s)
            if ls < e < le:
                cuts.add(e)
        points = sorted(cuts)
        runs = []
        for a, b in (zip(points, points[1:]) if len(points) > 1 else [(ls, le)]):
            style = 0
            for s, e, kind in near:
                if s <= a and b <= e:
                    style = max(style, STYLES.index(kind))
            runs.append(Run(a, b, STYLES[style], text[a:b].translate(CONTROL), i - first))
        last_run = runs[-1]
        if not last_run.display.endswith(b"\n"):
            # A wrapped line ends here though the text goes on; the end of the text gets a blank
            # so that the caret has a character to stand at.
            last_run.pad = b"\n" if le < len(text) else b" "
            last_run.display += last_run.pad
        out.append(runs)
    return out


def caret_run(page_lines, pos, text_length):
    """(run, index in its display text) that shows the caret at pos, or None."""
    for runs in page_lines:
        for run in runs:
            if run.start <= pos < run.end:
                return run, pos - run.start
    if page_lines and pos == text_length:
        run = page_lines[-1][-1]
        if run.end == text_length:
            return run, pos - run.start
    return None
