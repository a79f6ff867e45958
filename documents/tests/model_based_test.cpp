// A seeded random run of thousands of operations over two accounts, checked after every step
// against a plain model: strands as bytes at positions, permascrolls as strings, clink ends as
// sets of permascroll bytes.
#include <random>
#include <set>

#include "documents/tests/fixture.h"

namespace documents::testing {
namespace {

constexpr int kScrolls = 4;  // p and q of accounts a and b
const char* const kAccounts[] = {"a", "b"};
const char* const kScrollNames[] = {"p", "q"};

struct Byte {
  int64_t position;
  int scroll;
  int32_t offset;
};
using Bytes = std::vector<Byte>;  // in position order

struct StrandModel {
  bool live = true;
  Bytes bytes;
};

using Ends = std::set<std::pair<int, int32_t>>;  // (scroll, offset)

struct ClinkModel {
  bool live = true;
  std::string type;
  Ends from, to;
};

struct EdlModel {
  std::map<int32_t, StrandModel> strands;
  std::map<int32_t, ClinkModel> clinks;
  bool operator==(const EdlModel&) const = default;
};

bool operator==(const Byte& a, const Byte& b) {
  return a.position == b.position && a.scroll == b.scroll && a.offset == b.offset;
}
bool operator==(const StrandModel& a, const StrandModel& b) {
  return a.live == b.live && a.bytes == b.bytes;
}
bool operator==(const ClinkModel& a, const ClinkModel& b) {
  return a.live == b.live && a.type == b.type && a.from == b.from && a.to == b.to;
}

struct RandomRun {
  explicit RandomRun(unsigned seed) : rng(seed) {
    for (int i = 0; i < kScrolls; ++i) {
      scrolls[i] = &scroll(r, kScrollNames[i % 2], kAccounts[i / 2]);
    }
    for (int i = 0; i < 2; ++i) edls[i] = &edl(r, "e", kAccounts[i]);
    for (int i = 0; i < 2; ++i) snapshots[i][0] = models[i];
  }

  std::mt19937 rng;
  Registry r;
  Permascroll* scrolls[kScrolls];
  Edl* edls[2];
  std::string texts[kScrolls];
  EdlModel models[2];
  std::map<size_t, EdlModel> snapshots[2];  // model after the first n actions
  std::string trace;                         // the last step, for failure messages
  // Whether a burst of undos may end in an insert, which redoes what was undone first.
  bool insert_while_undone = false;
  int undone_inserts = 0;  // how many such inserts were made

  static std::string show(const Source& s) {
    return "(" + s.server + "," + s.account + "," + s.name + "," + std::to_string(int(s.form)) +
           "," + std::to_string(s.id) + "," + std::to_string(s.start) + "," +
           std::to_string(s.length) + ")";
  }

  int pick(int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); }
  int32_t between(int lo, int hi) { return lo + pick(hi - lo + 1); }

  int32_t random_id(int e, bool live_only) {
    std::vector<int32_t> ids;
    for (auto& [id, s] : models[e].strands) {
      if (!live_only || s.live) ids.push_back(id);
    }
    if (ids.empty() || pick(8) == 0) return between(-2, 6);
    return ids[static_cast<size_t>(pick(static_cast<int>(ids.size())))];
  }

  // ---- the model's reading of sources

  // The bytes a source names, or false when it is invalid.
  bool model_source(const Source& src, std::vector<std::pair<int, int32_t>>& out) {
    int scroll_index = -1, edl_index = -1;
    for (int i = 0; i < kScrolls; ++i) {
      if (src.account == kAccounts[i / 2] && src.name == kScrollNames[i % 2]) scroll_index = i;
    }
    for (int i = 0; i < 2; ++i) {
      if (src.account == kAccounts[i] && src.name == "e") edl_index = i;
    }
    if (src.server != "s") return false;
    using Form = Source::Form;
    if (src.form == Form::permascroll || src.form == Form::permascroll_range) {
      if (scroll_index < 0) return false;
      const int64_t size = static_cast<int64_t>(texts[scroll_index].size());
      int64_t from = 0, to = size;
      if (src.form == Form::permascroll_range) {
        from = src.start;
        to = src.length < 0 ? size : std::min(size, from + src.length);
        if (from < 0 || from >= size) return true;
      }
      for (int64_t o = from; o < to; ++o) out.push_back({scroll_index, static_cast<int32_t>(o)});
      return true;
    }
    if (src.form != Form::strand && src.form != Form::strand_range) return false;
    if (edl_index < 0) return false;
    auto it = models[edl_index].strands.find(src.id);
    if (it == models[edl_index].strands.end() || !it->second.live) return false;
    const Bytes& bytes = it->second.bytes;
    if (src.form == Form::strand) {
      for (const Byte& b : bytes) out.push_back({b.scroll, b.offset});
      return true;
    }
    const int64_t p = src.start;
    const int64_t stop = src.length < 0 ? INT64_MAX : p + src.length;
    bool starts = false;
    for (const Byte& b : bytes) starts |= b.position == p;
    if (!starts) return true;
    for (const Byte& b : bytes) {
      if (b.position >= p && b.position < stop) out.push_back({b.scroll, b.offset});
    }
    return true;
  }

  static void model_insert(Bytes& bytes, int64_t p,
                           const std::vector<std::pair<int, int32_t>>& in) {
    const int64_t n = static_cast<int64_t>(in.size());
    for (Byte& b : bytes) {
      if (b.position >= p) b.position += n;
    }
    for (int64_t i = 0; i < n; ++i) {
      bytes.push_back({p + i, in[static_cast<size_t>(i)].first, in[static_cast<size_t>(i)].second});
    }
    std::sort(bytes.begin(), bytes.end(),
              [](const Byte& a, const Byte& b) { return a.position < b.position; });
  }

  Source random_source() {
    Source s;
    const int form = pick(5);
    const int account = pick(2);
    s.server = pick(40) == 0 ? "nowhere" : "s";
    s.account = kAccounts[account];
    if (form < 2) {
      s.form = form == 0 ? Source::Form::permascroll : Source::Form::permascroll_range;
      s.name = kScrollNames[pick(2)];
      s.start = between(-1, 12);
      s.length = between(-1, 8);
    } else if (form < 4) {
      s.form = form == 2 ? Source::Form::strand : Source::Form::strand_range;
      s.name = "e";
      s.id = random_id(account, true);
      s.start = between(-2, 14);
      s.length = between(-1, 8);
    }  // else invalid
    return s;
  }

  // ---- one random step

  void step() {
    trace = "other";
    const int e_before = static_cast<int>(rng() % 2);
    const size_t size_before = edls[e_before]->actions.size();
    step_in(e_before);
    // The last action before the step may have been widened by folding: the state after it is
    // only known again where the step ends.
    if (!::testing::Test::HasFatalFailure() && edls[e_before]->position == edls[e_before]->actions.size()) {
      auto& snaps = snapshots[e_before];
      snaps.erase(snaps.lower_bound(std::max<size_t>(size_before, 1)), snaps.end());
      snaps[edls[e_before]->position] = models[e_before];
    }
  }

  void step_in(int e) {
    Edl& edl_ = *edls[e];
    EdlModel& m = models[e];
    const int op = pick(100);
    if (op < 10) {
      const int i = pick(kScrolls);
      std::string t(static_cast<size_t>(between(1, 4)), 'a');
      for (char& c : t) c = static_cast<char>('a' + pick(26));
      append(*scrolls[i], t);
      texts[i] += t;
    } else if (op < 35) {
      const int32_t id = random_id(e, true);
      Strand* s = edl_.live_strand(id);
      auto it = m.strands.find(id);
      ASSERT_EQ(s != nullptr, it != m.strands.end() && it->second.live);
      if (!s) return;
      const int32_t span_end = static_cast<int32_t>(it->second.bytes.size());
      const int32_t p = pick(10) == 0 ? between(-4, span_end + 6) : between(0, span_end);
      std::vector<Source> sources(static_cast<size_t>(between(1, 2)));
      for (Source& src : sources) src = random_source();
      // Strands inserted into themselves double; keep them small enough to check every step.
      const Bytes before = it->second.bytes;
      int64_t at = p;
      for (const Source& src : sources) {
        std::vector<std::pair<int, int32_t>> in;
        if (!model_source(src, in)) break;
        model_insert(it->second.bytes, at, in);
        at += static_cast<int64_t>(in.size());
      }
      if (it->second.bytes.size() > 300) {
        it->second.bytes = before;
        return;
      }
      trace = "insert e" + std::to_string(e) + " strand " + std::to_string(id) + " at " +
              std::to_string(p);
      for (const Source& src : sources) trace += " " + show(src);
      insert(r, *s, p, sources);
    } else if (op < 50) {
      const int32_t id = random_id(e, true);
      Strand* s = edl_.live_strand(id);
      if (!s) return;
      Bytes& bytes = m.strands.at(id).bytes;
      const int32_t b = between(-2, static_cast<int>(bytes.size()) + 2);
      const int32_t f = b + between(-1, 6);
      bool starts = false;
      for (const Byte& x : bytes) starts |= x.position == b;
      if (starts && f > b) {
        int64_t removed = 0;
        Bytes kept;
        for (const Byte& x : bytes) {
          if (x.position >= b && x.position < f) ++removed;
          else kept.push_back(x);
        }
        for (Byte& x : kept) {
          if (x.position >= f) x.position -= removed;
        }
        bytes = kept;
      }
      trace = "remove e" + std::to_string(e) + " strand " + std::to_string(id) + " " +
              std::to_string(b) + " " + std::to_string(f);
      remove(*s, b, f);
    } else if (op < 55) {
      const int32_t id = pick(2) ? -1 : between(-1, 6);
      const int32_t resolved = id == -1 ? (m.strands.empty() ? 0 : m.strands.rbegin()->first + 1)
                                        : id;
      EXPECT_EQ(get_or_create_strand(edl_, id).id, resolved);
      m.strands[resolved].live = true;
    } else if (op < 59) {
      const int32_t id = random_id(e, false);
      auto it = m.strands.find(id);
      const bool live = it != m.strands.end() && it->second.live;
      EXPECT_EQ(destroy_strand(edl_, id), live);
      if (live) it->second = StrandModel{false, {}};
    } else if (op < 63) {
      const int32_t id = pick(2) ? -1 : between(0, 4);
      const int32_t resolved =
          id == -1 ? (m.clinks.empty() ? 0 : m.clinks.rbegin()->first + 1) : id;
      EXPECT_EQ(get_or_create_clink(edl_, id).id, resolved);
      m.clinks[resolved].live = true;
    } else if (op < 65) {
      const int32_t id = between(0, 4);
      auto it = m.clinks.find(id);
      const bool live = it != m.clinks.end() && it->second.live;
      EXPECT_EQ(destroy_clink(edl_, id), live);
      if (live) it->second = ClinkModel{false, "", {}, {}};
    } else if (op < 80) {
      Clink* k = edl_.live_clink(between(0, 4));
      if (!k) return;
      ClinkModel& km = m.clinks.at(k->id);
      const Side side = pick(2) ? Side::from : Side::to;
      const bool adding = pick(3) != 0;
      const Source src = random_source();
      std::vector<std::pair<int, int32_t>> bytes;
      if (model_source(src, bytes)) {
        Ends& ends = side == Side::from ? km.from : km.to;
        for (auto b : bytes) {
          if (adding) ends.insert(b);
          else ends.erase(b);
        }
      }
      if (adding) add_ends(r, *k, side, src);
      else remove_ends(r, *k, side, src);
    } else if (op < 85) {
      Clink* k = edl_.live_clink(between(0, 4));
      if (!k) return;
      const char* types[] = {"", "x", "link"};
      const char* t = types[pick(3)];
      set_type(*k, t);
      m.clinks.at(k->id).type = t;
    } else if (op < 88) {
      mark(edl_);
    } else {
      undo_redo_burst(e);
    }
  }

  // Some undos and redos, checked wherever the model knows the state, then redone to the end
  // so that the next step starts from the whole history.
  void undo_redo_burst(int e) {
    Edl& edl_ = *edls[e];
    const int n = between(1, 8);
    trace = "burst";
    for (int i = 0; i < n; ++i) {
      const Action* a = pick(3) ? undo(edl_) : redo(edl_);
      if (a) trace += std::string(" ") + action_name(*a) + "@" + std::to_string(a->position) +
                      "/" + std::to_string(a->start) + "/" + std::to_string(a->length);
      expect_at_snapshot(e);
    }
    if (insert_while_undone && insert_undone(e)) return;
    while (redo(edl_)) expect_at_snapshot(e);
    EXPECT_TRUE(snapshots[e][edl_.position] == models[e]);
  }

  // An insert while actions are undone, which recording redoes first: the strand it was split
  // in and the place it goes to have moved by then. Its sources are texts appended just before,
  // a few chunks each, which nothing shows yet (a chunk that the strand shows where the insert
  // goes is cut by the redone insert, and the part of it after the cut is then not inserted).
  // False when no strand is live both in the undone text and at the end of the log.
  bool insert_undone(int e) {
    Edl& edl_ = *edls[e];
    if (edl_.position == edl_.actions.size()) return false;
    std::vector<int32_t> ids;
    for (auto& [id, sm] : models[e].strands) {
      if (sm.live && edl_.live_strand(id)) ids.push_back(id);
    }
    if (ids.empty()) return false;
    const int32_t id = ids[static_cast<size_t>(pick(static_cast<int>(ids.size())))];
    Bytes& bytes = models[e].strands.at(id).bytes;
    if (bytes.size() > 250) return false;
    // Mostly inside the text, where a place that the redo moved may now cut an entry.
    const int32_t p = pick(8) == 0 ? between(-2, static_cast<int>(bytes.size()) + 2)
                                   : between(0, static_cast<int>(bytes.size()));
    std::vector<Source> sources(static_cast<size_t>(between(1, 2)));
    int64_t at = p;
    for (Source& src : sources) {
      const int i = pick(kScrolls);
      src.form = Source::Form::permascroll_range;
      src.server = "s";
      src.account = kAccounts[i / 2];
      src.name = kScrollNames[i % 2];
      src.start = static_cast<int32_t>(texts[i].size());
      for (int k = between(1, 3); k > 0; --k) {
        std::string t(static_cast<size_t>(between(1, 3)), 'a');
        for (char& ch : t) ch = static_cast<char>('a' + pick(26));
        append(*scrolls[i], t);
        texts[i] += t;
      }
      src.length = static_cast<int32_t>(texts[i].size()) - src.start;
      std::vector<std::pair<int, int32_t>> in;
      model_source(src, in);
      model_insert(bytes, at, in);
      at += static_cast<int64_t>(in.size());
    }
    trace += " then insert while undone, e" + std::to_string(e) + " strand " + std::to_string(id) +
             " at " + std::to_string(p);
    for (const Source& src : sources) trace += " " + show(src);
    ++undone_inserts;
    insert(r, *edl_.live_strand(id), p, sources);
    return true;
  }

  void expect_at_snapshot(int e) {
    auto it = snapshots[e].find(edls[e]->position);
    if (it != snapshots[e].end()) {
      SCOPED_TRACE("at log position " + std::to_string(edls[e]->position) + " of " +
                   std::to_string(edls[e]->actions.size()) + " in edl " + std::to_string(e) +
                   ", after " + trace);
      expect_matches(e, it->second);
    }
  }

  // ---- comparing the store with a model

  std::vector<std::string> model_ranges(const Ends& ends) {
    std::vector<std::string> out;
    // Ends sort by server, account, permascroll name and start: scroll index order agrees.
    int run_scroll = -1;
    int32_t run_start = 0, run_end = 0;
    auto flush = [&] {
      if (run_scroll < 0) return;
      out.push_back(std::string("s,") + kAccounts[run_scroll / 2] + "," +
                    kScrollNames[run_scroll % 2] + "," + std::to_string(run_start) + "," +
                    std::to_string(run_end - run_start));
    };
    for (auto [sc, off] : ends) {
      if (sc == run_scroll && off == run_end) {
        ++run_end;
        continue;
      }
      flush();
      run_scroll = sc;
      run_start = off;
      run_end = off + 1;
    }
    flush();
    return out;
  }

  std::string model_text(const Bytes& bytes) {
    std::string out;
    for (const Byte& b : bytes) out += texts[b.scroll][static_cast<size_t>(b.offset)];
    return out;
  }

  void expect_matches(int e, const EdlModel& m) {
    Edl& edl_ = *edls[e];
    for (auto& [id, sm] : m.strands) {
      Strand* s = edl_.live_strand(id);
      ASSERT_EQ(s != nullptr, sm.live) << "strand " << id;
      if (!s) continue;
      ASSERT_EQ(value(*s), model_text(sm.bytes)) << "strand " << id;
      std::vector<std::string> expected;
      for (const Byte& b : sm.bytes) expected.push_back(std::to_string(b.position));
      std::vector<std::string> got;
      s->content.visit(INT64_MIN, Content::no_limit, [&](Entry* x, int64_t p) {
        for (int32_t i = 0; i < x->chunk->length(); ++i) got.push_back(std::to_string(p + i));
      });
      ASSERT_EQ(got, expected) << "positions of strand " << id;
    }
    for (auto& [id, km] : m.clinks) {
      Clink* k = edl_.live_clink(id);
      ASSERT_EQ(k != nullptr, km.live) << "clink " << id;
      if (!k) continue;
      EXPECT_EQ(k->type, km.type);
      EXPECT_EQ(describe(clink_ranges(*k, Side::from, nullptr)), model_ranges(km.from));
      EXPECT_EQ(describe(clink_ranges(*k, Side::to, nullptr)), model_ranges(km.to));
    }
  }
};

class ModelBased : public ::testing::TestWithParam<unsigned> {};

TEST_P(ModelBased, StoreFollowsThePlainModel) {
  RandomRun run(GetParam());
  for (int i = 0; i < 4000; ++i) {
    run.step();
    if (::testing::Test::HasFatalFailure()) return;
    for (int e = 0; e < 2; ++e) run.expect_matches(e, run.models[e]);
    if (i % 10 == 0) expect_consistent(run.r);
    if (::testing::Test::HasFailure()) {
      FAIL() << "diverged at step " << i << ": " << run.trace;
    }
  }
  expect_consistent(run.r);
  size_t total = 0;
  for (int e = 0; e < 2; ++e) {
    Edl& edl_ = *run.edls[e];
    total += edl_.actions.size();
    while (undo(edl_)) run.expect_at_snapshot(e);
    run.expect_matches(e, run.snapshots[e].at(0));
    expect_consistent(run.r);
    while (redo(edl_)) run.expect_at_snapshot(e);
    run.expect_matches(e, run.models[e]);
  }
  expect_consistent(run.r);
  EXPECT_GT(total, 500u);
}

// Inserts made while actions are undone: the recording redoes them first, so the insert meets a
// strand whose entries have moved since it was split and its sources collected.
TEST_P(ModelBased, InsertWhileUndoneRedoesFirst) {
  RandomRun run(GetParam());
  run.insert_while_undone = true;
  for (int i = 0; i < 3000; ++i) {
    run.step();
    if (::testing::Test::HasFatalFailure()) return;
    for (int e = 0; e < 2; ++e) {
      // A burst that ended without an insert may leave actions undone.
      while (redo(*run.edls[e])) {
      }
      run.expect_matches(e, run.models[e]);
    }
    if (i % 10 == 0) expect_consistent(run.r);
    if (::testing::Test::HasFailure()) {
      FAIL() << "diverged at step " << i << ": " << run.trace;
    }
  }
  expect_consistent(run.r);
  // The run must have met the case it is about.
  EXPECT_GT(run.undone_inserts, 100);
}

INSTANTIATE_TEST_SUITE_P(Seeds, ModelBased, ::testing::Values(1u, 7u, 99u, 2024u, 31337u));

}  // namespace
}  // namespace documents::testing
