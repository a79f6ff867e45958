/*
 * Drives XmlPull by hand over short literals and checks its public fields after each step. A true
 * next_tag means an opening tag and a false one means that an element ended or the data did, so
 * the tests count the false results as carefully as the true ones. The reader's depth and cut then
 * tell a proper end from a broken one.
 */
#include "cellstore/files/xml_pull.h"

#include <gtest/gtest.h>

namespace cellfiles {
namespace {

TEST(XmlPull, DeclarationIsAnElementNamedQuestionMarkXml) {
  XmlPull x("<?xml version=\"1.0\"?><a/>");
  ASSERT_TRUE(x.next_tag());
  EXPECT_EQ(x.name, "?xml");
  ASSERT_TRUE(x.next_attribute());
  EXPECT_EQ(x.attribute, "version");
  EXPECT_EQ(x.value, "1.0");
  EXPECT_FALSE(x.next_attribute());
  EXPECT_FALSE(x.next_tag());  // "?>" ends it
  ASSERT_TRUE(x.next_tag());
  EXPECT_EQ(x.name, "a");
  EXPECT_FALSE(x.next_tag());  // "/>"
  // Same result as the line before for another reason: there the element ended, here the data did
  // with depth 0, which is no cut.
  EXPECT_FALSE(x.next_tag());  // end of data, nothing open
  EXPECT_FALSE(x.cut);
}

TEST(XmlPull, AttributesTakenByteForByteWithoutEntities) {
  XmlPull x("<t a=\"&amp;&lt;'x'\" b=  \"\"\nc=\"two words\">");
  ASSERT_TRUE(x.next_tag());
  std::vector<std::pair<std::string, std::string>> got;
  while (x.next_attribute()) got.emplace_back(x.attribute, x.value);
  EXPECT_EQ(got, (std::vector<std::pair<std::string, std::string>>{
                     {"a", "&amp;&lt;'x'"}, {"b", ""}, {"c", "two words"}}));
  // The call that returned false also stepped over the closing character, so the position is the
  // end of the data.
  EXPECT_EQ(x.at, std::string_view(x.data).size());  // the ">" was consumed
}

TEST(XmlPull, TabIsNoWhiteSpace) {
  XmlPull x("<a\tb c=\"1\">\t<d\n/>");
  ASSERT_TRUE(x.next_tag());
  // The name runs on to the first space, taking the tab and the "b" with it.
  EXPECT_EQ(x.name, "a\tb");
  ASSERT_TRUE(x.next_attribute());
  EXPECT_EQ(x.attribute, "c");
  ASSERT_TRUE(x.next_tag());
  EXPECT_EQ(x.text, "\t");
  EXPECT_EQ(x.name, "d");  // a newline ends a name
  EXPECT_FALSE(x.next_tag());
}

TEST(XmlPull, CharacterDataKeepsWhiteSpace) {
  XmlPull x("<c> a \r\n b <sp/>z</c>");
  ASSERT_TRUE(x.next_tag());
  ASSERT_TRUE(x.next_tag());
  EXPECT_EQ(x.text, " a \r\n b ");
  EXPECT_EQ(x.name, "sp");
  // This false ends sp, the next one ends c. The "z" belongs to the second call, because each call
  // replaces the text.
  EXPECT_FALSE(x.next_tag());
  EXPECT_FALSE(x.next_tag());
  EXPECT_EQ(x.text, "z");
  EXPECT_EQ(x.depth, 0u);
  EXPECT_FALSE(x.cut);
}

TEST(XmlPull, SkipElementTakesNestedContents) {
  XmlPull x("<r><skip a=\"1\"><x><y/></x>text<z></z></skip><next/></r>");
  ASSERT_TRUE(x.next_tag());
  ASSERT_TRUE(x.next_tag());
  EXPECT_EQ(x.name, "skip");
  // The count of open elements goes 1, 2, 3, 2, 1, 2, 1, 0 here, reaching zero at the closing tag
  // of skip.
  x.skip_element();
  ASSERT_TRUE(x.next_tag());
  EXPECT_EQ(x.name, "next");
  x.skip_element();
  EXPECT_FALSE(x.next_tag());
  EXPECT_EQ(x.depth, 0u);
  EXPECT_FALSE(x.cut);
}

TEST(XmlPull, DeepNestingIsSkippedWithoutRecursion) {
  std::string deep = "<r>";
  for (int i = 0; i < 200000; ++i) deep += "<a>";
  for (int i = 0; i < 200000; ++i) deep += "</a>";
  deep += "<after/></r>";
  XmlPull x(deep);
  ASSERT_TRUE(x.next_tag());
  ASSERT_TRUE(x.next_tag());
  x.skip_element();
  ASSERT_TRUE(x.next_tag());
  EXPECT_EQ(x.name, "after");
}

TEST(XmlPull, CommentsArePassedOver) {
  XmlPull x("<!DOCTYPE k><r>a<!-- <b> -->b</r>");
  ASSERT_TRUE(x.next_tag());
  EXPECT_EQ(x.name, "r");
  EXPECT_FALSE(x.next_tag());
  // Passing over a comment does not clear the text gathered so far, so both sides join. The ">" of
  // the "<b>" inside does not end the comment; only "-->" does.
  EXPECT_EQ(x.text, "ab");
  EXPECT_FALSE(x.cut);
}

TEST(XmlPull, EndInsideMarkupOrOpenElementIsACut) {
  const char* cuts[] = {"<r><a", "<r a=\"1", "<r a=", "<r>text", "<r></r", "<r><!-- x", "<r ", "<", "</r>", "<r/>/>"};
  for (const char* c : cuts) {
    XmlPull x(c);
    // The guard turns a reader that stops advancing into a failed test instead of an endless loop.
    int guard = 0;
    while (++guard < 100) {
      // A false result alone must not end the loop: in "<r/>/>" the first false is the proper end
      // of r, and the stray "/>" is met by the call after it.
      if (!x.next_tag() && (x.cut || x.at >= x.data.size())) break;
    }
    EXPECT_TRUE(x.cut) << c;
    EXPECT_LT(guard, 100) << c;
  }
}

}  // namespace
}  // namespace cellfiles
