// The cell store: servers, accounts, slices and cells; dimensions, ranks and clones; the slice
// change log with undo and redo. Everything lives for the whole run: destroying a record only
// flags it, so any Cell* stays valid until exit. Every change to cells goes through the change
// log of the cell's slice.
//
// Nothing here raises or reports errors: absence is a null pointer, false or an empty result.
#pragma once

#include "cellstore/log_text.h"
#include "cellstore/table.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace cellstore {

struct Server;
struct Account;
struct Slice;
struct Cell;
struct RankNode;
struct Rank;

// ---------------------------------------------------------------------------------------------
// Records

// A cell's node in one dimension (not the clone dimension). Sorted by dimension address.
struct Position {
  Cell* dimension;
  RankNode* node;
};

// A cell's positions, in dimension order. Most cells stand in one dimension only: that position
// is kept inside the cell, and only a second one moves them all to an array of their own. The
// array's room follows from the count (at least 4, a power of two), so only the count is stored.
class PositionList {
public:
  PositionList() = default;
  PositionList(const PositionList&) = delete;
  PositionList& operator=(const PositionList&) = delete;
  ~PositionList() {
    if (size_ > 1) delete[] many_;
  }

  Position* begin() { return size_ > 1 ? many_ : &one_; }
  Position* end() { return begin() + size_; }
  const Position* begin() const { return size_ > 1 ? many_ : &one_; }
  const Position* end() const { return begin() + size_; }
  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }

  // Puts `p` before `at`; the result points at it. Invalidates other pointers into the list.
  Position* insert(const Position* at, Position p) {
    std::size_t i = static_cast<std::size_t>(at - begin());
    if (size_ == 0) {
      one_ = p;
      size_ = 1;
      return &one_;
    }
    Position* d = many_;
    if (size_ == 1) {
      d = new Position[4];
      d[0] = one_;  // read before the union changes
      many_ = d;
    } else if (size_ >= 4 && (size_ & (size_ - 1)) == 0) {  // full
      d = new Position[std::size_t{size_} * 2];
      std::copy(many_, many_ + size_, d);
      delete[] many_;
      many_ = d;
    }
    std::move_backward(d + i, d + size_, d + size_ + 1);
    d[i] = p;
    ++size_;
    return d + i;
  }
  void erase(const Position* at) {
    std::size_t i = static_cast<std::size_t>(at - begin());
    if (size_ == 2) {  // back inside: the count says where the list lives
      Position keep = many_[1 - i];
      delete[] many_;
      one_ = keep;
    } else if (size_ > 2) {
      std::move(many_ + i + 1, many_ + size_, many_ + i);
    }
    --size_;
  }

private:
  union {
    Position one_{};   // while size_ is at most 1
    Position* many_;   // room for at least max(4, size_ rounded up to a power of two)
  };
  uint32_t size_ = 0;
};

struct Cell {
  Slice* slice = nullptr;
  [[no_unique_address]] PositionList positions;  // ordered by dimension cell identity
  int32_t id = 0;                   // may sit in the last bytes of `positions`, which it leaves free
  int32_t refs = 0;                 // holders: handles, vunits, globals, log records
  uint8_t destroyed = 1;
  uint8_t has_rank_list = 0;        // it has served as a dimension: the cell space lists its ranks
  RankNode* clone_position = nullptr;
  std::string value;                // never holds a NUL byte
};
// Every cell of a long chain is one of these: keep it small.
static_assert(sizeof(void*) != 8 || sizeof(Cell) <= 80);

// One cell's place in the tree of one rank. `ring` is set exactly on the nodes of the cycle a
// ring-closing change made, to the node that follows around the ring.
struct RankNode {
  Cell* cell = nullptr;
  Rank* rank = nullptr;
  RankNode* parent = nullptr;
  RankNode* first_child = nullptr;
  RankNode* last_child = nullptr;
  RankNode* ring = nullptr;
  RankNode* next_sibling = nullptr;  // siblings link one way: the one before is found from the parent
  int32_t log_refs = 0;  // log records naming this node
  mutable uint32_t seen = 0;  // walk stamp: the walks stop at the first node met twice
};
// One per cell and dimension of a long chain: keep it to a cache line.
static_assert(sizeof(void*) != 8 || sizeof(RankNode) <= 64);

// One tree along a dimension; a dimension cell's ranks form a list, newest first (`ranks_of`).
struct Rank {
  Cell* dimension = nullptr;
  RankNode* head = nullptr;  // the root; on a ring, the node at which the ring was closed
  RankNode* tail = nullptr;  // end of the last-child path from the head; the head on a ring
  Rank* next = nullptr;
  Rank* previous = nullptr;
};

using CellTable = HashTable<int32_t, Cell*, IdHash>;

enum class RecordKind : int16_t { create = 1, edit = 2, link = 3, insert = 4, mark = 5 };

// Where an edit record's text goes in the value, and how long it is in the log text.
struct EditPlace {
  int32_t position;  // byte index into the value
  uint32_t length;
};

// One change-log record. Direction 0 is the first name of each pair (create, edit, link, insert,
// mark), 1 the inverse (destroy, unedit, unlink, extract).
struct LogRecord {
  RecordKind kind = RecordKind::mark;
  uint16_t direction = 0;
  uint32_t text_offset = 0;  // edit: where the text lies in the slice's log text
  union {
    Cell* cell;      // create, edit
    RankNode* node;  // link: parent; insert: node placed; extract: node cut out
  } first{nullptr};
  union {
    RankNode* node;   // link: child; insert: node placed before; extract: its last child
    EditPlace edit;   // edit
  } second{nullptr};
};

struct Slice {
  Account* account = nullptr;
  CellTable cells;
  uint8_t destroyed = 0;
  std::string name;
  LogText log_text;
  ChunkedArray<LogRecord> log;  // records never move, so undo and redo can hand them out
  std::size_t log_position = 0;  // records below it are applied
  int32_t last_id = 0;

  Slice() = default;
  Slice(const Slice&) = delete;
  Slice& operator=(const Slice&) = delete;
  ~Slice();
};

struct Account {
  Server* server = nullptr;
  HashTable<std::string, std::unique_ptr<Slice>, NameHash> slices;
  std::string name;
  uint8_t destroyed = 0;
};

struct Server {
  HashTable<std::string, std::unique_ptr<Account>, NameHash> accounts;
  std::string name;
  uint8_t destroyed = 0;
};

// The one cell space of the process, made during static initialisation with server "",
// account "", slice "" and the clone dimension cell 1 "d.clone" in it.
struct CellSpace {
  HashTable<std::string, std::unique_ptr<Server>, NameHash> servers;
  HashTable<std::string, Cell*, NameHash> dimensions;  // dimkeys
  Cell* clone_dimension = nullptr;                     // held (one reference) for the run
  // The front of each dimension cell's rank list. Only cells serving as dimensions have one, so
  // the lists start here rather than in every cell; the last one used is kept at hand.
  HashTable<const Cell*, Rank*, AddressHash<Cell>> rank_lists;
  const Cell* last_dimension = nullptr;
  Rank** last_rank_list = nullptr;
  uint32_t walk_stamp = 0;  // the last stamp a walk gave its nodes; wrapping round clears them all
  // Called after each record is logged, when set. Each slice keeps its own log; this is where
  // the order of changes across slices can be followed.
  void (*log_listener)(Slice* slice, const LogRecord& record) = nullptr;

  CellSpace();
  CellSpace(const CellSpace&) = delete;
  CellSpace& operator=(const CellSpace&) = delete;
  ~CellSpace();
};

CellSpace& space();
// Replaces the store with a fresh one as made at start, for runs that need a clean store per
// case (fuzzing). Every pointer and CellRef into the old store is left dangling: nothing may
// hold one.
void renew_space();

// Holds one reference on a cell (or none). Safe to destroy after the store is torn down.
class CellRef {
public:
  CellRef() = default;
  explicit CellRef(Cell* c) : c_(c) { if (c_) ++c_->refs; }
  CellRef(const CellRef& o) : CellRef(o.c_) {}
  CellRef(CellRef&& o) noexcept : c_(o.c_) { o.c_ = nullptr; }
  CellRef& operator=(CellRef o) noexcept { std::swap(c_, o.c_); return *this; }
  ~CellRef() { release(c_); }

  Cell* get() const { return c_; }
  Cell* operator->() const { return c_; }
  explicit operator bool() const { return c_ != nullptr; }
  friend bool operator==(const CellRef& a, const CellRef& b) { return a.c_ == b.c_; }

  // Drops one reference on `c` unless the store is already gone.
  static void release(Cell* c);

private:
  Cell* c_ = nullptr;
};

// ---------------------------------------------------------------------------------------------
// Servers, accounts, slices and cells

// Create returns the record of that name, reviving it when destroyed (what lies below stays as
// it is), else a new empty one; null without a container.
Server* create_server(const std::string& name);
Account* create_account(Server* server, const std::string& name);
Slice* create_slice(Account* account, const std::string& name);
// The live record of that name, or null.
Server* find_server(const std::string& name);
Account* find_account(const Server* server, const std::string& name);
Slice* find_slice(const Account* account, const std::string& name);
// Server "", account "", slice `name`, each created as needed.
Slice* default_chain_slice(const std::string& name);
// The dimension slice: server "", account "", slice "0.db".
Slice* dimension_slice();

// Id -1 takes the next automatic id. A live cell with the id is returned unchanged; otherwise
// the destroyed record with the id is revived, or a new one made; its creation and the value
// (when not empty) are logged. Null without a slice, and for -1 once the largest id is taken.
Cell* create_cell(Slice* slice, int32_t id, std::string_view value = {});
Cell* find_cell(const Slice* slice, int32_t id);
// Disconnects the cell everywhere, empties it and flags it destroyed, all logged. False when no
// live cell has the id.
bool destroy_cell(Slice* slice, int32_t id);
// Logs removal of the clone head's old value and insertion of `text` (when not empty).
void set_value(Cell* cell, std::string_view text);
// The value through the clone head.
const std::string& value_of(const Cell* cell);
// Asks for the cell's record ahead of its use: a walk over the cells of a large scene, known in
// advance, otherwise waits on memory for each.
inline void prefetch_cell(const Cell* cell) {
  __builtin_prefetch(cell, 1);
  __builtin_prefetch(reinterpret_cast<const char*>(cell) + sizeof(Cell) - 1, 1);
}

// Clear every slice below and flag the records destroyed; not undoable.
void destroy_slice(Slice* slice);
void destroy_account(Account* account);
void destroy_server(Server* server);

// Orders slices by server, then account, then slice name (bytes unsigned, shorter prefix
// first): <0, 0 or >0. Equal names mean the same slice.
int compare_containers(const Slice* a, const Slice* b);

// ---------------------------------------------------------------------------------------------
// Dimensions

// Enters `cell` under `name` unless the name is taken; whether it entered it.
bool register_dimension(const std::string& name, Cell* cell);
// The cell registered under `name`, or null. The clone dimension is found only when registered.
Cell* find_dimension(const std::string& name);
// A new cell of the dimension slice (automatic id) whose value is `name`; not registered.
Cell* create_dimension_cell(const std::string& name);
Cell* clone_dimension();

// ---------------------------------------------------------------------------------------------
// Ranks

enum class Dir : uint8_t { pos, neg };

// The ranks of dimension `dim`, newest first (follow `next`); null when it has none.
Rank* ranks_of(const Cell* dim);
// The node of `cell` along `dim` (the clone position for the clone dimension), or null.
RankNode* position_of(const Cell* cell, const Cell* dim);
// As position_of, making a node heading a new rank of its own when there is none. Null when
// either is missing.
RankNode* position_for(Cell* cell, Cell* dim);

// Pre-order successor and predecessor. Both always end: a search that would go round a ring
// forever gives null (successor) or stops before meeting a ring node again (predecessor).
RankNode* next_position(const RankNode* node);
RankNode* previous_position(const RankNode* node);
RankNode* step_position(const RankNode* node, Dir dir);

// The neighbour cell along `dim`, or null. Cheap: the renderer's walks use these.
Cell* next_cell(const Cell* cell, const Cell* dim);
Cell* previous_cell(const Cell* cell, const Cell* dim);
Cell* step_cell(const Cell* cell, const Cell* dim, Dir dir);

// Appends the cells that follow `node` in `dir` (node excluded), at most `limit` of them unless
// limit is -1. The walk stops at none, at its start, or at the first node it meets a second time.
void following(const RankNode* node, Dir dir, int32_t limit, std::vector<Cell*>& out);

// Logged changes of connections (each record in the slice of the cell whose node it moves).
// `link` (n, null) is `unlink`.
void link(RankNode* n, RankNode* p);
void unlink(RankNode* n);
void attach_under(RankNode* n, RankNode* p);
void insert_before(RankNode* n, RankNode* s);
void detach(RankNode* n);
// Detaches the cell's node and cuts it loose from parent and children; false without a node.
bool disconnect(Cell* cell, Cell* dim);

// A value argument of the rank operations: an existing cell, or the text of a new one.
struct RankValue {
  Cell* cell = nullptr;
  std::string text;
};

// The rank operations offered to scripts. Each returns the last cell placed (brek: the cell
// itself without values); null without cell or dimension. A text value for which the slice has
// no automatic id left ends the placing there.
Cell* brek(Cell* cell, Cell* dim, Dir dir, std::span<const RankValue> values);
Cell* insert(Cell* cell, Cell* dim, Dir dir, std::span<const RankValue> values);
Cell* append(Cell* cell, Cell* dim, Dir dir, std::span<const RankValue> values);
void remove(Cell* cell, Cell* dim);
Cell* next(const Cell* cell, const Cell* dim, Dir dir);
// Tail (pos) or head (neg) of the cell's rank; the cell itself without a node.
Cell* last(Cell* cell, const Cell* dim, Dir dir);
// The cell, then the cells following it posward.
void rank(Cell* cell, const Cell* dim, std::vector<Cell*>& out);
// Dimension cells of the positions, in their order, then the clone dimension.
void dimensions_of(const Cell* cell, std::vector<Cell*>& out);

// ---------------------------------------------------------------------------------------------
// Clones

// The head of the cell's clone rank; the cell itself without a clone position.
inline Cell* clone_head_of(Cell* cell) {
  return cell && cell->clone_position ? cell->clone_position->rank->head->cell : cell;
}
inline const Cell* clone_head_of(const Cell* cell) { return clone_head_of(const_cast<Cell*>(cell)); }
// With a head: makes `cell` a clone of `head`. Without: detaches the cell's clone position.
void set_clone_head(Cell* cell, Cell* head);
// The clone rank in pre-order from its head; empty without a clone position.
void clone_family(Cell* cell, std::vector<Cell*>& out);

// ---------------------------------------------------------------------------------------------
// Slice change log

// Redoes whatever was undone, then appends the record and applies it. The record's references
// (cell or nodes) are taken here.
void log(Slice* slice, const LogRecord& record);
// Undoes the record before the position / redoes the one at it; that record, or null.
const LogRecord* undo(Slice* slice);
const LogRecord* redo(Slice* slice);
// Logs a mark unless the last record already is one.
void mark(Slice* slice);
// Destroys every cell, discards the log (giving back its references, freeing nodes nothing
// names) and resets the last id. Not undoable.
void clear_slice(Slice* slice);
// The part of a slice's name after its last "/": default file names made from it stay in the
// current directory, whatever a file named the slice.
std::string file_stem(const Slice& slice);
// Writes one line per record ("CREATE 1", "EDIT 0 (abc)", ...) to `path`, or to
// "<file stem>.slicelog" when `path` is null. False when the file cannot be written.
bool write_slice_log(const Slice* slice, const std::string* path);
// The text an edit record inserts or removes.
std::string_view record_text(const Slice* slice, const LogRecord& record);

}  // namespace cellstore
