// The XML cell file: read only.
#include "cellstore/files/common.h"
#include "cellstore/files/xml_pull.h"

namespace cellfiles {
namespace {

using cellstore::Cell;
using cellstore::Slice;

// Gathers the whole text before touching the store, so an element cut short leaves nothing behind.
// Attributes may come in either order; if one is repeated, the last counts.
void read_cell(XmlPull& x, Slice* slice) {
  std::string kind, id;
  while (x.next_attribute()) {
    if (x.attribute == "data") kind = x.value;
    else if (x.attribute == "id") id = x.value;
  }
  if (x.cut) return;
  if (kind.empty() || id.empty()) {
    x.skip_element();
    return;
  }
  std::string text;
  while (x.next_tag()) {
    // The text before the child must be taken now, since skip_element calls next_tag, which clears
    // it. For "x<b>bold</b>z" this adds "x", and "z" is added after the loop.
    text += x.text;
    if (x.name == "sp") text += ' ';
    else if (x.name == "br") text += '\n';
    x.skip_element();
    if (x.cut) return;
  }
  if (x.cut) return;  // a cell cut short is not made
  text += x.text;
  Cell* cell = cellstore::create_cell(slice, atoi_id(id));
  if (kind == "TEXT") {
    cellstore::set_value(cell, text);
    // Registration happens during the read, so only DIMENSION elements further down can find this
    // name.
    if (text.starts_with("d.")) cellstore::register_dimension(cellstore::value_of(cell), cell);
  } else if (kind == "CLONE") {
    cellstore::set_clone_head(cell, cellstore::create_cell(slice, atoi_id(text)));
  }
}

// Links the pairs of one known dimension: neg becomes the parent and pos the child. A dimension
// that is not registered yet is skipped with its contents.
void read_dimension(XmlPull& x, Slice* slice) {
  std::string name;
  bool named = false;
  while (x.next_attribute()) {
    if (x.attribute == "name") {
      name = x.value;
      named = true;
    }
  }
  if (x.cut) return;
  Cell* dim = named ? cellstore::find_dimension(name) : nullptr;
  if (!dim) {
    x.skip_element();
    return;
  }
  while (x.next_tag()) {
    if (x.name == "CONN") {
      std::string neg, pos;
      while (x.next_attribute()) {
        if (x.attribute == "neg") neg = x.value;
        else if (x.attribute == "pos") pos = x.value;
      }
      if (x.cut) return;
      if (!neg.empty() && !pos.empty()) {
        // A CONN may name ids that no CELL element has described; create_cell is called for both
        // ends before they are linked.
        cellstore::RankNode* parent = cellstore::position_for(cellstore::create_cell(slice, atoi_id(neg)), dim);
        cellstore::RankNode* child = cellstore::position_for(cellstore::create_cell(slice, atoi_id(pos)), dim);
        if (parent && child && child->parent != parent) cellstore::link(child, parent);  // none: no id left
      }
    }
    // Needed after a CONN too: its attributes are consumed, but its end, or any contents, are
    // still ahead.
    x.skip_element();
    if (x.cut) return;
  }
}

}  // namespace

ReadResult read_xml(std::string_view bytes, const std::string& slice_name, std::string_view file) {
  ReadResult result;
  XmlPull x(before_nul(bytes, result.damage));
  // Fetched before any parsing, so the caller gets the slice even when the data holds no KRSpace
  // at all.
  result.slice = cellstore::default_chain_slice(slice_name);
  // Each pass takes one top-level element, the declaration included. A false next_tag here means
  // the end of the data or a cut, and both end the read.
  while (!x.cut && x.next_tag()) {
    if (x.name != "KRSpace") {
      x.skip_element();
      continue;
    }
    while (!x.cut && x.next_tag()) {
      if (x.name == "CELL") read_cell(x, result.slice);
      else if (x.name == "DIMENSION") read_dimension(x, result.slice);
      else x.skip_element();
    }
  }
  // A NUL that ended the data is the cause of any cut it made.
  if (!result.damage) result.damage = x.cut;
  if (result.damage) result.printed = damage_line(file, *result.damage);
  return result;
}

}  // namespace cellfiles
