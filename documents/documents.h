// The document store: what the rest of the program (and the qv binding) may use.
//
// Every change to a strand or clink goes through the EDL's change log, so it can be undone.
// Lookups never create; operations report absence with none, false or an empty result.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "documents/model.h"

namespace documents {

// ---- Permascrolls (permascroll.cpp)

// One new chunk holding `text` up to its first NUL; none when that is empty or the text would
// grow past what 32-bit offsets can count.
Chunk* append(Permascroll& p, std::string_view text);
// The chunk whose span holds `offset`, or none.
Chunk* chunk_containing(const Permascroll& p, int64_t offset);
// Makes a chunk start at `offset`, carrying the split to every strand and clink that shows the
// cut chunk. The chunk that starts there, or none when `offset` lies outside the text.
Chunk* split(Permascroll& p, int64_t offset);
// The same where the chunk holding `offset` is known: no search for it. None when `offset`
// lies outside `c`.
Chunk* split(Chunk& c, int64_t offset);
// The chunks from the one that starts exactly at `start` (none there: nothing) while their start
// is below start + length; a negative length runs to the end. Never splits.
void chunks_from(const Permascroll& p, int64_t start, int64_t length, std::vector<Chunk*>& out);

// ---- Strands (strand.cpp)

// Makes an entry start at `p`; the entry that starts there, or none.
Entry* split(Strand& s, int64_t p);
// The entries from the one that starts exactly at `p` (none there: nothing) while their
// position is below p + length; a negative length runs to the end.
void entries_from(const Strand& s, int64_t p, int64_t length, std::vector<Entry*>& out);
// The chunks of every entry in position order.
void strand_chunks(const Strand& s, std::vector<Chunk*>& out);
int64_t position(const Entry& e);

// The live strand with `id` (-1: the next id), recording a strand-create when there is none.
Strand& get_or_create_strand(Edl& edl, int32_t id);
// Empties the live strand through recorded extracts, then records its destruction.
bool destroy_strand(Edl& edl, int32_t id);

// ---- Sources (source.cpp)

struct Source {
  enum class Form { invalid, permascroll, strand, permascroll_range, strand_range };
  Form form = Form::invalid;
  std::string server, account, name;  // name: the permascroll or the EDL
  int32_t id = 0;                     // strand id
  int32_t start = 0;                  // permascroll start or strand position
  int32_t length = 0;
};

// The source's chunk sequence; false for an invalid source (a missing object is one). Ranges
// are split at both ends first.
bool collect(Registry& r, const Source& source, std::vector<Chunk*>& out);
std::string text(const std::vector<Chunk*>& chunks);

Permascroll* find_permascroll(const Registry& r, const std::string& server,
                              const std::string& account, const std::string& name);
Edl* find_edl(const Registry& r, const std::string& server, const std::string& account,
              const std::string& name);
// The chunk containing `start` if it begins there or is `length` long; never splits.
Chunk* resolve_chunk(const Registry& r, const std::string& server, const std::string& account,
                     const std::string& permascroll, int32_t start, int32_t length);
// Splits the strand at `p` and p + length; the entry that then starts at `p`, or none.
Entry* resolve_strand_chunk(Strand& s, int32_t p, int32_t length);

// ---- Editing (edit.cpp)

// Inserts the chunks of each source in turn at `p`, stopping at the first invalid source.
void insert(Registry& r, Strand& s, int32_t p, const std::vector<Source>& sources);
// Removes the entries from the one that starts at `begin` while below `end`.
void remove(Strand& s, int32_t begin, int32_t end);

// ---- Ranges (ranges.cpp)

struct Range {
  const Permascroll* permascroll = nullptr;
  int32_t start = 0;
  int32_t length = 0;
};

// Joins neighbours of one permascroll where the next starts where the run ends.
void merge_ranges(std::vector<Range>& ranges);
// The merged ranges of a strand's entries whose chunks lie within [first, second); a second
// bound of -1 means no upper bound.
std::vector<Range> strand_ranges(const Strand& s, int32_t first = 0, int32_t second = -1);

// ---- Clinks (clink.cpp)

// The live clink with `id` (-1: the next id), recording a clink-create when there is none.
Clink& get_or_create_clink(Edl& edl, int32_t id);
// Empties the live clink (to ends, from ends, type) through recorded actions, then records its
// destruction.
bool destroy_clink(Edl& edl, int32_t id);
void add_ends(Registry& r, Clink& k, Side side, const Source& source);
void remove_ends(Registry& r, Clink& k, Side side, const Source& source);
// Records a clear of the current type (if any), then a set of `type` unless it is empty.
void set_type(Clink& k, std::string_view type);
// The clinks whose ends hold the chunk, newest first; only those typed `type` when given.
std::vector<Clink*> clinks_of(const Chunk& c, Side side, const std::string* type);
std::vector<Chunk*> ends(const Clink& k, Side side);
// Sorted by server, account, permascroll and start, then merged. With a filter, a clink of
// another type has no ranges.
std::vector<Range> clink_ranges(const Clink& k, Side side, const std::string* filter);

// ---- Change log (change_log.cpp)

// Redoes what is pending, then folds the action into the last one or appends and applies it.
void record(Edl& edl, Action action);
// As record, for a strand-insert of exactly the whole of chunk `c` at a place of its strand that
// no entry straddles (the strand is split there), made while nothing is undone: applying it then
// puts c in without cutting or searching anything.
void record_chunk_insert(Edl& edl, Action&& action, Chunk& c);
// Records the creation (or, with `destroy`, the destruction) of strand or clink `id`; `kind`
// is strand_existence or clink_existence.
void record_existence(Edl& edl, ActionKind kind, int32_t id, bool destroy);
// Applies every undone action again; true if there was any.
bool redo_pending(Edl& edl);
// The action stepped over, as recorded, or none at either end of the log.
const Action* undo(Edl& edl);
const Action* redo(Edl& edl);
// Records a mark unless the last action is one.
void mark(Edl& edl);
// The script-visible name of an action, by its recorded direction.
const char* action_name(const Action& a);
// The type pool text at `index`, up to its NUL.
std::string_view type_text(const Edl& edl, int32_t index);

// ---- Files (edl_file.cpp, permascroll_file.cpp, log_file.cpp), saved by the atomic writer

std::string edl_file_text(const Edl& edl);
std::string edl_log_text(const Edl& edl);
std::string permascroll_text(const Permascroll& p);
bool save_edl(const Edl& edl, const std::string& path);
bool save_edl_log(const Edl& edl, const std::string& path);
bool save_permascroll(const Permascroll& p, const std::string& path);

}  // namespace documents
