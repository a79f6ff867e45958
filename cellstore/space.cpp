#include "cellstore/internal.h"
#include "cellstore/pool.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>

namespace cellstore {
namespace {

bool torn_down = false;

template <class Record, class Table>
Record* find_live(const Table& table, const std::string& name) {
  const std::unique_ptr<Record>* r = table.find(name);
  return r && !(*r)->destroyed ? r->get() : nullptr;
}

template <class Record, class Table, class Init>
Record* create_named(Table& table, const std::string& name, Init&& init) {
  if (std::unique_ptr<Record>* r = table.find(name)) {
    (*r)->destroyed = 0;
    return r->get();
  }
  auto record = std::make_unique<Record>();
  record->name = name;
  init(*record);
  return table.insert(name, std::move(record)).get();
}

// `text` up to its first NUL byte. Values are mostly short: those are scanned eight bytes at a
// time without a call.
[[gnu::always_inline]] inline std::string_view up_to_nul(std::string_view text) {
  const char* p = text.data();
  std::size_t n = text.size();
  if (n > 64) return text.substr(0, text.find('\0'));
  std::size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    uint64_t word;
    std::memcpy(&word, p + i, 8);
    if ((word - 0x0101010101010101u) & ~word & 0x8080808080808080u) break;  // a zero byte in it
  }
  while (i < n && p[i] != '\0') ++i;
  return text.substr(0, i);
}

// Logs, in the head's slice (nothing undone there), the removal of the head's value and the
// insertion of `text`: both records even when the text is the old value, none for an empty one.
void log_value(Slice* slice, Cell* head, std::string_view text) {
  auto edit = [&](uint16_t direction, uint32_t text_offset, std::size_t length) -> LogRecord& {
    LogRecord& r = open_record(slice);
    r.kind = RecordKind::edit;
    r.direction = direction;
    r.text_offset = text_offset;
    r.first.cell = head;
    r.second.edit = {0, static_cast<uint32_t>(length)};
    return r;
  };
  if (head->value.empty()) {
    if (!text.empty()) commit_edit(slice, edit(0, slice->log_text.append(text), text.size()), text);
    return;
  }
  // Both texts go to the log text before either record is applied: `text` may be a view of the
  // value that the unedit removes.
  const std::size_t old_length = head->value.size();
  const uint32_t old_text = slice->log_text.append(head->value);
  const uint32_t new_text = text.empty() ? 0 : slice->log_text.append(text);
  commit_record(slice, edit(1, old_text, old_length));
  if (!text.empty()) commit_record(slice, edit(0, new_text, text.size()));
}

}  // namespace

CellSpace* the_space = nullptr;

CellSpace& space() {
  if (!the_space) {
    static CellSpace s;  // its constructor sets the_space before it fills the store
  }
  return *the_space;
}

// The store exists before the program's main work starts.
[[maybe_unused]] static CellSpace& made_at_start = space();

void renew_space() {
  CellSpace& s = space();
  s.~CellSpace();
  torn_down = false;
  new (&s) CellSpace();  // the same storage, so space() keeps its address
}

CellSpace::CellSpace() {
  the_space = this;
  // Pools first, so they outlive every record.
  pool_of<Cell>();
  pool_of<RankNode>();
  pool_of<Rank>();
  Cell* c = create_cell(default_chain_slice(""), -1, "d.clone");
  ++c->refs;
  clone_dimension = c;
}

CellSpace::~CellSpace() {
  torn_down = true;
  // Nodes hang off cells and ranks off the dimensions' lists; each is freed exactly once.
  servers.visit([](const std::string&, std::unique_ptr<Server>& s) {
    s->accounts.visit([](const std::string&, std::unique_ptr<Account>& a) {
      a->slices.visit([](const std::string&, std::unique_ptr<Slice>& sl) { sl.reset(); });
    });
  });
  rank_lists.visit([](const Cell*, Rank*& front) {
    for (Rank* r = front; r;) {
      Rank* next = r->next;
      free_record(r);
      r = next;
    }
  });
}

Slice::~Slice() {
  cells.visit([](int32_t, Cell*& c) {
    for (Position& p : c->positions) free_record(p.node);
    free_record(c->clone_position);
    free_record(c);
  });
}

void CellRef::release(Cell* c) {
  if (c && !torn_down) --c->refs;
}

Server* create_server(const std::string& name) {
  return create_named<Server>(space().servers, name, [](Server&) {});
}

Account* create_account(Server* server, const std::string& name) {
  if (!server) return nullptr;
  return create_named<Account>(server->accounts, name, [&](Account& a) { a.server = server; });
}

Slice* create_slice(Account* account, const std::string& name) {
  if (!account) return nullptr;
  return create_named<Slice>(account->slices, name, [&](Slice& s) { s.account = account; });
}

Server* find_server(const std::string& name) { return find_live<Server>(space().servers, name); }

Account* find_account(const Server* server, const std::string& name) {
  return server ? find_live<Account>(server->accounts, name) : nullptr;
}

Slice* find_slice(const Account* account, const std::string& name) {
  return account ? find_live<Slice>(account->slices, name) : nullptr;
}

Slice* default_chain_slice(const std::string& name) {
  return create_slice(create_account(create_server(""), ""), name);
}

Slice* dimension_slice() { return default_chain_slice("0.db"); }

Cell* create_cell(Slice* slice, int32_t id, std::string_view value) {
  if (!slice) return nullptr;
  settle(slice);
  if (id == -1) {
    // Past the largest id there is no automatic one: never wrap onto a cell that exists.
    if (slice->last_id == std::numeric_limits<int32_t>::max()) return nullptr;
    id = slice->last_id + 1;
  }
  bool made;
  Cell* c = slice->cells.find_or_insert(
      id,
      [&] {
        Cell* fresh = make_record<Cell>();
        fresh->slice = slice;
        fresh->id = id;
        return fresh;
      },
      made);
  if (!made && !c->destroyed) return c;
  if (id > slice->last_id) slice->last_id = id;
  LogRecord& r = open_record(slice);
  r.kind = RecordKind::create;
  r.first.cell = c;
  commit_record(slice, r);
  // Without a clone position the cell is its own head, and its slice was settled above.
  if (c->clone_position) set_value(c, value);
  else log_value(slice, c, up_to_nul(value));
  return c;
}

Cell* find_cell(const Slice* slice, int32_t id) {
  if (!slice) return nullptr;
  Cell* const* c = slice->cells.find(id);
  return c && !(*c)->destroyed ? *c : nullptr;
}

bool destroy_cell(Slice* slice, int32_t id) {
  settle(slice);
  Cell* c = find_cell(slice, id);
  if (!c) return false;
  // Disconnecting changes nodes, never the positions map; a copy keeps the walk plain anyway.
  std::vector<Cell*> dims;
  dims.reserve(c->positions.size());
  for (const Position& p : c->positions) dims.push_back(p.dimension);
  for (Cell* d : dims) disconnect(c, d);
  disconnect(c, clone_dimension());
  set_value(c, {});
  LogRecord& r = open_record(slice);
  r.kind = RecordKind::create;
  r.direction = 1;
  r.first.cell = c;
  commit_record(slice, r);
  return true;
}

void set_value(Cell* cell, std::string_view text) {
  if (!cell) return;
  // Redo what was undone before reading the old value, so the unedit removes what is there.
  Cell* head;
  Slice* slice;
  do {
    head = clone_head_of(cell);
    slice = head->slice;
  } while (settle(slice));
  log_value(slice, head, up_to_nul(text));
}

const std::string& value_of(const Cell* cell) {
  static const std::string empty;
  if (!cell) return empty;
  return clone_head_of(cell)->value;
}

void destroy_slice(Slice* slice) {
  if (!slice) return;
  clear_slice(slice);
  slice->destroyed = 1;
}

void destroy_account(Account* account) {
  if (!account) return;
  account->slices.visit([](const std::string&, std::unique_ptr<Slice>& s) { destroy_slice(s.get()); });
  account->destroyed = 1;
}

void destroy_server(Server* server) {
  if (!server) return;
  server->accounts.visit([](const std::string&, std::unique_ptr<Account>& a) { destroy_account(a.get()); });
  server->destroyed = 1;
}

int compare_containers(const Slice* a, const Slice* b) {
  if (a == b) return 0;
  const Server* sa = a->account->server;
  const Server* sb = b->account->server;
  if (sa != sb) return sa->name.compare(sb->name);
  if (a->account != b->account) return a->account->name.compare(b->account->name);
  return a->name.compare(b->name);
}

bool register_dimension(const std::string& name, Cell* cell) {
  if (!cell || space().dimensions.find(name)) return false;
  space().dimensions.insert(name, cell);
  return true;
}

Cell* find_dimension(const std::string& name) {
  Cell** c = space().dimensions.find(name);
  return c ? *c : nullptr;
}

Cell* create_dimension_cell(const std::string& name) { return create_cell(dimension_slice(), -1, name); }

Cell* clone_dimension() { return space().clone_dimension; }

}  // namespace cellstore
