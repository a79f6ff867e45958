"""Display lines of a document's text: where each line starts, wrapped at a fixed column count.

Text is bytes. A line holds at most COLUMNS bytes before its line break; a longer hard line
breaks after its last blank that fits, else at the column limit. The line list always ends
with a line that holds the end of the text, so the caret has a line there too.
"""
from bisect import bisect_right

COLUMNS = 64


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
        self.length = len(text)
        self.starts = wrap(text, 0, None, self.columns)
        self._close(text)

    def _close(self, text):
        # The end of the text needs a line of its own after a final newline (or in an empty text).
        if not self.starts or text.endswith(b"\n"):
            if not self.starts or self.starts[-1] != len(text):
                self.starts.append(len(text))

    def changed(self, text, start, old_end, new_end):
        """text[start:new_end] replaced what was [start, old_end); text is the new text."""
        delta = new_end - old_end
        starts = self.starts
        if starts and starts[-1] == self.length:
            starts.pop()  # the closing line is made again below
        # Rewrap from the start of the hard line holding start.
        i = max(bisect_right(starts, start) - 1, 0)
        while i > 0 and text[starts[i] - 1:starts[i]] != b"\n":
            i -= 1
        first = starts[i] if starts else 0
        head = starts[:i]
        middle = wrap(text, first, new_end, self.columns)
        if middle:
            last = middle[-1]
            nl = text.find(b"\n", last)
            middle_end = len(text) if nl < 0 else nl + 1
        else:
            middle_end = first
        # Old lines from the first one at or after the rewrapped stretch, shifted by delta.
        j = bisect_right(starts, middle_end - delta - 1)
        tail = [s + delta for s in starts[j:]] if delta else starts[j:]
        while tail and tail[0] < middle_end:
            tail.pop(0)
        self.starts = head + middle + tail
        self.length = len(text)
        self._close(text)

    def line_of(self, pos):
        """Index of the display line that holds pos."""
        return max(bisect_right(self.starts, pos) - 1, 0)

    def span(self, i, text_length):
        """(start, end) of display line i."""
        end = self.starts[i + 1] if i + 1 < len(self.starts) else text_length
        return self.starts[i], end

    def __len__(self):
        return len(self.starts)
