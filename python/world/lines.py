"""Display lines of a document's text: where each line starts, wrapped at a fixed column count.

Text is bytes. A line holds at most COLUMNS bytes before its line break; a longer hard line
breaks after its last blank that fits, else at the column limit. The line list always ends
with a line that holds the end of the text, so the caret has a line there too.

The starts are kept in blocks, each with an offset added to its entries, so an edit shifts the
lines after it by changing one number per block instead of every start.
"""
from bisect import bisect_right

COLUMNS = 64
BLOCK = 512


def wrap_hard_line(text, start, end, columns=COLUMNS):
    """Starts of the display lines of text[start:end], which holds no newline before end - 1."""
    starts = [start]
    pos = start
    while end - pos > columns + (1 if text[end - 1:end] == b"\n" else 0):
        cut = text.rfind(b" ", pos, pos + columns)
        pos = cut + 1 if cut >= pos else pos + columns
        starts.append(pos)
    return starts


def wrap(text, start=0, stop=None, columns=COLUMNS):
    """Starts of the display lines from start (a hard line start) to the hard line end at or
    after stop (the whole rest when stop is None)."""
    starts = []
    n = len(text)
    pos = start
    while pos < n:
        nl = text.find(b"\n", pos)
        end = n if nl < 0 else nl + 1
        starts.extend(wrap_hard_line(text, pos, end, columns))
        pos = end
        if stop is not None and pos > stop:
            break
    return starts


class Lines:
    """The display lines of one text, kept up to date through edits."""

    def __init__(self, text=b"", columns=COLUMNS):
        self.columns = columns
        self.reset(text)

    def reset(self, text):
        starts = wrap(text, 0, None, self.columns)
        self.blocks = [starts[i:i + BLOCK] for i in range(0, len(starts), BLOCK)]
        self.offsets = [0] * len(self.blocks)
        self._index(text)

    def _index(self, text):
        self.length = len(text)
        # The end of the text has a line of its own after a final newline, or in an empty text.
        self.closing = not text or text.endswith(b"\n")
        self.firsts = [b[0] + o for b, o in zip(self.blocks, self.offsets)]
        self.counts = []
        n = 0
        for b in self.blocks:
            self.counts.append(n)
            n += len(b)
        self.stored = n
        self.total = n + self.closing

    def start(self, i):
        if i >= self.stored:
            return self.length
        k = bisect_right(self.counts, i) - 1
        return self.blocks[k][i - self.counts[k]] + self.offsets[k]

    def _stored_line_of(self, pos):
        """Index of the last stored line starting at or before pos (0 when none)."""
        if not self.blocks:
            return 0
        k = max(bisect_right(self.firsts, pos) - 1, 0)
        j = max(bisect_right(self.blocks[k], pos - self.offsets[k]) - 1, 0)
        return self.counts[k] + j

    def line_of(self, pos):
        """Index of the display line that holds pos."""
        if self.closing and pos >= self.length:
            return self.total - 1
        return self._stored_line_of(pos)

    def span(self, i, text_length):
        """(start, end) of display line i."""
        end = self.start(i + 1) if i + 1 < self.total else text_length
        return self.start(i), end

    def __len__(self):
        return self.total

    @property
    def starts(self):
        out = [s + o for b, o in zip(self.blocks, self.offsets) for s in b]
        return out + [self.length] if self.closing else out

    def changed(self, text, start, old_end, new_end):
        """text[start:new_end] replaced what was [start, old_end); text is the new text."""
        delta = new_end - old_end
        # Wrap again from the start of the hard line holding start.
        i = self._stored_line_of(start)
        while i > 0 and text[self.start(i) - 1:self.start(i)] != b"\n":
            i -= 1
        first = self.start(i) if self.stored else 0
        first = min(first, start)
        middle = wrap(text, first, new_end, self.columns)
        if middle:
            nl = text.find(b"\n", middle[-1])
            middle_end = len(text) if nl < 0 else nl + 1
        else:
            middle_end = len(text)
        # Old lines starting at or past where the rewrapped stretch ended stay, moved by delta.
        old_stop = middle_end - delta
        j = self._stored_line_of(old_stop)
        while j < self.stored and self.start(j) < old_stop:
            j += 1
        self._splice(i, j, middle, delta)
        self._index(text)

    def _splice(self, i, j, middle, delta):
        """Stored lines [i, j) become middle; the stored lines from j on move by delta."""
        if not self.blocks:
            self.blocks = [middle[x:x + BLOCK] for x in range(0, len(middle), BLOCK)]
            self.offsets = [0] * len(self.blocks)
            return
        ki = bisect_right(self.counts, i) - 1
        kj = bisect_right(self.counts, j) - 1 if j < self.stored else len(self.blocks) - 1
        head = [s + self.offsets[ki] for s in self.blocks[ki][:i - self.counts[ki]]]
        tail = [s + self.offsets[kj] + delta for s in self.blocks[kj][j - self.counts[kj]:]] if j < self.stored else []
        pieces = head + middle + tail
        made = [pieces[x:x + BLOCK] for x in range(0, len(pieces), BLOCK)]
        self.blocks = self.blocks[:ki] + made + self.blocks[kj + 1:]
        self.offsets = self.offsets[:ki] + [0] * len(made) + [o + delta for o in self.offsets[kj + 1:]]
