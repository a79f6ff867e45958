/*
 * Walks the data once from front to back, with at as the only position. next_tag finishes the
 * attributes of the tag still open, then gathers text up to the next tag; next_attribute works
 * only while in_tag is set. depth goes up at each opening tag and down at each end. Once cut is
 * set, next_attribute reads nothing more, and callers are expected to stop.
 */
#include "cellstore/files/xml_pull.h"

namespace cellfiles {
namespace {

bool is_space(char c) { return c == ' ' || c == '\n' || c == '\r'; }

}  // namespace

bool XmlPull::next_tag() {
  name.clear();
  text.clear();
  // Unread attributes are dropped here, so a caller may ask for the next tag at any time.
  while (in_tag && next_attribute()) {
  }
  if (cut) return false;
  // next_attribute leaves "/>" and "?>" in place so that this call can report the end of the
  // element: "<a/>" gives true, then false.
  if (at + 1 < data.size() && (data[at] == '/' || data[at] == '?') && data[at + 1] == '>') {
    if (!depth) cut = Damage{at, "an element ends that was never opened"};
    at += 2;
    if (depth) --depth;
    return false;
  }
  for (;;) {
    std::size_t lt = data.find('<', at);
    if (lt == std::string_view::npos) {
      text.append(data.substr(at));
      at = data.size();
      // Running out of data is a normal end at depth 0 and a cut at any other depth.
      if (depth) cut = Damage{at, "the file ends inside an element"};
      return false;
    }
    text.append(data.substr(at, lt - at));
    at = lt + 1;
    if (at < data.size() && data[at] == '!') {
      // Comments and declarations carry nothing for the cells.
      std::string_view end = data.substr(at).starts_with("!--") ? "-->" : ">";
      std::size_t stop = data.find(end, at);
      if (stop == std::string_view::npos) {
        cut = Damage{lt, "the file ends inside markup"};
        at = data.size();
        return false;
      }
      at = stop + end.size();
      continue;
    }
    break;
  }
  // Damage is reported at the "<", one byte before at, and not at the point where the data ran
  // out.
  std::size_t start = at - 1;
  bool closing = at < data.size() && data[at] == '/';
  if (closing) ++at;
  std::size_t end = at;
  while (end < data.size() && !is_space(data[end]) && data[end] != '/' && data[end] != '>') ++end;
  name.assign(data.substr(at, end - at));
  at = end;
  if (at >= data.size()) {
    cut = Damage{start, "the file ends inside a tag"};
    return false;
  }
  if (closing) {
    std::size_t gt = data.find('>', at);
    if (gt == std::string_view::npos) {
      cut = Damage{start, "the file ends inside a tag"};
      at = data.size();
      return false;
    }
    at = gt + 1;
    if (!depth) cut = Damage{start, "an element ends that was never opened"};
    // Ends are matched by count: the name of a closing tag is not compared with the opening one.
    if (depth) --depth;
    return false;
  }
  in_tag = true;
  ++depth;
  return true;
}

bool XmlPull::next_attribute() {
  attribute.clear();
  value.clear();
  if (!in_tag || cut) return false;
  while (at < data.size() && is_space(data[at])) ++at;
  // A "/" or "?" ends the tag only with ">" right behind it, so a lone one is read as part of a
  // name.
  auto tag_end = [&](std::size_t i) {
    return data[i] == '>' || (i + 1 < data.size() && (data[i] == '/' || data[i] == '?') && data[i + 1] == '>');
  };
  if (at >= data.size()) {
    in_tag = false;
    cut = Damage{at, "the file ends inside a tag"};
    return false;
  }
  if (tag_end(at)) {
    in_tag = false;
    if (data[at] == '>') ++at;
    return false;
  }
  // Only "=" or the tag's end stops a name. The character at this point is not a tag end, so each
  // call moves forward by at least one byte.
  std::size_t end = at;
  while (end < data.size() && data[end] != '=' && !tag_end(end)) ++end;
  attribute.assign(data.substr(at, end - at));
  at = end;
  if (at >= data.size()) {
    in_tag = false;
    cut = Damage{at, "the file ends inside a tag"};
    return false;
  }
  if (data[at] != '=') return true;  // a name without a value; the tag's end comes next
  ++at;
  while (at < data.size() && data[at] == ' ') ++at;
  // Without an opening quote the value stays empty, and what follows is read as the next
  // attribute.
  if (at < data.size() && data[at] == '"') {
    std::size_t quote = data.find('"', at + 1);
    if (quote == std::string_view::npos) {
      in_tag = false;
      cut = Damage{at, "the file ends inside an attribute value"};
      at = data.size();
      return false;
    }
    value.assign(data.substr(at + 1, quote - at - 1));
    at = quote + 1;
  }
  return true;
}

// Call it after next_tag returned true, with the attributes read or not: the count starts at 1 for
// that element.
void XmlPull::skip_element() {
  // A count instead of recursion: nesting depth is the file's to choose.
  std::size_t open = 1;
  while (open && !cut) {
    if (next_tag()) ++open;
    else --open;
  }
}

}  // namespace cellfiles
