// The binary cell file of the whole store.
#include "cellstore/files/byte_io.h"
#include "cellstore/files/common.h"
#include "cellstore/output.h"


namespace cellfiles {

using cellstore::Output;
namespace {

using cellstore::Account;
using cellstore::Cell;
using cellstore::RankNode;
using cellstore::Server;
using cellstore::Slice;

template <class F>
void each_cell(F&& f) {
  cellstore::space().servers.visit([&](const std::string&, std::unique_ptr<Server>& s) {
    s->accounts.visit([&](const std::string&, std::unique_ptr<Account>& a) {
      a->slices.visit([&](const std::string&, std::unique_ptr<Slice>& sl) {
        sl->cells.visit([&](int32_t, Cell*& c) { f(c); });
      });
    });
  });
}

// Cell numbers by cell: open addressing on the record's address, sized once for every cell.
class CellNumbers {
public:
  explicit CellNumbers(std::size_t cells) {
    std::size_t size = 16;
    while (size < cells * 2) size *= 2;
    slots_.assign(size, Slot{nullptr, 0});
  }
  void add(const Cell* c, int32_t number) {
    std::size_t i = home(c);
    while (slots_[i].cell) i = (i + 1) & (slots_.size() - 1);
    slots_[i] = Slot{c, number};
  }
  int32_t operator[](const Cell* c) const {
    for (std::size_t i = home(c);; i = (i + 1) & (slots_.size() - 1)) {
      if (slots_[i].cell == c) return slots_[i].number;
      if (!slots_[i].cell) return 0;  // every cell of the store was numbered; never reached
    }
  }

private:
  struct Slot {
    const Cell* cell;
    int32_t number;
  };
  std::size_t home(const Cell* c) const {
    // The address itself: records lie side by side in their pools, so cells numbered one after
    // the other take slots one after the other, and walks that follow the numbering stay in
    // cache. Records are at least 16 bytes apart, so neighbours never share a home.
    return (reinterpret_cast<uintptr_t>(c) >> 4) & (slots_.size() - 1);
  }
  std::vector<Slot> slots_;
};

// Reads the servers down to the cells; false at damage.
bool read_records(ByteReader& in, std::vector<Cell*>& numbered, int64_t& total) {
  int32_t servers;
  if (!in.count(servers)) return false;
  std::string name, value;
  for (int32_t s = 0; s < servers; ++s) {
    int32_t accounts;
    if (!in.string(name)) return false;
    Server* server = cellstore::create_server(name);
    if (!in.count(accounts)) return false;
    for (int32_t a = 0; a < accounts; ++a) {
      int32_t slices;
      if (!in.string(name)) return false;
      Account* account = cellstore::create_account(server, name);
      if (!in.count(slices)) return false;
      for (int32_t l = 0; l < slices; ++l) {
        int32_t cells;
        if (!in.string(name)) return false;
        Slice* slice = cellstore::create_slice(account, name);
        if (!in.count(cells)) return false;
        for (int32_t c = 0; c < cells; ++c) {
          int32_t id;
          if (!in.int32(id) || !in.string(value)) return false;
          Cell* cell = cellstore::create_cell(slice, id);
          cellstore::set_value(cell, value);
          numbered.push_back(cell);
          total += static_cast<int64_t>(value.size()) + 1;
        }
      }
    }
  }
  return true;
}

// A cell number of the file: 1 up to the number of cells read.
bool read_number(ByteReader& in, const std::vector<Cell*>& numbered, int32_t& number) {
  std::size_t start = in.at;
  if (!in.int32(number)) return false;
  if (number < 0 || static_cast<std::size_t>(number) >= numbered.size())
    return in.fail(start, "cell number " + std::to_string(number) + " is not among the " +
                              std::to_string(numbered.size() - 1) + " cells read");
  return true;
}

void read_ranks(ByteReader& in, const std::vector<Cell*>& numbered) {
  int32_t d, n;
  while (read_number(in, numbered, d) && d != 0) {
    Cell* dim = numbered[static_cast<std::size_t>(d)];
    while (read_number(in, numbered, n) && n != 0) {
      RankNode* previous = nullptr;
      do {
        RankNode* node = cellstore::position_for(numbered[static_cast<std::size_t>(n)], dim);
        // No node where the file's id -1 found no automatic id left: the rank breaks there.
        if (previous && node && node->parent != previous) cellstore::link(node, previous);
        previous = node;
      } while (read_number(in, numbered, n) && n != 0);
      if (!in.ok()) return;
    }
    if (!in.ok()) return;
  }
}

}  // namespace

namespace {

void write_binary(Output& output) {
  std::string& out = output.buffer;
  cellstore::CellSpace& space = cellstore::space();
  std::size_t cells = 0;
  space.servers.visit([&](const std::string&, std::unique_ptr<Server>& s) {
    s->accounts.visit([&](const std::string&, std::unique_ptr<Account>& a) {
      a->slices.visit([&](const std::string&, std::unique_ptr<Slice>& sl) { cells += sl->cells.size(); });
    });
  });
  CellNumbers number(cells);
  int32_t next = 0;
  put_int32(out, static_cast<int32_t>(space.servers.size()));
  space.servers.visit([&](const std::string& sname, std::unique_ptr<Server>& s) {
    put_string(out, sname);
    put_int32(out, static_cast<int32_t>(s->accounts.size()));
    s->accounts.visit([&](const std::string& aname, std::unique_ptr<Account>& a) {
      put_string(out, aname);
      put_int32(out, static_cast<int32_t>(a->slices.size()));
      a->slices.visit([&](const std::string& lname, std::unique_ptr<Slice>& sl) {
        put_string(out, lname);
        put_int32(out, static_cast<int32_t>(sl->cells.size()));
        sl->cells.visit([&](int32_t id, Cell*& c) {
          put_int32(out, id);
          put_string(out, cellstore::value_of(c));
          number.add(c, ++next);
          output.spill();
        });
      });
    });
  });
  std::vector<Cell*> following;
  each_cell([&](Cell* dim) {
    if (!cellstore::ranks_of(dim)) return;
    put_int32(out, number[dim]);
    for (const cellstore::Rank* r = cellstore::ranks_of(dim); r; r = r->next) {
      put_int32(out, number[r->head->cell]);
      following.clear();
      cellstore::following(r->head, cellstore::Dir::pos, -1, following);
      for (const Cell* c : following) {
        put_int32(out, number[c]);
        output.spill();
      }
      put_int32(out, 0);
    }
    put_int32(out, 0);
  });
  put_int32(out, 0);
}

}  // namespace

std::string binary_bytes() {
  Output out;
  write_binary(out);
  return std::move(out.buffer);
}

bool save_bin(const std::string& path) {
  Output out(path);
  if (!out.ok()) return false;
  write_binary(out);
  return out.commit();
}

ReadResult read_binary(std::string_view bytes, std::string_view file) {
  ReadResult result;
  ByteReader in{bytes, 0, std::nullopt};
  std::vector<Cell*> numbered{nullptr};  // number 0 is none
  bool records = read_records(in, numbered, result.total_string_length);
  std::string total = "Total string length: " + std::to_string(result.total_string_length) + "\n";
  // The total comes right after the cells, before anything the ranks may report.
  if (records) {
    result.printed = total;
    read_ranks(in, numbered);
  }
  result.damage = in.damage;
  if (result.damage) result.printed += damage_line(file, *result.damage);
  if (!records) result.printed += total;
  return result;
}

}  // namespace cellfiles
