"""The default world's cells, read back through kr in the real program: pages with flow lists
of tetroids split where links and shared pieces begin and end, and bands whose d.points reach
markers on the pages at both ends."""
from world_scripts import run_in_program

SCENE = """
w = world.open_world()
sc = w.scene
def flow(frame):
    texts = []
    for cell in kr.following(kr.next(frame.page, "d.flowposition"), "d.2"):
        if kr.value(cell) == "tetroid":
            style = [n for n, m in sc.styles.items() if m.cell == kr.clonehead(kr.next(cell, "d.mastershape"))]
            texts.append([kr.value(kr.next(cell, "d.text")), style[0] if style else None])
    return texts
"""


def test_linked_and_shared_pieces_are_tetroids_of_their_own(make_app):
    reports, _ = run_in_program(make_app, SCENE + """
frame = [f for f in sc.frames if f.bound and f.bound[1].name == "welcome" and f.bound[2] == 0][0]
report(flow(frame))
report(kr.value(frame.page))
report([kr.value(c) for c in kr.following(frame.page, "d.translate")])
""")
    texts, shape, place = reports
    assert ["every change is kept", "linked"] in texts
    assert ["F1 shows every key", "linked"] in texts
    shared = [t for t, s in texts if s == "shared"]
    assert shared[0].startswith("A piece of text can stand in several documents")
    assert "".join(t for t, _ in texts).startswith("Welcome to Quenvale Space\n====")
    assert all(s == "plain" for t, s in texts if t.startswith("Move with Page Down"))
    assert shape == "slab" and [float(v) for v in place] == [0, 0, 0]


def test_bands_join_markers_on_the_pages_at_both_ends(make_app):
    reports, _ = run_in_program(make_app, SCENE + """
top = kr.following(sc.camera, "d.2")
bands = [c for c in top if kr.value(c) == "trianglestrip"]
report(len(bands))
out = []
for band in bands:
    points = kr.following(band, "d.points")
    heads = [kr.clonehead(p) for p in points]
    pages = []
    for h in heads:
        owner = [f for f in sc.frames if f.bound and h in kr.following(f.anchor, "d.2")]
        pages.append(owner[0].bound[1].name if owner else None)
    out.append(pages)
report(out)
""")
    count, pages = reports
    assert count == 1   # only the link whose both ends stand on pages with text in view
    assert pages == [["welcome", "welcome", "ideas", "ideas"]]
