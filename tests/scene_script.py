"""The start of a script that builds a scene in the program: the dimensions scenes read, a slice
for the cells, and helpers that make vunits and boxes, link them along d.2 and show them."""

SCENE_PRELUDE = r'''
import kr, sv
for d in ('d.2', 'd.size', 'd.color', 'd.translate', 'd.rotate', 'd.center', 'd.singlesided', 'd.texture',
          'd.points', 'd.represents', 'd.text', 'd.fontsize', 'd.font', 'd.mastershape'):
    kr.createdimkey(d)
s = kr.createslice('', '', 'scene')

def unit(value, x=0, y=0, z=0, w=None, h=None, d=None, colour=None, rotate=None, texture=None, single=None,
         stands_for=None):
    c = kr.createcell(s, value)
    if w is not None:
        kr.brek(c, 'd.size', str(w), str(h), str(d))
    kr.brek(c, 'd.translate', str(x), str(y), str(z))
    if colour:
        kr.brek(c, 'd.color', *map(str, colour))
    if rotate:
        kr.brek(c, 'd.rotate', *map(str, rotate))
    if texture:
        kr.brek(c, 'd.texture', texture)
    if single is not None:
        kr.brek(c, 'd.singlesided', str(single))
    if stands_for is not None:
        kr.brek(c, 'd.represents', kr.createclone(stands_for))
    return c

def box(x, y, z, w, h, d, colour, shape='slab', **more):
    """A box whose world x runs from x to x + w and world y from y down to y - h."""
    return unit(shape, x, -y, z, w, h, d, colour, **more)

def linked(cells):
    """The first cell, with the others after it along d.2: the root of a scene."""
    if len(cells) > 1:
        kr.brek(cells[0], 'd.2', *cells[1:])
    return cells[0]

def scene(cells):
    sv.updatescene(linked(cells))
'''
