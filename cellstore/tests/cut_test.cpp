// Cutting a rank in two relabels only the smaller part. Whichever part that is, the rank list
// order, heads, tails, ring marks and trees read as the table has them, after the cuts and after
// each undo and each redo.
#include "cellstore/tests/helpers.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>

namespace cellstore {
namespace {

using namespace cellstore::testing;

// One row of the table: the cutting steps and the text they must lead to.
struct Cut {
  // Ends the GoogleTest name of the case, so it must be unique and hold only letters, digits and
  // underscores.
  const char* name;
  // Builds the ranks from the named cells (slice "s1" unless marked) and cuts.
  std::function<void(std::map<char, Cell*>&, Cell*)> run;
  const char* history;  // the picture after the cuts, then after each undo and each redo
};

// The dimension's rank list front to back: each rank as head:tail, the cells whose node names
// it, in pre-order, then the ring marks as cell>successor.
std::string picture(const std::map<char, Cell*>& cells, Cell* dim) {
  std::string out;
  for (const Rank* r = ranks_of(dim); r; r = r->next) {
    out += r->head->cell->value + ":" + r->tail->cell->value + "[";
    std::vector<Cell*> walk;
    rank(r->head->cell, dim, walk);
    // The walk follows the tree links, while the label is what the node itself says. A cell
    // reached from this head whose node names another rank gets a "!", which no row of the table
    // contains.
    for (Cell* c : walk) out += position_of(c, dim)->rank == r ? c->value : "!" + c->value;
    std::size_t members = 0;
    // The opposite mismatch, a cell that names this rank but is not reached from its head, shows
    // as a count: a walk of abc with d still naming the rank reads [abc#4]. Cells without a node
    // in this dimension are passed over.
    for (const auto& [name, c] : cells) members += position_of(c, dim) && position_of(c, dim)->rank == r;
    if (members != walk.size()) out += "#" + std::to_string(members);
    out += "] ";
  }
  // Ring marks come in the map's key order, so a ring walked as cdeab still lists a>b first.
  for (const auto& [name, c] : cells)
    if (RankNode* n = position_of(c, dim); n && n->ring) out += c->value + ">" + n->ring->cell->value + " ";
  return out;
}

// Hangs each named cell under the one before it, one logged link per pair. Repeating the first
// name at the end closes a ring: "abcda" ends by hanging a under d. `names` needs at least one
// character, since x[1] is read at once, and its cells must be in the map already, as operator[]
// would enter a null cell for a new name.
void chain(std::map<char, Cell*>& c, Cell* dim, const char* names) {
  for (const char* x = names; x[1]; ++x) hang(c[x[1]], c[x[0]], dim);
}

// A row with n records in the log of slice s1 holds 1 + 2n pictures, with a bar before each but
// the first: UnlinkNearTheHead logs seven links and one unlink, so 17. The part that a cut takes
// from its parent goes to the front of the rank list and the other part keeps its place; undoing a
// link does the same. In the middle picture the links of s1 are undone, yet their cells still
// stand there as ranks, because making a node is not logged.
const Cut cuts[] = {
    {"UnlinkNearTheHead",
     [](auto& c, Cell* d) {
       chain(c, d, "abcdefgh");
       unlink(at(c['b'], d));
     },
     "b:h[bcdefgh] a:a[a] "
     "|a:h[abcdefgh] "
     "|h:h[h] a:g[abcdefg] "
     "|g:g[g] h:h[h] a:f[abcdef] "
     "|f:f[f] g:g[g] h:h[h] a:e[abcde] "
     "|e:e[e] f:f[f] g:g[g] h:h[h] a:d[abcd] "
     "|d:d[d] e:e[e] f:f[f] g:g[g] h:h[h] a:c[abc] "
     "|c:c[c] d:d[d] e:e[e] f:f[f] g:g[g] h:h[h] a:b[ab] "
     "|b:b[b] c:c[c] d:d[d] e:e[e] f:f[f] g:g[g] h:h[h] a:a[a] "
     "|c:c[c] d:d[d] e:e[e] f:f[f] g:g[g] h:h[h] a:b[ab] "
     "|d:d[d] e:e[e] f:f[f] g:g[g] h:h[h] a:c[abc] "
     "|e:e[e] f:f[f] g:g[g] h:h[h] a:d[abcd] "
     "|f:f[f] g:g[g] h:h[h] a:e[abcde] "
     "|g:g[g] h:h[h] a:f[abcdef] "
     "|h:h[h] a:g[abcdefg] "
     "|a:h[abcdefgh] "
     "|b:h[bcdefgh] a:a[a] "},
    {"UnlinkNearTheTail",
     [](auto& c, Cell* d) {
       chain(c, d, "abcdefgh");
       unlink(at(c['g'], d));
     },
     "g:h[gh] a:f[abcdef] "
     "|a:h[abcdefgh] "
     "|h:h[h] a:g[abcdefg] "
     "|g:g[g] h:h[h] a:f[abcdef] "
     "|f:f[f] g:g[g] h:h[h] a:e[abcde] "
     "|e:e[e] f:f[f] g:g[g] h:h[h] a:d[abcd] "
     "|d:d[d] e:e[e] f:f[f] g:g[g] h:h[h] a:c[abc] "
     "|c:c[c] d:d[d] e:e[e] f:f[f] g:g[g] h:h[h] a:b[ab] "
     "|b:b[b] c:c[c] d:d[d] e:e[e] f:f[f] g:g[g] h:h[h] a:a[a] "
     "|c:c[c] d:d[d] e:e[e] f:f[f] g:g[g] h:h[h] a:b[ab] "
     "|d:d[d] e:e[e] f:f[f] g:g[g] h:h[h] a:c[abc] "
     "|e:e[e] f:f[f] g:g[g] h:h[h] a:d[abcd] "
     "|f:f[f] g:g[g] h:h[h] a:e[abcde] "
     "|g:g[g] h:h[h] a:f[abcdef] "
     "|h:h[h] a:g[abcdefg] "
     "|a:h[abcdefgh] "
     "|g:h[gh] a:f[abcdef] "},
    {"UnlinkInTheMiddle",
     [](auto& c, Cell* d) {
       chain(c, d, "abcdefgh");
       // Four cells on each side, so neither part is the smaller.
       unlink(at(c['e'], d));
     },
     "e:h[efgh] a:d[abcd] "
     "|a:h[abcdefgh] "
     "|h:h[h] a:g[abcdefg] "
     "|g:g[g] h:h[h] a:f[abcdef] "
     "|f:f[f] g:g[g] h:h[h] a:e[abcde] "
     "|e:e[e] f:f[f] g:g[g] h:h[h] a:d[abcd] "
     "|d:d[d] e:e[e] f:f[f] g:g[g] h:h[h] a:c[abc] "
     "|c:c[c] d:d[d] e:e[e] f:f[f] g:g[g] h:h[h] a:b[ab] "
     "|b:b[b] c:c[c] d:d[d] e:e[e] f:f[f] g:g[g] h:h[h] a:a[a] "
     "|c:c[c] d:d[d] e:e[e] f:f[f] g:g[g] h:h[h] a:b[ab] "
     "|d:d[d] e:e[e] f:f[f] g:g[g] h:h[h] a:c[abc] "
     "|e:e[e] f:f[f] g:g[g] h:h[h] a:d[abcd] "
     "|f:f[f] g:g[g] h:h[h] a:e[abcde] "
     "|g:g[g] h:h[h] a:f[abcdef] "
     "|h:h[h] a:g[abcdefg] "
     "|a:h[abcdefgh] "
     "|e:h[efgh] a:d[abcd] "},
    {"UnlinkBetweenOtherRanks",
     [](auto& c, Cell* d) {
       // Makes a rank of one. New ranks go to the front of the list, so p, made first, ends at the
       // back, q stands between the two chains and r before both.
       at(c['p'], d);
       chain(c, d, "abcdef");
       at(c['q'], d);
       chain(c, d, "ghi");
       at(c['r'], d);
       unlink(at(c['b'], d));
       unlink(at(c['h'], d));
     },
     "h:i[hi] b:f[bcdef] r:r[r] g:g[g] q:q[q] a:a[a] p:p[p] "
     "|b:f[bcdef] r:r[r] g:i[ghi] q:q[q] a:a[a] p:p[p] "
     "|r:r[r] g:i[ghi] q:q[q] a:f[abcdef] p:p[p] "
     "|i:i[i] r:r[r] g:h[gh] q:q[q] a:f[abcdef] p:p[p] "
     "|h:h[h] i:i[i] r:r[r] g:g[g] q:q[q] a:f[abcdef] p:p[p] "
     "|f:f[f] h:h[h] i:i[i] r:r[r] g:g[g] q:q[q] a:e[abcde] p:p[p] "
     "|e:e[e] f:f[f] h:h[h] i:i[i] r:r[r] g:g[g] q:q[q] a:d[abcd] p:p[p] "
     "|d:d[d] e:e[e] f:f[f] h:h[h] i:i[i] r:r[r] g:g[g] q:q[q] a:c[abc] p:p[p] "
     "|c:c[c] d:d[d] e:e[e] f:f[f] h:h[h] i:i[i] r:r[r] g:g[g] q:q[q] a:b[ab] p:p[p] "
     "|b:b[b] c:c[c] d:d[d] e:e[e] f:f[f] h:h[h] i:i[i] r:r[r] g:g[g] q:q[q] a:a[a] p:p[p] "
     "|c:c[c] d:d[d] e:e[e] f:f[f] h:h[h] i:i[i] r:r[r] g:g[g] q:q[q] a:b[ab] p:p[p] "
     "|d:d[d] e:e[e] f:f[f] h:h[h] i:i[i] r:r[r] g:g[g] q:q[q] a:c[abc] p:p[p] "
     "|e:e[e] f:f[f] h:h[h] i:i[i] r:r[r] g:g[g] q:q[q] a:d[abcd] p:p[p] "
     "|f:f[f] h:h[h] i:i[i] r:r[r] g:g[g] q:q[q] a:e[abcde] p:p[p] "
     "|h:h[h] i:i[i] r:r[r] g:g[g] q:q[q] a:f[abcdef] p:p[p] "
     "|i:i[i] r:r[r] g:h[gh] q:q[q] a:f[abcdef] p:p[p] "
     "|r:r[r] g:i[ghi] q:q[q] a:f[abcdef] p:p[p] "
     "|b:f[bcdef] r:r[r] g:i[ghi] q:q[q] a:a[a] p:p[p] "
     "|h:i[hi] b:f[bcdef] r:r[r] g:g[g] q:q[q] a:a[a] p:p[p] "},
    {"UnlinkAboveABranchOfAnotherSlice",
     [](auto& c, Cell* d) {
       chain(c, d, "abcde");
       // X, Y and Z are in slice s2, and a link is logged in the child's slice, so undoing s1
       // leaves this branch under c. X enters in front of d, and the walk reads cXYZde; Z becomes
       // the tail only once d's link is undone.
       chain(c, d, "cXYZ");
       unlink(at(c['c'], d));
     },
     "c:e[cXYZde] a:b[ab] "
     "|a:e[abcXYZde] "
     "|e:e[e] a:d[abcXYZd] "
     "|d:d[d] e:e[e] a:Z[abcXYZ] "
     "|c:Z[cXYZ] d:d[d] e:e[e] a:b[ab] "
     "|b:b[b] c:Z[cXYZ] d:d[d] e:e[e] a:a[a] "
     "|c:Z[cXYZ] d:d[d] e:e[e] a:b[ab] "
     "|d:d[d] e:e[e] a:Z[abcXYZ] "
     "|e:e[e] a:d[abcXYZd] "
     "|a:e[abcXYZde] "
     "|c:e[cXYZde] a:b[ab] "},
    {"UnlinkABranchOffTheTailPath",
     [](auto& c, Cell* d) {
       chain(c, d, "abcde");
       chain(c, d, "bXYZ");
       // Logged in s2 with X, so the loops over s1 never undo this cut: the row has nine pictures,
       // for the four links of s1 alone.
       unlink(at(c['X'], d));
     },
     "X:Z[XYZ] a:e[abcde] "
     "|e:e[e] X:Z[XYZ] a:d[abcd] "
     "|d:d[d] e:e[e] X:Z[XYZ] a:c[abc] "
     "|c:c[c] d:d[d] e:e[e] X:Z[XYZ] a:b[ab] "
     "|b:b[b] c:c[c] d:d[d] e:e[e] X:Z[XYZ] a:a[a] "
     "|c:c[c] d:d[d] e:e[e] X:Z[XYZ] a:b[ab] "
     "|d:d[d] e:e[e] X:Z[XYZ] a:c[abc] "
     "|e:e[e] X:Z[XYZ] a:d[abcd] "
     "|X:Z[XYZ] a:e[abcde] "},
    {"UnlinkALongBranchOffARing",
     [](auto& c, Cell* d) {
       // The last link turns the chain into a ring of four, which reads with a as both head and
       // tail; undoing it gives a:d again.
       chain(c, d, "abcda");
       chain(c, d, "bXYZWV");
       // The five cells cut off outnumber the ring of four, whose marks must stay unchanged.
       unlink(at(c['X'], d));
     },
     "X:V[XYZWV] a:a[abcd] a>b b>c c>d d>a "
     "|X:V[XYZWV] a:d[abcd] "
     "|d:d[d] X:V[XYZWV] a:c[abc] "
     "|c:c[c] d:d[d] X:V[XYZWV] a:b[ab] "
     "|b:b[b] c:c[c] d:d[d] X:V[XYZWV] a:a[a] "
     "|c:c[c] d:d[d] X:V[XYZWV] a:b[ab] "
     "|d:d[d] X:V[XYZWV] a:c[abc] "
     "|X:V[XYZWV] a:d[abcd] "
     "|X:V[XYZWV] a:a[abcd] a>b b>c c>d d>a "},
    {"UnlinkAShortBranchOffARing",
     [](auto& c, Cell* d) {
       chain(c, d, "abcdefa");
       chain(c, d, "cX");
       unlink(at(c['X'], d));
     },
     "X:X[X] a:a[abcdef] a>b b>c c>d d>e e>f f>a "
     "|X:X[X] a:f[abcdef] "
     "|f:f[f] X:X[X] a:e[abcde] "
     "|e:e[e] f:f[f] X:X[X] a:d[abcd] "
     "|d:d[d] e:e[e] f:f[f] X:X[X] a:c[abc] "
     "|c:c[c] d:d[d] e:e[e] f:f[f] X:X[X] a:b[ab] "
     "|b:b[b] c:c[c] d:d[d] e:e[e] f:f[f] X:X[X] a:a[a] "
     "|c:c[c] d:d[d] e:e[e] f:f[f] X:X[X] a:b[ab] "
     "|d:d[d] e:e[e] f:f[f] X:X[X] a:c[abc] "
     "|e:e[e] f:f[f] X:X[X] a:d[abcd] "
     "|f:f[f] X:X[X] a:e[abcde] "
     "|X:X[X] a:f[abcdef] "
     "|X:X[X] a:a[abcdef] a>b b>c c>d d>e e>f f>a "},
    {"UnlinkOnARing",
     [](auto& c, Cell* d) {
       chain(c, d, "abcdea");
       // Cutting a ring leaves one rank, an open chain from c round to b. Undoing the cut closes
       // it but keeps c as head, so it reads c:c[cdeab], while redoing the closing link gives
       // a:a[abcde]. The ring marks are the same in both.
       unlink(at(c['c'], d));
     },
     "c:b[cdeab] "
     "|c:c[cdeab] a>b b>c c>d d>e e>a "
     "|a:e[abcde] "
     "|e:e[e] a:d[abcd] "
     "|d:d[d] e:e[e] a:c[abc] "
     "|c:c[c] d:d[d] e:e[e] a:b[ab] "
     "|b:b[b] c:c[c] d:d[d] e:e[e] a:a[a] "
     "|c:c[c] d:d[d] e:e[e] a:b[ab] "
     "|d:d[d] e:e[e] a:c[abc] "
     "|e:e[e] a:d[abcd] "
     "|a:e[abcde] "
     "|a:a[abcde] a>b b>c c>d d>e e>a "
     "|c:b[cdeab] "},
    {"DetachTheHeadOfALongChain",
     [](auto& c, Cell* d) {
       at(c['p'], d);
       chain(c, d, "abcdefg");
       // The detached head stays behind as a rank of one in its old list place, and the rest, b to
       // g, goes to the front.
       detach(at(c['a'], d));
       detach(at(c['b'], d));
     },
     "c:g[cdefg] b:b[b] a:a[a] p:p[p] "
     "|b:g[bcdefg] a:a[a] p:p[p] "
     "|a:g[abcdefg] p:p[p] "
     "|g:g[g] a:f[abcdef] p:p[p] "
     "|f:f[f] g:g[g] a:e[abcde] p:p[p] "
     "|e:e[e] f:f[f] g:g[g] a:d[abcd] p:p[p] "
     "|d:d[d] e:e[e] f:f[f] g:g[g] a:c[abc] p:p[p] "
     "|c:c[c] d:d[d] e:e[e] f:f[f] g:g[g] a:b[ab] p:p[p] "
     "|b:b[b] c:c[c] d:d[d] e:e[e] f:f[f] g:g[g] a:a[a] p:p[p] "
     "|c:c[c] d:d[d] e:e[e] f:f[f] g:g[g] a:b[ab] p:p[p] "
     "|d:d[d] e:e[e] f:f[f] g:g[g] a:c[abc] p:p[p] "
     "|e:e[e] f:f[f] g:g[g] a:d[abcd] p:p[p] "
     "|f:f[f] g:g[g] a:e[abcde] p:p[p] "
     "|g:g[g] a:f[abcdef] p:p[p] "
     "|a:g[abcdefg] p:p[p] "
     "|b:g[bcdefg] a:a[a] p:p[p] "
     "|c:g[cdefg] b:b[b] a:a[a] p:p[p] "},
    {"DetachInTheMiddle",
     [](auto& c, Cell* d) {
       chain(c, d, "abcdefg");
       chain(c, d, "cXY");
       // c leaves with X and Y, while d, its last child, takes c's place under b and brings e to g
       // along.
       detach(at(c['c'], d));
     },
     "c:Y[cXY] a:g[abdefg] "
     "|a:g[abcXYdefg] "
     "|g:g[g] a:f[abcXYdef] "
     "|f:f[f] g:g[g] a:e[abcXYde] "
     "|e:e[e] f:f[f] g:g[g] a:d[abcXYd] "
     "|d:d[d] e:e[e] f:f[f] g:g[g] a:Y[abcXY] "
     "|c:Y[cXY] d:d[d] e:e[e] f:f[f] g:g[g] a:b[ab] "
     "|b:b[b] c:Y[cXY] d:d[d] e:e[e] f:f[f] g:g[g] a:a[a] "
     "|c:Y[cXY] d:d[d] e:e[e] f:f[f] g:g[g] a:b[ab] "
     "|d:d[d] e:e[e] f:f[f] g:g[g] a:Y[abcXY] "
     "|e:e[e] f:f[f] g:g[g] a:d[abcXYd] "
     "|f:f[f] g:g[g] a:e[abcXYde] "
     "|g:g[g] a:f[abcXYdef] "
     "|a:g[abcXYdefg] "
     "|c:Y[cXY] a:g[abdefg] "},
    {"DisconnectTheHeadsOneByOne",
     [](auto& c, Cell* d) {
       chain(c, d, "abcdef");
       // Walking a std::string leaves out the ending zero that a walk over the literal would
       // include. Each call takes off the current head, and four such cuts and five links make 19
       // pictures.
       for (char x : std::string("abcd")) disconnect(c[x], d);
     },
     "e:f[ef] d:d[d] c:c[c] b:b[b] a:a[a] "
     "|d:f[def] c:c[c] b:b[b] a:a[a] "
     "|c:f[cdef] b:b[b] a:a[a] "
     "|b:f[bcdef] a:a[a] "
     "|a:f[abcdef] "
     "|f:f[f] a:e[abcde] "
     "|e:e[e] f:f[f] a:d[abcd] "
     "|d:d[d] e:e[e] f:f[f] a:c[abc] "
     "|c:c[c] d:d[d] e:e[e] f:f[f] a:b[ab] "
     "|b:b[b] c:c[c] d:d[d] e:e[e] f:f[f] a:a[a] "
     "|c:c[c] d:d[d] e:e[e] f:f[f] a:b[ab] "
     "|d:d[d] e:e[e] f:f[f] a:c[abc] "
     "|e:e[e] f:f[f] a:d[abcd] "
     "|f:f[f] a:e[abcde] "
     "|a:f[abcdef] "
     "|b:f[bcdef] a:a[a] "
     "|c:f[cdef] b:b[b] a:a[a] "
     "|d:f[def] c:c[c] b:b[b] a:a[a] "
     "|e:f[ef] d:d[d] c:c[c] b:b[b] a:a[a] "},
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Cut.
// Without it a failing case would print the bytes of the struct.
void PrintTo(const Cut& k, std::ostream* os) { *os << k.name; }

class Cuts : public ::testing::TestWithParam<Cut> {};

TEST_P(Cuts, ReadTheSameAndUndoAndRedoExactly) {
  const Cut& k = GetParam();
  World w = world();
  // Holds the upper-case cells; its log is separate and the loops below never undo it.
  Slice* other = w.slice("s2");
  std::map<char, Cell*> cells;
  for (char x : std::string("abcdefghipqr")) cells[x] = w.cell(std::string(1, x));
  for (char x : std::string("VWXYZ")) cells[x] = w.cell(std::string(1, x), other);
  // Undoing past this point would undo the creation of the cells and of the dimension.
  std::size_t start = w.main->log_position;
  k.run(cells, w.dim);
  // Undo moves the position back without shortening the log, so redo can reach this point again.
  std::size_t end = w.main->log_position;
  std::string history = picture(cells, w.dim);
  // Undo back to the start, then redo to the end: every step reads as it did before.
  while (w.main->log_position > start) {
    undo(w.main);
    history += "|" + picture(cells, w.dim);
  }
  while (w.main->log_position < end) {
    redo(w.main);
    history += "|" + picture(cells, w.dim);
  }
  EXPECT_EQ(history, k.history);
}

INSTANTIATE_TEST_SUITE_P(Ranks, Cuts, ::testing::ValuesIn(cuts),
                         [](const ::testing::TestParamInfo<Cut>& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace cellstore
