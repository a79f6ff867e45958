"""Links and shared pieces: where clinks end in each document, and which pieces several
documents show. Everything is read from the store by `scan`; `make_link` makes a clink."""
from bisect import bisect_left

import qv

from world.docs import ACCOUNT, SERVER


class Band:
    """One clink as drawn: its type and the stretches of documents at either end."""

    def __init__(self, clink, kind):
        self.clink = clink
        self.kind = kind
        self.froms = []  # (document, start, end)
        self.tos = []


class Links:
    def __init__(self):
        self.bands = []
        self.uses = {}  # chunk key -> [(document, start, end)]
        self.spans = {}  # document name -> [(start, end, "linked" or "shared")]

    def scan(self, documents):
        entries = {}  # permascroll key -> [(start, length, document, position)]
        self.uses = {}
        per_doc = {}
        for doc in documents:
            chunks = qv.chunks(doc.strand)
            places = qv.strandchunks(doc.strand)
            mine = []
            for chunk, place in zip(chunks, places):
                key = chunk[:4]
                item = (doc, place[4], place[4] + chunk[4])
                self.uses.setdefault(key, []).append(item)
                entries.setdefault(chunk[:3], []).append((chunk[3], chunk[4], doc, place[4]))
                mine.append((key, item))
            per_doc[doc.name] = mine
        for pieces in entries.values():
            pieces.sort(key=lambda e: e[0])
        self.bands = []
        linked = {}
        for clink in qv.clinks((SERVER, ACCOUNT)):
            kind = qv.type(clink)
            band = Band(clink, kind)
            for ranges, ends in ((qv.fromranges(clink, kind), band.froms), (qv.toranges(clink, kind), band.tos)):
                for r in ranges:
                    ends.extend(stretches(entries.get(r[:3], ()), r[3], r[4]))
            for doc, start, end in band.froms + band.tos:
                linked.setdefault(doc.name, []).append((start, end))
            self.bands.append(band)
        self.spans = {}
        for doc in documents:
            marks = [(s, e, "linked") for s, e in merge(linked.get(doc.name, []))]
            shared = merge([(item[1], item[2]) for key, item in per_doc[doc.name] if len(self.uses[key]) > 1])
            marks += [(s, e, "shared") for s, e in shared]
            self.spans[doc.name] = sorted(marks)

    def other_uses(self, doc, pos):
        """The places, other than this one, that show the piece at pos of doc."""
        for key, items in self.uses.items():
            for d, s, e in items:
                if d is doc and s <= pos < e:
                    return [i for i in items if not (i[0] is doc and i[1] == s)]
        return []

    def link_ends(self, doc, pos):
        """The stretches at the far ends of the clinks that end at pos of doc."""
        far = []
        for band in self.bands:
            for near, other in ((band.froms, band.tos), (band.tos, band.froms)):
                if any(d is doc and s <= pos < e for d, s, e in near):
                    far.extend(other)
        return far


def stretches(pieces, start, length):
    """Strand stretches (document, start, end) that show permascroll bytes [start, start+length),
    given a permascroll's pieces (start, length, document, position) sorted by start."""
    out = []
    i = bisect_left(pieces, start, key=lambda e: e[0])
    while i < len(pieces) and pieces[i][0] < start + length:
        s, n, doc, pos = pieces[i]
        out.append((doc, pos, pos + n))
        i += 1
    joined = []
    for doc, s, e in sorted(out, key=lambda x: (id(x[0]), x[1])):
        if joined and joined[-1][0] is doc and joined[-1][2] == s:
            joined[-1] = (doc, joined[-1][1], e)
        else:
            joined.append((doc, s, e))
    return joined


def merge(spans):
    out = []
    for s, e in sorted(spans):
        if out and s <= out[-1][1]:
            out[-1] = (out[-1][0], max(out[-1][1], e))
        else:
            out.append((s, e))
    return out


def make_link(first, second, kind):
    """A clink of the given type from one stretch (document, start, end) to another, kept in the
    first document's EDL; its handle, or None for an empty stretch."""
    (a, a0, a1), (b, b0, b1) = first, second
    if a1 <= a0 or b1 <= b0:
        return None
    qv.mark(a.edl)
    clink = qv.createclink(a.edl, kind) if kind else qv.createclink(a.edl)
    qv.addfrom(clink, a.strand + (a0, a1 - a0))
    qv.addto(clink, b.strand + (b0, b1 - b0))
    qv.mark(a.edl)
    return clink
