// Pieces shared by the store's own files: the primitive changes that only the change log
// applies, record makers, and node bookkeeping.
#pragma once

#include "cellstore/cellstore.h"

namespace cellstore {

// The cell space, set as soon as its making starts. Code that holds a record of the store reads
// it directly: it cannot run before the space exists.
extern CellSpace* the_space;

// Primitive changes; each is the exact inverse of its pair. They check their preconditions and
// do nothing when a state they need is missing, so a replayed log never crashes.
void apply_link(RankNode* parent, RankNode* node);
void apply_unlink(RankNode* node);
void apply_insert(RankNode* a, RankNode* b);
void apply_extract(RankNode* a);

// A node of its own heading a new rank at the front of the dimension's rank list.
RankNode* make_position(Cell* cell, Cell* dim);
// Takes a node without parent or children out of its cell and frees it with its rank.
void free_position(RankNode* node);

// Redoes every undone record of the slice, so that what a change inspects is what it logs over;
// whether it redid anything.
bool redo_undone(Slice* slice);
inline bool settle(Slice* slice) { return slice && slice->log_position < slice->log.size() && redo_undone(slice); }

// End of the last-child path below `node`; the rank's head when that path goes round a ring.
RankNode* follow_last(RankNode* node);
// The node's child in its own slice (always its last child), or null.
RankNode* own_slice_child(const RankNode* node);

// Logging in two steps, the record filled in place between them: `open_record` redoes what was
// undone and appends a mark record, `commit_record` takes the filled record's references,
// applies it and counts it, as `log` does; nothing else is logged in the slice between the two.
// A record copied from one just written elsewhere is read wider than it was written, and the
// read waits for the writes to reach the cache: on the paths that log for every cell, that wait
// was a large part of making one.
inline LogRecord& open_record(Slice* slice) {
  settle(slice);
  return slice->log.emplace_back();
}
void commit_record(Slice* slice, LogRecord& record);
// As commit_record for an edit record (direction 0) whose text is `text`, already in the log
// text and not part of the value it goes into: the value takes it without looking it up there.
void commit_edit(Slice* slice, LogRecord& record, std::string_view text);

// Record makers: log the record in the slice of the cell whose node moves.
void log_link(RankNode* parent, RankNode* child);
void log_unlink(RankNode* child);

}  // namespace cellstore
