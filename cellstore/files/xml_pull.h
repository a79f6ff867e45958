// The small pull reader of the XML cell file. It knows tags, attributes in double quotes and
// character data; it decodes no entities, and white space between tokens is spaces, newlines
// and carriage returns only (a tab belongs to the name it stands in).
#pragma once

#include "cellstore/files/cellfiles.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace cellfiles {

struct XmlPull {
  explicit XmlPull(std::string_view bytes) : data(bytes) {}

  std::string_view data;
  std::size_t at = 0;
  std::string name;       // the tag just read ("?xml" for the declaration)
  std::string text;       // the character data read before it
  std::string attribute;  // the attribute just read
  std::string value;      // its value, byte for byte
  bool in_tag = false;    // an opening tag whose attributes are not all consumed
  std::size_t depth = 0;  // elements opened and not yet ended
  // Set when the data ends inside a tag or while an element is open, or when an element ends
  // that was never opened.
  std::optional<Damage> cut;

  // Consumes what is left of an open tag's attributes, then reads the character data before the
  // next tag and the tag itself. True for an opening tag; false when the open element ends
  // ("/>", "?>" or a closing tag) or at the end of the data. Markup starting "<!" is passed over.
  bool next_tag();
  // Reads one attribute of the open tag; false, closing the tag, at its ">" (consumed) or at "/>"
  // or "?>" (left for next_tag).
  bool next_attribute();
  // Consumes the current element with everything inside it.
  void skip_element();
};

}  // namespace cellfiles
