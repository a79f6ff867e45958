// How the change log applies strand-content and clink-end actions; nothing else calls these,
// so every change still passes through the log.
#pragma once

#include "documents/documents.h"

namespace documents {

// Inserts the chunks of q from `start` up to start + length at `p`, after splitting q at both
// ends and the strand at `p` (so no split cuts a chunk about to be inserted).
void apply_strand_insert(Strand& s, int64_t p, Permascroll& q, int64_t start, int64_t length);
// Puts the whole chunk c in at `p`, moving every entry at `p` or above up by its length: what
// applying a strand-insert of exactly c's span does once no entry of s straddles p, since c
// then needs no cut and is the only chunk the insert collects.
void apply_chunk_insert(Strand& s, Chunk& c, int64_t p);
// Removes the entries from the one at `p` while their position is below p + length (a negative
// length runs to the end), after splitting q at both ends.
void apply_strand_extract(Strand& s, int64_t p, Permascroll& q, int64_t start, int64_t length);
// Adds (or removes) an end for each chunk of q from `start` up to start + length; no split.
void apply_add_ends(Clink& k, Side side, const Permascroll& q, int64_t start, int64_t length);
void apply_remove_ends(Clink& k, Side side, const Permascroll& q, int64_t start,
                       int64_t length);

}  // namespace documents
