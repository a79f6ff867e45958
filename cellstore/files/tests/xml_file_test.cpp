/*
 * Feeds XML text to read_xml and compares what lands in the slice: ids, values, clone heads,
 * ranks, log records and the reported damage. Many tests go through read, which puts the XML
 * declaration in front of the body; those that need exact byte offsets or broken input call
 * read_xml themselves. A test that inspects the log, or reads more than once, first fetches its
 * slice by name, and the reader then fills that same slice. Names made by unique keep the cells of
 * one test out of another's way.
 */
#include "tests/fixture.h"

#include <random>

namespace cellfiles::testing {
namespace {

const std::string declaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";

// The declaration in front means that each body also takes the reader through an element it must
// skip before the first KRSpace.
ReadResult read(const std::string& body, const std::string& slice) {
  return read_xml(declaration + body, slice, "test.xml");
}

TEST(XmlReader, SpAndBrInsideText) {
  // The reader joins the pieces "a", a space, "b", a newline and "c" into one value, so sp and br
  // leave no trace but their single character.
  ReadResult r = read("<KRSpace>\n <CELL data=\"TEXT\" id=\"4\">a<sp/>b<br/>c</CELL>\n</KRSpace>\n", "xmlsp");
  ASSERT_TRUE(r.slice);
  EXPECT_EQ(r.slice->name, "xmlsp");
  EXPECT_FALSE(r.damage);
  ASSERT_TRUE(find_cell(r.slice, 4));
  EXPECT_EQ(find_cell(r.slice, 4)->value, "a b\nc");
  EXPECT_EQ(live_ids(r.slice), (std::vector<int32_t>{4}));
}

TEST(XmlReader, TextIsTakenByteForByte) {
  // Entities stay undecoded and outer white space stays untrimmed: the five characters of "&amp;"
  // come back as five.
  ReadResult r = read("<KRSpace><CELL data=\"TEXT\" id=\"1\"> &amp; \r\n\tx </CELL></KRSpace>", "xmlbytes");
  EXPECT_EQ(find_cell(r.slice, 1)->value, " &amp; \r\n\tx ");
}

TEST(XmlReader, DimensionRegisteredByACellIsReadAfterItOnly) {
  // The leading "d." matters: a TEXT value that starts with it makes the reader register the cell
  // as a dimension, which the second DIMENSION element can then find by name.
  std::string d = unique("d.xmlsize");
  std::string body = "<KRSpace>"
                     "<DIMENSION name=\"" + d + "\"><CONN neg=\"1\" pos=\"3\"/></DIMENSION>"  // not yet known
                     "<CELL data=\"TEXT\" id=\"9\">" + d + "</CELL>"
                     "<CELL data=\"TEXT\" id=\"1\">one</CELL><CELL data=\"TEXT\" id=\"2\">two</CELL>"
                     "<DIMENSION name=\"" + d + "\"><CONN neg=\"1\" pos=\"2\"></CONN></DIMENSION>"
                     "</KRSpace>";
  ReadResult r = read(body, unique("xmldim"));
  Cell* dim = find_dimension(d);
  ASSERT_TRUE(dim);
  EXPECT_EQ(dim, find_cell(r.slice, 9));
  EXPECT_EQ(rank_ids(find_cell(r.slice, 1), dim), (std::vector<int32_t>{1, 2}));
  EXPECT_FALSE(find_cell(r.slice, 3));  // the early DIMENSION was skipped whole
}

TEST(XmlReader, ConnCreatesItsCellsAndIsNotRepeated) {
  Cell* dim = new_dimension();
  std::string d = value_of(dim);
  std::string body = "<KRSpace><DIMENSION name=\"" + d + "\">"
                     "<CONN neg=\"1\" pos=\"2\"/><CONN neg=\"1\" pos=\"2\"/>"
                     "<CONN neg=\"2\"/>"  // no pos: passed over
                     "<CONN neg=\"\" pos=\"7\"/>"
                     "<OTHER><CONN neg=\"5\" pos=\"6\"/></OTHER>"  // skipped with its contents
                     "<CONN neg=\"2\" pos=\"3\">ignored<x/></CONN>"
                     "</DIMENSION></KRSpace>";
  // Fetched before the read so that the slice's own log can be counted afterwards.
  Slice* s = default_chain_slice(unique("xmlconn"));
  ReadResult r = read(body, s->name);
  // The first CONN gives 1-2 and the last gives 2-3. Ids 5, 6 and 7 would show up in the live ids
  // if the nested CONN or the one with an empty neg had been read.
  EXPECT_EQ(rank_ids(find_cell(s, 1), dim), (std::vector<int32_t>{1, 2, 3}));
  EXPECT_EQ(live_ids(s), (std::vector<int32_t>{1, 2, 3}));
  // Three creates and two links: the repeated CONN changed nothing.
  std::size_t links = 0;
  for (const LogRecord& rec : s->log) links += rec.kind == RecordKind::link;
  EXPECT_EQ(links, 2u);
  EXPECT_FALSE(r.damage);
}

TEST(XmlReader, CloneCellShowsItsHead) {
  ReadResult r = read("<KRSpace><CELL data=\"TEXT\" id=\"4\">head text</CELL>"
                      "<CELL data=\"CLONE\" id=\"5\">4</CELL>"
                      "<CELL data=\"CLONE\" id=\"6\">8</CELL></KRSpace>",  // head made on demand
                      unique("xmlclone"));
  Cell* four = find_cell(r.slice, 4);
  Cell* five = find_cell(r.slice, 5);
  ASSERT_TRUE(four && five);
  EXPECT_EQ(clone_head_of(five), four);
  EXPECT_EQ(value_of(five), "head text");
  // The clone stores no text itself; value_of takes it from the head, so the cell's own value must
  // stay empty.
  EXPECT_EQ(five->value, "");
  // No CELL element describes 8. It exists only because cell 6 names it as its head.
  Cell* eight = find_cell(r.slice, 8);
  ASSERT_TRUE(eight);
  EXPECT_EQ(clone_head_of(find_cell(r.slice, 6)), eight);
}

TEST(XmlReader, WhatIsNotReadIsSkippedWithItsContents) {
  std::string body =
      "<Other><KRSpace><CELL data=\"TEXT\" id=\"1\">inside another root</CELL></KRSpace></Other>"
      "<KRSpace>"
      "<Unknown a=\"b\"><CELL data=\"TEXT\" id=\"2\">nested</CELL></Unknown>"
      "<CELL id=\"3\">no kind</CELL>"
      "<CELL data=\"TEXT\">no id</CELL>"
      "<CELL data=\"\" id=\"4\">empty kind</CELL>"
      "<CELL data=\"TEXT\" id=\"5\">x<b>bold<i>y</i></b>z</CELL>"
      "<CELL data=\"OTHER\" id=\"6\">made, nothing else</CELL>"
      "<CELL\tdata=\"TEXT\" id=\"7\">tab</CELL>"  // a tab is part of the name: not a CELL
      "</KRSpace>"
      "<KRSpace><CELL data=\"TEXT\" id=\"8\">second root</CELL></KRSpace>";
  ReadResult r = read(body, unique("xmlskip"));
  EXPECT_FALSE(r.damage);
  // Ids 1 to 4 and 7 sit in skipped elements or lack a usable kind. A kind that is neither TEXT
  // nor CLONE still makes its cell, hence 6, and a second KRSpace root is read like the first,
  // hence 8.
  EXPECT_EQ(live_ids(r.slice), (std::vector<int32_t>{5, 6, 8}));
  // The text around the inner element is kept and the element's own contents are dropped, at both
  // nesting levels.
  EXPECT_EQ(find_cell(r.slice, 5)->value, "xz");
  EXPECT_EQ(find_cell(r.slice, 6)->value, "");
}

TEST(XmlReader, FileWithoutKRSpaceStillGivesTheSlice) {
  std::string name = unique("xmlempty");
  ReadResult r = read("<nothing/>", name);
  ASSERT_TRUE(r.slice);
  EXPECT_EQ(r.slice->name, name);
  EXPECT_TRUE(live_ids(r.slice).empty());
}

TEST(XmlReader, LoadIsUndoneRecordByRecord) {
  std::string d = unique("d.xmlundo");
  Slice* s = default_chain_slice(unique("xmlundo"));
  read("<KRSpace><CELL data=\"TEXT\" id=\"1\">" + d + "</CELL><CELL data=\"TEXT\" id=\"2\">b</CELL>"
       "<CELL data=\"TEXT\" id=\"3\">c</CELL><DIMENSION name=\"" + d + "\"><CONN neg=\"2\" pos=\"3\"/></DIMENSION></KRSpace>",
       s->name);
  // Registering the dimension adds no record of its own, so the count is 3 + 3 + 1.
  ASSERT_EQ(s->log.size(), 7u);  // three creates, three edits, one link
  // The link was logged last, so a single undo takes back just the connection from 2 to 3 and
  // leaves the cells in place.
  undo(s);
  EXPECT_EQ(next_cell(find_cell(s, 2), find_dimension(d)), nullptr);
  undo_all(s);
  EXPECT_TRUE(live_ids(s).empty());
}

// Cut at every byte: cells whose element was complete are kept whole; a cut inside the KRSpace
// element is reported.
TEST(XmlReader, TruncatedAtEveryByte) {
  Cell* dim = new_dimension();
  const std::string text = declaration +
                           "<KRSpace>\n<CELL data=\"TEXT\" id=\"1\">one<br/>1</CELL>\n"
                           "<CELL data=\"TEXT\" id=\"2\">two</CELL>\n"
                           "<DIMENSION name=\"" + value_of(dim) + "\"><CONN neg=\"1\" pos=\"2\"/></DIMENSION>\n"
                           "</KRSpace>\n";
  Slice* s = default_chain_slice(unique("xmlcut"));
  // Adding 7, the length of "</CELL>", gives the offset just past the closing tag: the shortest
  // cut that still holds the whole cell.
  std::size_t first_end = text.find("</CELL>") + 7, second_end = text.find("</CELL>", first_end) + 7;
  // A CONN is linked as soon as its attributes end at a complete "/>", before DIMENSION is closed,
  // so the limit lies right behind those two characters.
  std::size_t conn_end = text.find("/></DIM") + 2, space_open = text.find("<KRSpace>"),
              space_end = text.find("</KRSpace>") + 10;
  for (std::size_t cut = 0; cut <= text.size(); ++cut) {
    SCOPED_TRACE(cut);
    // Each round must start without the cells of the round before, or a cell kept from a shorter
    // or longer cut would hide a wrong result.
    destroy_slice(s);
    ReadResult r = read_xml(std::string_view(text).substr(0, cut), s->name, "cut.xml");
    ASSERT_EQ(r.slice, s);
    Cell* one = find_cell(s, 1);
    EXPECT_EQ(bool(one), cut >= first_end);
    if (one) {
      EXPECT_EQ(one->value, "one\n1");
    }
    EXPECT_EQ(bool(find_cell(s, 2)), cut >= second_end);
    EXPECT_EQ(one && next_cell(one, dim), cut >= conn_end);
    // The declaration ends in a newline, so it is already complete one byte before its size. A cut
    // at 0 leaves no data, and a cut exactly at space_open leaves nothing of KRSpace; neither is
    // damage.
    bool inside = (cut > 0 && cut < declaration.size() - 1) || (cut > space_open && cut < space_end);
    EXPECT_EQ(bool(r.damage), inside);
    if (r.damage) {
      EXPECT_EQ(r.printed.find("Cell file 'cut.xml' is damaged at byte "), 0u);
    }
  }
}

TEST(XmlReader, StrayClosingTagStopsTheReadThere) {
  Slice* s = default_chain_slice(unique("xmlstray"));
  std::string text = declaration + "<KRSpace><CELL data=\"TEXT\" id=\"1\">a</CELL></KRSpace></KRSpace>" +
                     "<KRSpace><CELL data=\"TEXT\" id=\"2\">b</CELL></KRSpace>";
  ReadResult r = read_xml(text, s->name, "stray.xml");
  ASSERT_TRUE(r.damage);
  // "</KRSpace>" is 10 bytes long, so the expected offset is the "<" of the second closing tag,
  // where the stray tag starts.
  EXPECT_EQ(r.damage->offset, text.find("</KRSpace></KRSpace>") + 10);
  // Cell 2 stands in a well-formed root after the stray tag, and is missing because the reader
  // stops at the first damage.
  EXPECT_EQ(live_ids(s), (std::vector<int32_t>{1}));
}

TEST(XmlReader, NulByteStopsTheRead) {
  // The NUL is appended as a char because a string literal holding it would be taken only up to
  // that byte.
  std::string text = declaration + "<KRSpace><CELL data=\"TEXT\" id=\"1\">a</CELL><CELL data=\"TEXT\" id=\"2\">b" +
                     '\0' + "c</CELL></KRSpace>";
  Slice* s = default_chain_slice(unique("xmlnul"));
  ReadResult r = read_xml(text, s->name, "nul.xml");
  ASSERT_TRUE(r.damage);
  // The data now ends inside cell 2, which is a cut as well, but the NUL is reported since it
  // caused the cut.
  EXPECT_EQ(r.damage->reason, "a NUL byte");
  EXPECT_EQ(live_ids(s), (std::vector<int32_t>{1}));
}

TEST(XmlReader, RandomBytesNeverCrash) {
  // A fixed seed gives the same 500 texts on each run, so a failing round can be repeated.
  std::mt19937 random(6);
  Cell* dim = new_dimension();
  const std::string pieces[] = {"<", ">", "/", "?", "!", "=", "\"", " ", "\n", "<KRSpace>", "</KRSpace>",
                                "<CELL data=\"TEXT\" id=\"", "<CELL data=\"CLONE\" id=\"", "</CELL>", "<sp/>",
                                "<br/>", "<DIMENSION name=\"" + value_of(dim) + "\">", "<CONN neg=\"1\" pos=\"",
                                "\"/>", "</DIMENSION>", "1", "2", "d.", "<!--", "-->"};
  // One slice serves all rounds, so later texts also meet cells and links left by earlier ones.
  std::string slice = unique("xmlrnd");
  for (int round = 0; round < 500; ++round) {
    std::string text;
    std::size_t n = random() % 60;
    for (std::size_t i = 0; i < n; ++i) {
      // About one piece in four is a single arbitrary byte; the others are fragments of real
      // markup, which get the reader past the outer tags far more often than bytes alone would.
      if (random() % 4 == 0) text.push_back(static_cast<char>(random()));
      else text += pieces[random() % std::size(pieces)];
    }
    ReadResult r = read_xml(text, slice, "random.xml");
    ASSERT_TRUE(r.slice);
    if (r.damage) {
      // Equality is allowed: data that ends too early is reported at its very end.
      EXPECT_LE(r.damage->offset, text.size());
    }
  }
}

}  // namespace
}  // namespace cellfiles::testing
