"""The welcome world: four short documents about the program, a piece that two of them share,
and typed links between passages."""
from world.docs import to_bytes
from world.links import make_link

WELCOME = """Welcome to Quenvale Space
=========================

This is a world of linked text. Each document is a column of
pages standing in space; documents stand side by side. You can
read, type, link and save, and every change is kept.

Move with Page Down and Page Up from page to page, and with
Ctrl+Left and Ctrl+Right from document to document. The mouse
wheel brings you closer or further; Home brings you back.

Click a character to put the caret there and type. Ctrl+Z and
Ctrl+Y undo and redo, Ctrl+S saves, Ctrl+Q saves and quits.

To open a file, start the program with its name, or press
Ctrl+O and type the name. F1 shows every key.

"""

SHARED = """A piece of text can stand in several documents at once: it is
not copied, each document shows the same piece. This paragraph
is one: it belongs to Ideas and is shown here as well.
"""

IDEAS = """Ideas
=====

Text is never overwritten. What you type is appended to a
permascroll, and a document is a list of pieces of permascrolls.
Editing changes the list, not the text, which is why undo can
always bring the old text back.

""" + SHARED + """
Links join pieces, not places: a link made between two passages
stays with them while the text around them changes. Linked
pieces are tinted blue and an orange band joins their ends.

Pages can take other shapes: press F2 to bend the page you are
reading into a sphere, a tube, a bend or a ring, and back.
"""

KEYS = """Keys
====

Reading
  Page Down, Page Up    next and previous page
  Ctrl+Right, Ctrl+Left next and previous document
  Ctrl+Home, Ctrl+End   first and last page
  Wheel                 closer and further
  Home                  back to the page
  F2                    change the page's shape
  F4                    visit the other end of a link, or another
                        use of a shared piece

Editing
  click                 put the caret at a character
  arrows, End           move the caret
  Shift+arrows          select
  Backspace, Delete     remove
  Ctrl+Z, Ctrl+Y        undo, redo
  Ctrl+C, Ctrl+X, Ctrl+V copy, cut, paste

Links
  Ctrl+M                mark the selection (twice: two stretches)
  Ctrl+L                link the two marked stretches; type the
                        link's kind and press Return

Commands
  Ctrl+P                the command prompt; Escape leaves it
  Ctrl+O, Ctrl+F        open a file, find text
  F3                    next match
  Ctrl+S                save          Ctrl+Q   save and quit
  F1                    this page

Commands at the prompt: open FILE, find TEXT, link KIND, new,
save, help, quit.

Your documents are saved in $XDG_DATA_HOME/quenvale (else in
~/.local/share/quenvale) and open again at the next start.
"""

NOTES = """Notes
=====

This page is yours: click here and type.
"""


def build(world):
    """Makes the welcome documents in the world's library and links them."""
    lib = world.library
    welcome = lib.new_document("Welcome", to_bytes(WELCOME), name="welcome")
    ideas = lib.new_document("Ideas", to_bytes(IDEAS), name="ideas")
    keys = lib.new_document("Keys", to_bytes(KEYS), name="keys")
    lib.new_document("Notes", to_bytes(NOTES), name="notes")
    # The shared paragraph: Welcome shows Ideas' own piece.
    at = ideas.text.index(to_bytes(SHARED))
    world.editor.boundary(welcome)
    welcome.caret = len(welcome.text)
    world.insert_piece(welcome, ideas, at, at + len(SHARED))
    world.editor.boundary(welcome)
    welcome.caret = 0

    def stretch(doc, phrase):
        start = doc.text.index(to_bytes(phrase))
        return doc, start, start + len(phrase)

    make_link(stretch(welcome, "F1 shows every key"), stretch(keys, "F1                    this page"), "help")
    make_link(stretch(ideas, "Links join pieces, not places"), stretch(keys, "Ctrl+M "), "how to")
    make_link(stretch(welcome, "every change is kept"), stretch(ideas, "Text is never overwritten"), "why")
    world.help = keys
    return welcome
