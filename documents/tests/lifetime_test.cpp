// Destroying permascrolls, accounts, servers and EDLs while other objects still refer to them.
#include "documents/tests/fixture.h"

namespace documents::testing {
namespace {

// EDL e of account a on server s shows, and links to, permascroll p of account b on server t.
struct Store {
  Registry r;
  Permascroll& p = scroll(r, "p", "b", "t");
  Edl& e = edl(r);
  Strand& s = get_or_create_strand(e, 0);
  Clink& k = get_or_create_clink(e, 0);

  Store() {
    append(p, "abcdef");
    insert_one(r, s, 0, span(p, 0, 4));
    add_ends(r, k, Side::from, span(p, 2, 2));
    add_ends(r, k, Side::to, span(p, 4, 2));
  }
};

TEST(Lifetime, DestroyedPermascrollLivesOnWhileReferred) {
  struct Case {
    const char* name;
    std::function<bool(Registry&)> destroy;
  } cases[] = {
      {"Permascroll",
       [](Registry& r) { return r.find_server("t")->find_account("b")->destroy_permascroll("p"); }},
      {"Account", [](Registry& r) { return r.find_server("t")->destroy_account("b"); }},
      {"Server", [](Registry& r) { return r.destroy_server("t"); }},
  };
  for (const Case& c : cases) {
    Store st;
    ASSERT_TRUE(c.destroy(st.r)) << c.name;
    EXPECT_EQ(find_permascroll(st.r, "t", "b", "p"), nullptr) << c.name;
    // Still shown, still linked, still named as it was.
    EXPECT_EQ(value(st.s), "abcd") << c.name;
    EXPECT_EQ(describe(strand_ranges(st.s)), std::vector<std::string>{"t,b,p,0,4"}) << c.name;
    EXPECT_EQ(describe(clink_ranges(st.k, Side::to, nullptr)),
              std::vector<std::string>{"t,b,p,4,2"})
        << c.name;
    // Edits, undo and redo of actions naming it keep working.
    remove(st.s, 1, 2);
    EXPECT_EQ(value(st.s), "acd") << c.name;
    while (undo(st.e)) {
    }
    EXPECT_TRUE(st.s.destroyed);
    while (redo(st.e)) {
    }
    EXPECT_EQ(value(st.s), "acd") << c.name;
    EXPECT_EQ(clink_ranges(st.k, Side::from, nullptr).size(), 1u) << c.name;
    EXPECT_NE(edl_log_text(st.e).find("(t,b,p,0,4)"), std::string::npos) << c.name;
    expect_consistent(st.r);
    // A new permascroll of the same name is a different one.
    Permascroll& again = scroll(st.r, "p", "b", "t");
    EXPECT_TRUE(again.chunks.empty());
    EXPECT_EQ(find_permascroll(st.r, "t", "b", "p"), &again) << c.name;
    EXPECT_EQ(append(again, "x")->start, 0);
    EXPECT_EQ(value(st.s), "acd");
  }
}

TEST(Lifetime, DestroyingTheReferringEdlLetsThePermascrollGo) {
  Store st;
  std::weak_ptr<Permascroll> watch = st.p.self;
  st.r.find_server("t")->destroy_account("b");
  EXPECT_FALSE(watch.expired());
  EXPECT_TRUE(st.r.find_server("s")->find_account("a")->destroy_edl("e"));
  EXPECT_TRUE(watch.expired());
}

TEST(Lifetime, DestroyingAnEdlUnlinksItsUsesAndEnds) {
  Store st;
  Edl& other = edl(st.r, "other");
  Strand& s2 = get_or_create_strand(other, 0);
  insert_one(st.r, s2, 0, span(st.p, 0, 6));
  ASSERT_TRUE(st.r.find_server("s")->find_account("a")->destroy_edl("e"));
  st.p.chunks.for_each([&](const Chunk& c) {
    EXPECT_EQ(ends_of(c), nullptr);
    for (const Entry* u = c.uses; u; u = u->next_use) EXPECT_EQ(&strand_of(*u), &s2);
  });
  EXPECT_TRUE(st.p.ends.empty());
  // Splits now reach only the remaining strand.
  split(st.p, 1);
  EXPECT_EQ(value(s2), "abcdef");
  expect_consistent(st.r);
}

TEST(Lifetime, EveryPermascrollALogNamesLivesOnNotOnlyTheLast) {
  // The log names p, q, p and q again in turn; each is destroyed while named.
  Registry r;
  Permascroll& p = scroll(r, "p", "b", "t");
  Permascroll& q = scroll(r, "q", "c", "t");
  append(p, "pp");
  append(q, "qq");
  Edl& e = edl(r);
  Strand& s = get_or_create_strand(e, 0);
  const std::weak_ptr<Permascroll> watch[] = {p.self, q.self};
  for (int round = 0; round < 2; ++round) {
    insert_one(r, s, 0, span(p, round, 1));
    insert_one(r, s, 0, span(q, round, 1));
  }
  ASSERT_TRUE(r.find_server("t")->destroy_account("b"));
  ASSERT_TRUE(r.find_server("t")->destroy_account("c"));
  for (const auto& w : watch) EXPECT_FALSE(w.expired());
  EXPECT_EQ(value(s), "qpqp");
  while (undo(e)) {
  }
  EXPECT_EQ(value(s), "");
  while (redo(e)) {
  }
  EXPECT_EQ(value(s), "qpqp");
  EXPECT_NE(edl_log_text(e).find("(t,c,q,1,1)"), std::string::npos);
  expect_consistent(r);
  ASSERT_TRUE(r.find_server("s")->find_account("a")->destroy_edl("e"));
  for (const auto& w : watch) EXPECT_TRUE(w.expired());
}

TEST(Lifetime, RegistryTearDownInAnyOrderOfReferences) {
  // Server "a" refers to permascrolls of server "z" and the other way round; both orders of
  // tear-down leave nothing dangling (checked by the sanitizer-free run not crashing and by
  // the permascroll destructor's checks in debug builds).
  auto r = std::make_unique<Registry>();
  Permascroll& pa = scroll(*r, "p", "x", "a");
  Permascroll& pz = scroll(*r, "p", "x", "z");
  append(pa, "aaa");
  append(pz, "zzz");
  Strand& sa = get_or_create_strand(edl(*r, "e", "x", "a"), 0);
  Strand& sz = get_or_create_strand(edl(*r, "e", "x", "z"), 0);
  insert_one(*r, sa, 0, whole(pz));
  insert_one(*r, sz, 0, whole(pa));
  add_ends(*r, get_or_create_clink(*sa.edl, 0), Side::to, whole(pz));
  expect_consistent(*r);
  r.reset();
  SUCCEED();
}

}  // namespace
}  // namespace documents::testing
