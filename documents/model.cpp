/*
 * Finds, makes and tears down the records of the store, and keeps the two lists that hang on a
 * chunk: its uses and its clink ends. The get functions add a missing record and set its back
 * pointer, while the find functions give null for it. Teardown goes from registry to server to
 * account, and strands and clinks take themselves off the chunks' lists as they die, so the chunks
 * must still exist then.
 */
#include <cassert>

#include "documents/model.h"

namespace documents {
namespace {

// Destroys the objects of a name map one by one in name order, then empties it.
template <class Map>
void destroy_in_order(Map& map) {
  for (auto& [name, object] : map) object.reset();
  map.clear();
}

template <class Map>
auto* find_in(const Map& map, const std::string& name) {
  auto it = map.find(name);
  return it == map.end() ? nullptr : it->second.get();
}

// The -1 rule: one more than the greatest id, destroyed ones included; 0 for an empty map.
template <class Map>
int32_t next_id(const Map& map) {
  // With ids 0, 1 and 4 this gives 5: gaps are not filled.
  return map.empty() ? 0 : map.rbegin()->first + 1;
}

void detach(Permascroll& p) {
  // Goes up through the account and the server, so both must still exist. Left alone, last_found
  // could point to a freed permascroll.
  Registry* r = p.account->server->registry;
  if (r->last_found == &p) r->last_found = nullptr;
  p.account = nullptr;
}

}  // namespace

// Leaves entry.chunk to the caller; unlink_use needs it to find the head of the list.
void link_use(Chunk& chunk, Entry& entry) {
  entry.prev_use = nullptr;
  entry.next_use = chunk.uses;
  if (chunk.uses) chunk.uses->prev_use = &entry;
  chunk.uses = &entry;
}

void unlink_use(Entry& entry) {
  if (entry.prev_use) entry.prev_use->next_use = entry.next_use;
  else entry.chunk->uses = entry.next_use;
  if (entry.next_use) entry.next_use->prev_use = entry.prev_use;
  entry.prev_use = entry.next_use = nullptr;
}

End* ends_of(const Chunk& chunk) {
  const auto& heads = chunk.permascroll()->ends;
  if (heads.empty()) return nullptr;
  auto it = heads.find(&chunk);
  return it == heads.end() ? nullptr : it->second;
}

void link_end(End& end) {
  // The lookup adds a null head for a chunk without ends, so its first end gets a null next.
  End*& head = end.chunk->permascroll()->ends[end.chunk];
  end.prev = nullptr;
  end.next = head;
  if (head) head->prev = &end;
  head = &end;
}

void unlink_end(End& end) {
  if (end.prev) {
    end.prev->next = end.next;
  } else {
    // The head is leaving: the map must name the next end, or lose the key with the last one, so
    // that it is empty once no end is left.
    auto& heads = end.chunk->permascroll()->ends;
    if (end.next) heads[end.chunk] = end.next;
    else heads.erase(end.chunk);
  }
  if (end.next) end.next->prev = end.prev;
  end.prev = end.next = nullptr;
}

Permascroll::~Permascroll() {
  assert(ends.empty());
  chunks.for_each([]([[maybe_unused]] const Chunk& c) { assert(!c.uses); });
}

Strand::~Strand() {
  content.clear([](Entry* e) { unlink_use(*e); });
}

// The ends are stored inside these maps, so they must leave the chunks' lists before the maps free
// them.
Clink::~Clink() {
  for (auto& [chunk, end] : from) unlink_end(end);
  for (auto& [chunk, end] : to) unlink_end(end);
}

Strand* Edl::live_strand(int32_t id) {
  auto it = strands.find(id);
  return it == strands.end() || it->second.destroyed ? nullptr : &it->second;
}

Clink* Edl::live_clink(int32_t id) {
  auto it = clinks.find(id);
  return it == clinks.end() || it->second.destroyed ? nullptr : &it->second;
}

int32_t Edl::next_strand_id() const { return next_id(strands); }
int32_t Edl::next_clink_id() const { return next_id(clinks); }

Account::~Account() {
  destroy_in_order(edls);
  // EDLs elsewhere may still share a permascroll, which must not keep a pointer to this account.
  for (auto& [permascroll_name, p] : permascrolls) detach(*p);
  destroy_in_order(permascrolls);
}

Edl* Account::find_edl(const std::string& edl_name) const { return find_in(edls, edl_name); }

Edl& Account::get_edl(const std::string& edl_name) {
  auto& slot = edls[edl_name];
  if (!slot) {
    slot = std::make_unique<Edl>();
    slot->account = this;
    slot->name = edl_name;
  }
  return *slot;
}

bool Account::destroy_edl(const std::string& edl_name) { return edls.erase(edl_name) > 0; }

Permascroll* Account::find_permascroll(const std::string& permascroll_name) const {
  return find_in(permascrolls, permascroll_name);
}

Permascroll& Account::get_permascroll(const std::string& permascroll_name) {
  auto& slot = permascrolls[permascroll_name];
  if (!slot) {
    slot = std::make_shared<Permascroll>();
    slot->account = this;
    slot->server_name = server->name;
    slot->account_name = name;
    slot->name = permascroll_name;
    // Weak, as a shared pointer to itself would keep the permascroll alive for good.
    slot->self = slot;
  }
  return *slot;
}

bool Account::destroy_permascroll(const std::string& permascroll_name) {
  auto it = permascrolls.find(permascroll_name);
  if (it == permascrolls.end()) return false;
  // Actions that name it keep it, and so its chunks, until their EDLs go.
  detach(*it->second);
  // Comes after detach, as it may free the permascroll.
  permascrolls.erase(it);
  return true;
}

Server::~Server() { destroy_in_order(accounts); }

Account* Server::find_account(const std::string& account_name) const {
  return find_in(accounts, account_name);
}

Account& Server::get_account(const std::string& account_name) {
  auto& slot = accounts[account_name];
  if (!slot) {
    slot = std::make_unique<Account>();
    slot->server = this;
    slot->name = account_name;
  }
  return *slot;
}

bool Server::destroy_account(const std::string& account_name) {
  return accounts.erase(account_name) > 0;
}

// Done in the body, while last_found still exists for detach to clear.
Registry::~Registry() { destroy_in_order(servers); }

Server* Registry::find_server(const std::string& server_name) const {
  return find_in(servers, server_name);
}

Server& Registry::get_server(const std::string& server_name) {
  auto& slot = servers[server_name];
  if (!slot) {
    slot = std::make_unique<Server>();
    slot->registry = this;
    slot->name = server_name;
  }
  return *slot;
}

bool Registry::destroy_server(const std::string& server_name) {
  return servers.erase(server_name) > 0;
}

}  // namespace documents
