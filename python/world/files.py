"""Reading back the EDL and permascroll files that qv.saveedl and qv.savepermascroll write.

An EDL file is blocks of lines, each block ended by an empty line:
    STRAND <id> / (<server>,<account>,<permascroll>,<start>,<length>) ...
    CLINK <id> / type <text> / from (...) ... / to (...) ...
`read_edl` checks every line and raises DamagedFile, naming the line, for anything else.
`rebuild_edl` then makes the EDL through qv from what was read.
"""
import qv


class DamagedFile(Exception):
    pass


class Strand:
    def __init__(self, ident):
        self.ident = ident
        self.ranges = []


class Clink:
    def __init__(self, ident):
        self.ident = ident
        self.kind = None
        self.froms = []
        self.tos = []


def parse_range(text, where):
    if not (text.startswith("(") and text.endswith(")")):
        raise DamagedFile("%s: a range must be (server,account,permascroll,start,length)" % where)
    parts = text[1:-1].split(",")
    if len(parts) != 5:
        raise DamagedFile("%s: a range must have five fields" % where)
    try:
        start, length = int(parts[3]), int(parts[4])
    except ValueError:
        raise DamagedFile("%s: start and length must be numbers" % where) from None
    if start < 0 or length <= 0:
        raise DamagedFile("%s: start and length out of range" % where)
    return parts[0], parts[1], parts[2], start, length


def parse_ident(text, where):
    try:
        return int(text)
    except ValueError:
        raise DamagedFile("%s: an id must be a number" % where) from None


def read_edl(data, name="EDL file"):
    """(strands, clinks) of an EDL file's bytes, each in file order."""
    try:
        text = data.decode("utf-8", "surrogateescape")
    except AttributeError:
        text = data
    if text and not text.endswith("\n"):
        raise DamagedFile("%s: ends in the middle of a line" % name)
    lines = text.split("\n")[:-1] if text else []
    strands, clinks = [], []
    block = None
    for number, line in enumerate(lines, 1):
        where = "%s, line %d" % (name, number)
        if block is None:
            if line.startswith("STRAND "):
                block = Strand(parse_ident(line[7:], where))
                strands.append(block)
            elif line.startswith("CLINK "):
                block = Clink(parse_ident(line[6:], where))
                clinks.append(block)
            else:
                raise DamagedFile("%s: expected STRAND or CLINK, found %r" % (where, line[:40]))
        elif line == "":
            if isinstance(block, Clink) and block.kind is None:
                raise DamagedFile("%s: clink %d has no type line" % (where, block.ident))
            block = None
        elif isinstance(block, Strand):
            block.ranges.append(parse_range(line, where))
        elif block.kind is None:
            if not line.startswith("type "):
                raise DamagedFile("%s: expected the clink's type line" % where)
            block.kind = line[5:]
        elif line.startswith("from "):
            if block.tos:
                raise DamagedFile("%s: from ranges after to ranges" % where)
            block.froms.append(parse_range(line[5:], where))
        elif line.startswith("to "):
            block.tos.append(parse_range(line[3:], where))
        else:
            raise DamagedFile("%s: unexpected line %r" % (where, line[:40]))
    if block is not None:
        raise DamagedFile("%s: the last block is not ended by an empty line" % name)
    return strands, clinks


def check_ranges(strands, clinks, lengths, name="EDL file"):
    """Every range must lie inside a permascroll that was read; lengths maps (server, account,
    permascroll) to its length."""
    for owner, ranges in [("strand %d" % s.ident, s.ranges) for s in strands] + \
            [("clink %d" % c.ident, c.froms + c.tos) for c in clinks]:
        for r in ranges:
            length = lengths.get(r[:3])
            if length is None:
                raise DamagedFile("%s: %s shows permascroll %s, which was not read" % (name, owner, r[2]))
            if r[3] + r[4] > length:
                raise DamagedFile("%s: %s reaches past the end of permascroll %s" % (name, owner, r[2]))


def rebuild_edl(edl, strands, clinks):
    """Makes an EDL's strands and clinks through qv; the log then holds their making, closed by
    a mark, so undo cannot take a loaded document apart."""
    qv.createedl(edl)
    for s in strands:
        handle = qv.createstrand(edl, s.ident)
        position = 0
        for r in s.ranges:
            qv.insert(handle, position, r)
            position += r[4]
    for c in clinks:
        handle = qv.createclink(edl, c.ident, c.kind) if c.kind else qv.createclink(edl, c.ident)
        for r in c.froms:
            qv.addfrom(handle, r)
        for r in c.tos:
            qv.addto(handle, r)
    qv.mark(edl)
