// The key/value cell file of one slice.
#include "cellstore/files/common.h"
#include "cellstore/output.h"

#include <charconv>

namespace cellfiles {

using cellstore::Output;
namespace {

using cellstore::Cell;
using cellstore::RankNode;
using cellstore::Slice;

void put_id(std::string& out, int32_t id) {
  char digits[12];
  auto r = std::to_chars(digits, digits + sizeof digits, id);
  out.append(digits, r.ptr);
}

void put_escaped(std::string& out, std::string_view value) {
  for (std::size_t from = 0;;) {
    std::size_t nl = value.find('\n', from);
    out.append(value.substr(from, nl - from));
    if (nl == std::string_view::npos) return;
    out.append("^n");
    from = nl + 1;
  }
}

void unescape(std::string_view value, std::string& out) {
  out.clear();
  for (std::size_t from = 0;;) {
    std::size_t mark = value.find("^n", from);
    out.append(value.substr(from, mark - from));
    if (mark == std::string_view::npos) return;
    out.push_back('\n');
    from = mark + 2;
  }
}

void put_neighbour(std::string& out, const Cell& cell, char sign, const Cell& dim, const RankNode* neighbour) {
  out.append("KEY=");
  put_id(out, cell.id);
  out.push_back('|');
  out.append(cell.slice->name);
  out.push_back(sign);
  out.append(cellstore::value_of(&dim));
  out.append("\nVAL=");
  put_id(out, neighbour->cell->id);
  out.push_back('|');
  out.append(neighbour->cell->slice->name);
  out.push_back('\n');
}

// One "KEY=" line and the "VAL=" line after it, without their first four bytes and line ends.
struct Pair {
  std::string_view key;
  std::string_view value;
};

// Walks the line pairs of a file. Lines end in "\n", or "\r\n"; a "\r" right after a line end
// is passed over. A last line without its end, and a key line without its value line, are
// where the file was cut.
struct PairReader {
  std::string_view data;
  std::size_t at = 0;

  // The next line, or false at the end of the complete lines.
  bool line(std::string_view& out) {
    std::size_t nl = data.find('\n', at);
    if (nl == std::string_view::npos) return false;
    std::string_view l = data.substr(at, nl - at);
    l.remove_prefix(std::min<std::size_t>(4, l.size()));
    if (!l.empty() && l.back() == '\r') l.remove_suffix(1);
    out = l;
    at = nl + 1;
    if (at < data.size() && data[at] == '\r') ++at;
    return true;
  }

  bool next(Pair& p) {
    std::size_t start = at;
    if (line(p.key) && line(p.value)) return true;
    at = start;
    return false;
  }
};

enum class Sign { none, minus, plus };

// Whether the key holds a "+" (a posward pair), else a "-" (negward), else neither (a cell).
Sign sign_of(std::string_view key) {
  Sign found = Sign::none;
  for (char c : key) {
    if (c == '+') return Sign::plus;
    if (c == '-') found = Sign::minus;
  }
  return found;
}

// `create cell` without a value; a live cell is only looked up.
Cell* live_or_created(Slice* slice, int32_t id) {
  Cell* c = cellstore::find_cell(slice, id);
  return c ? c : cellstore::create_cell(slice, id);
}

}  // namespace

namespace {

void write_key_value(const Slice& slice, Output& output) {
  std::string& out = output.buffer;
  slice.cells.visit([&](int32_t, Cell* const& c) {
    out.append("KEY=");
    put_id(out, c->id);
    out.push_back('|');
    out.append(slice.name);
    out.append("\nVAL=");
    put_escaped(out, cellstore::value_of(c));
    out.push_back('\n');
    output.spill();
  });
  std::vector<Cell*> dims;
  slice.cells.visit([&](int32_t, Cell* const& c) {
    dims.clear();
    cellstore::dimensions_of(c, dims);
    for (const Cell* d : dims) {
      const RankNode* n = cellstore::position_of(c, d);
      if (const RankNode* p = cellstore::previous_position(n)) put_neighbour(out, *c, '-', *d, p);
      if (const RankNode* p = cellstore::next_position(n)) put_neighbour(out, *c, '+', *d, p);
    }
    output.spill();
  });
}

}  // namespace

std::string key_value_text(const Slice& slice) {
  Output out;
  write_key_value(slice, out);
  return std::move(out.buffer);
}

bool save_slice(const Slice* slice, const std::string* path) {
  if (!slice) return false;
  Output out(path ? *path : default_file_name(*slice));
  if (!out.ok()) return false;
  write_key_value(*slice, out);
  return out.commit();
}

ReadResult read_key_value(std::string_view bytes, const std::string& default_slice, std::string_view file) {
  ReadResult result;
  PairReader pairs{before_nul(bytes, result.damage)};
  SliceByName slice_named;
  Pair p;
  std::string value;
  std::vector<std::size_t> posward;  // where the posward pairs start, for the second pass
  // Cells and values first, so that the file's own dimensions are registered before any
  // connection is looked up.
  for (std::size_t start = pairs.at; pairs.next(p); start = pairs.at) {
    Sign sign = sign_of(p.key);
    if (sign != Sign::none) {
      if (sign == Sign::plus) posward.push_back(start);
      continue;
    }
    std::size_t bar = p.key.find('|');
    std::string_view id = p.key.substr(0, bar);
    if (id == "n") continue;
    Slice* slice = slice_named(bar == std::string_view::npos ? std::string_view(default_slice) : p.key.substr(bar + 1));
    if (!result.slice) result.slice = slice;
    Cell* cell = cellstore::create_cell(slice, atoi_id(id));
    unescape(p.value, value);
    cellstore::set_value(cell, value);
    if (value.starts_with("d.")) cellstore::register_dimension(value, cell);
  }
  // The rest is a cut, unless a NUL came first.
  if (pairs.at < pairs.data.size() && !result.damage) {
    std::string_view rest = pairs.data.substr(pairs.at);
    std::size_t nl = rest.find('\n');
    bool key_only = nl != std::string_view::npos && (nl + 1 == rest.size() || (nl + 2 == rest.size() && rest.back() == '\r'));
    result.damage = Damage{pairs.at, key_only ? "a key line without its value line" : "the file ends inside a line"};
  }
  // Then the posward pairs; the negward ones say the same from the other side.
  std::string dim_name;
  Cell* dim = nullptr;
  SliceByName neighbour_slice_named;
  for (std::size_t start : posward) {
    pairs.at = start;
    pairs.next(p);
    std::size_t plus = p.key.find('+');
    std::string_view head = p.key.substr(0, plus);
    std::size_t bar = head.find('|');
    Slice* slice = slice_named(bar == std::string_view::npos ? std::string_view(default_slice) : head.substr(bar + 1));
    Cell* cell = live_or_created(slice, atoi_id(head.substr(0, bar)));
    std::size_t vbar = p.value.find('|');
    Slice* nslice =
        neighbour_slice_named(vbar == std::string_view::npos ? std::string_view(default_slice) : p.value.substr(vbar + 1));
    Cell* neighbour = live_or_created(nslice, atoi_id(p.value.substr(0, vbar)));
    std::string_view name = p.key.substr(plus + 1);
    if (!dim || name != dim_name) {
      dim_name.assign(name);
      dim = cellstore::find_dimension(dim_name);
      // The writer names the clone dimension, which is never registered; without this its
      // pairs would be dropped and every clone would come back as a copy.
      if (!dim && dim_name == cellstore::value_of(cellstore::clone_dimension())) dim = cellstore::clone_dimension();
    }
    if (!dim) continue;
    RankNode* at = cellstore::position_for(cell, dim);
    RankNode* next = cellstore::position_for(neighbour, dim);
    if (at && next && next->parent != at) cellstore::link(next, at);  // none: no id was left
  }
  if (result.damage) result.printed = damage_line(file, *result.damage);
  return result;
}

}  // namespace cellfiles
