// Records of the document store: registry > server > account > permascrolls and EDLs >
// strands and clinks, with the chunks, strand chunks and clink ends that tie them together.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "documents/position_tree.h"
#include "documents/text_store.h"

namespace documents {

struct Account;
struct Chunk;
struct Clink;
struct Edl;
struct Permascroll;
struct Registry;
struct Server;
struct Strand;

// One strand chunk: an item of its strand's content and a node of its chunk's use list. Its
// strand is the owner of its leaf (strand_of): half a cache line each, strand chunks never
// straddle two. A chunk's first strand chunk mostly lives in the chunk's own line (Chunk::use).
struct Entry {
  // Positions move with every insert before them and a strand may be longer than 2^31 bytes.
  using PositionKey = int64_t;

  PositionTreeNode<Entry>* leaf = nullptr;  // the leaf of its strand's content that holds it
  Chunk* chunk = nullptr;
  Entry* prev_use = nullptr;
  Entry* next_use = nullptr;

  // Whether it lives in its strand's pool rather than in its chunk.
  bool pooled() const;
};

enum class Side { from, to };

// One member of a clink's from set or to set, and a node of its chunk's list of ends. The
// chunk's from-list and to-list are the ends of that list on each side.
struct End {
  Clink* clink = nullptr;
  Chunk* chunk = nullptr;
  End* prev = nullptr;
  End* next = nullptr;
  Side side = Side::from;  // the set it belongs to
};

// A strand's strand chunks by position.
using Content = PositionTree<Entry>;
// A permascroll's chunks by start; starts never move.
using ChunkMap = PositionTree<Chunk>;

// One cache line with room for one strand chunk: a large document has about as many chunks as
// strand chunks, mostly one strand chunk per chunk, and an edit at a random place reads a
// strand chunk and then its chunk, which thus come in one read from memory instead of two in a
// row. Its permascroll is the owner of its leaf, its bytes lie at its start in the
// permascroll's text store, and the few chunks in clinks have their ends listed apart
// (ends_of).
struct alignas(64) Chunk {
  // Starts never move and lie below 2^31.
  using PositionKey = int32_t;

  int32_t start = 0;
  int32_t size = 0;       // byte count
  Entry* uses = nullptr;  // strand chunks showing this chunk, newest first
  PositionTreeNode<Chunk>* leaf = nullptr;  // the leaf of its permascroll's map that holds it
  uint64_t serial = 0;  // creation order: the chunk's identity in clink sets
  // Storage for one of its strand chunks, taken while it names a leaf.
  Entry use;

  Permascroll* permascroll() const { return static_cast<Permascroll*>(leaf->owner); }
  // Where a new strand chunk of this chunk goes: its own storage while free, else the pool's.
  Entry* free_use_storage() { return use.leaf ? nullptr : &use; }
  bool pooled() const { return true; }  // chunks always come from their map's pool
  std::string_view text() const;
  int32_t length() const { return size; }
  int64_t end() const { return int64_t{start} + length(); }
};
static_assert(sizeof(Chunk) == 64);

// Clink sets are ordered by chunk identity, which is stable from run to run.
struct ChunkOrder {
  bool operator()(const Chunk* a, const Chunk* b) const { return a->serial < b->serial; }
};
using EndSet = std::map<Chunk*, End, ChunkOrder>;

// A permascroll is shared by its account and by every EDL whose change log names it. Since
// every strand chunk and clink end of an EDL comes from one of that EDL's actions, its chunks
// outlive every reference to them even after the permascroll has left its account.
struct Permascroll {
  Account* account = nullptr;  // none once destroyed
  std::string server_name;
  std::string account_name;
  std::string name;
  TextStore text;
  ChunkMap chunks;
  // The head of each chunk's list of ends in clinks' from sets and to sets, newest first; only
  // chunks with ends are here.
  std::unordered_map<const Chunk*, End*> ends;
  std::weak_ptr<Permascroll> self;

  Permascroll() { chunks.set_owner(this); }
  Permascroll(const Permascroll&) = delete;
  Permascroll& operator=(const Permascroll&) = delete;
  ~Permascroll();

  // The chunk with the greatest start; none while there are none.
  Chunk* last() const { return chunks.last(); }
  int64_t size() const { return last() ? last()->end() : 0; }
};

struct Strand {
  Edl* edl = nullptr;
  int32_t id = 0;
  bool destroyed = false;
  Content content;

  Strand() { content.set_owner(this); }
  Strand(const Strand&) = delete;
  Strand& operator=(const Strand&) = delete;
  ~Strand();
};

struct Clink {
  Edl* edl = nullptr;
  int32_t id = 0;
  std::string type;
  int32_t type_index = 0;
  EndSet from;
  EndSet to;
  bool destroyed = false;

  Clink() = default;
  Clink(const Clink&) = delete;
  Clink& operator=(const Clink&) = delete;
  ~Clink();
};

enum class ActionKind : int16_t {
  strand_existence,
  strand_content,
  clink_existence,
  clink_type,
  clink_to,
  clink_from,
  mark,
};

// Half a cache line: a long log is written once and seldom read again, and every byte it takes
// pushes the strands being edited out of the cache. Each kind uses one member of each union.
struct Action {
  ActionKind kind = ActionKind::mark;
  int16_t direction = 0;  // 0 forward, anything else reverse
  union {
    int32_t id = 0;      // strand or clink id of the existence kinds
    int32_t position;    // strand content
    int32_t type_index;  // clink type
  };
  union {
    Strand* strand = nullptr;  // strand content
    Clink* clink;              // clink type and ends
  };
  Permascroll* permascroll = nullptr;  // kept alive by the action's EDL (Edl::held)
  int32_t start = 0;
  int32_t length = 0;

  bool forward() const { return direction == 0; }
};
static_assert(sizeof(Action) == 32);

struct Edl {
  Account* account = nullptr;
  std::string name;
  size_t position = 0;  // actions before it are applied
  // Grown block by block, never copied: a long log costs a new action no more than a short one.
  std::deque<Action> actions;
  // Every permascroll an action names, kept alive with the log. Declared before the strands and
  // clinks so that it outlives them: they unlink from its chunks on destruction. An EDL's
  // actions mostly name the one permascroll the last one named, which is checked first.
  std::map<const Permascroll*, std::shared_ptr<Permascroll>> held;
  const Permascroll* last_held = nullptr;
  std::map<int32_t, Strand> strands;
  std::map<int32_t, Clink> clinks;
  std::string type_pool;

  Edl() = default;
  Edl(const Edl&) = delete;
  Edl& operator=(const Edl&) = delete;

  Strand* live_strand(int32_t id);
  Clink* live_clink(int32_t id);
  int32_t next_strand_id() const;
  int32_t next_clink_id() const;
};

struct Account {
  Server* server = nullptr;
  std::string name;
  std::map<std::string, std::unique_ptr<Edl>> edls;
  std::map<std::string, std::shared_ptr<Permascroll>> permascrolls;

  Account() = default;
  Account(const Account&) = delete;
  Account& operator=(const Account&) = delete;
  ~Account();

  Edl* find_edl(const std::string& edl_name) const;
  Edl& get_edl(const std::string& edl_name);
  bool destroy_edl(const std::string& edl_name);
  Permascroll* find_permascroll(const std::string& permascroll_name) const;
  Permascroll& get_permascroll(const std::string& permascroll_name);
  bool destroy_permascroll(const std::string& permascroll_name);
};

struct Server {
  Registry* registry = nullptr;
  std::string name;
  std::map<std::string, std::unique_ptr<Account>> accounts;

  Server() = default;
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;
  ~Server();

  Account* find_account(const std::string& account_name) const;
  Account& get_account(const std::string& account_name);
  bool destroy_account(const std::string& account_name);
};

struct Registry {
  std::map<std::string, std::unique_ptr<Server>> servers;
  // The permascroll the last lookup by names found, while it is in its account: typing looks
  // the same one up for every keystroke.
  mutable Permascroll* last_found = nullptr;

  Registry() = default;
  Registry(const Registry&) = delete;
  Registry& operator=(const Registry&) = delete;
  ~Registry();

  Server* find_server(const std::string& server_name) const;
  Server& get_server(const std::string& server_name);
  bool destroy_server(const std::string& server_name);
};

// Names of the objects an EDL, strand or clink belongs to.
inline const std::string& server_name(const Edl& e) { return e.account->server->name; }
inline const std::string& account_name(const Edl& e) { return e.account->name; }

inline Strand& strand_of(const Entry& e) { return *static_cast<Strand*>(e.leaf->owner); }
// Compared as addresses: nothing is read through `chunk`, which a bare tree's items may use
// for a tag of their own.
inline bool Entry::pooled() const {
  return reinterpret_cast<uintptr_t>(this) != reinterpret_cast<uintptr_t>(chunk) + offsetof(Chunk, use);
}
inline std::string_view Chunk::text() const {
  return permascroll()->text.view(static_cast<size_t>(start), static_cast<size_t>(size));
}
static_assert(sizeof(Entry) == 32);

// The chunk's use lists, newest first.
void link_use(Chunk& chunk, Entry& entry);
void unlink_use(Entry& entry);
// The chunk's list of clink ends, newest first; none when it has none.
End* ends_of(const Chunk& chunk);
// Puts `end`, whose chunk and side are set, at the head of its chunk's list of ends.
void link_end(End& end);
void unlink_end(End& end);

}  // namespace documents

#include "documents/position_tree_visit.h"
