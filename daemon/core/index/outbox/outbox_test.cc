// The publication outbox on a real index file: beginning ops, settling the authority's answers,
// the reads the publish loop asks before sending, orphans, and what an accepted version was built
// from.
#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "daemon/core/index/ship/fixture.h"
#include "daemon/core/publication/adopt/streams_digest.h"
#include "platform/crypto.h"
#include "testing/log_capture.h"

namespace pelk::outbox {
namespace {

using index::IndexError;
using index::test::exec;
using index::test::int_of;
using index::test::text_of;

const std::string kP = "0123456789abcdef0123456789abcdef";
const std::string kRel = "c/s1/p/" + std::string(64, 'a');  // the pack the file's block is in
// Ops name a pack by kRel, while staged_packs and locations hold it under this longer key, so
// settling an op has to get from one form to the other.
const std::string kKey = "drv/" + kRel;
// What hex() gives for the 32 bytes of 0xAB that live_content() sets as its digest, 64 characters
// long.
const std::string kDigestHex = [] {
  std::string s;
  for (int i = 0; i < 32; i++) s += "AB";
  return s;
}();

// The default content of most ops here: manifest 010203 and one pack with the range 0:10, the same
// offset and length the Scene records as the block's location. The digest is emplaced first
// because fill needs an array to write into.
Content live_content() {
  Content k;
  k.manifest = {1, 2, 3};
  k.packs = {kRel};
  k.ranges = {{{0, 10}}};
  k.digest.emplace();
  k.digest->fill(0xAB);
  return k;
}

// One drive with a live file /docs/doc.txt bearing public id kP, its one block resident and
// located in the staged pack kKey; the wall clock held.
// hex() of NULL is '', so a missing digest is shown as "-" by hand.
const std::string kDigestOrDash = "CASE WHEN digest IS NULL THEN '-' ELSE hex(digest) END";

// Members are initialised in the order they are declared, and each relies on earlier ones: the
// clock is held before the index opens, c refers into ix, rows works through c, and doc is created
// inside docs.
struct Scene {
  index::test::HeldWallClock clock;
  index::test::Drive d;
  index::Index ix = d.open();
  sql::Conn& c = ix.conn();
  index::test::Rows rows{c};
  int64_t docs = ix.mkdir_in(0, "docs").value();
  int64_t doc = file(docs, "doc.txt", kP);

  // The location and the staged pack share kKey, so a settle that promotes the pack or drops it is
  // visible in both tables. The pack starts with promoted at 0.
  Scene() {
    rows.object(1, 10, true, std::nullopt);
    rows.block(doc, 0, 1);
    rows.location(1, kKey, 0, 10);
    exec(c, "INSERT INTO staged_packs (okey, promoted) VALUES ('" + kKey + "', 0)");
  }

  // The public id is overwritten after creation, so that tests can compare against fixed text and
  // choose how ids sort.
  int64_t file(int64_t folder, const std::string& name, const std::string& public_id) {
    int64_t id = ix.create_file(folder, name).value();
    EXPECT_TRUE(c.run("UPDATE files SET public_id = ?1 WHERE id = ?2", public_id, id).ok());
    return id;
  }
  // An accepted version as adoption or an earlier publication left it.
  void held(const std::string& public_id, uint64_t version, const char* kind = "live") {
    // The values are picked to be recognised in the expected rows: key "old", seq 7, first_seq 3
    // and generation 5 show which columns a settle left alone. The digest is one byte long, too
    // short to be read back as a digest.
    exec(c, "INSERT INTO publication (public_id, version, kind, manifest_key, digest, seq, first_seq, "
            "adopted_generation) VALUES ('" + public_id + "', " + std::to_string(version) + ", '" + kind +
            "', 'old', X'00', 7, 3, 5)");
  }
  // A failed begin is recorded as a test failure and answered with an empty request, so the test
  // runs on instead of reading a value that is not there.
  PublishRequest begin(uint64_t expected, const Content& content = live_content(), const std::string& id = kP) {
    auto op = ix.publication_begin(id, expected, content);
    EXPECT_TRUE(op.ok()) << op.error().display();
    return op.ok() ? *op : PublishRequest{};
  }
  template <class... A>
  std::string text(const std::string& q, const A&... args) {
    // No row and a NULL both read as "". A failing query also returns "", but marks the test
    // failed.
    auto v = c.query_text(q, args...);
    EXPECT_TRUE(v.ok()) << q;
    return v.ok() ? v->value_or("") : "";
  }

  // In SQL, joining a NULL with || makes the whole text NULL, and group_concat skips NULLs, so one
  // bare nullable column would make its row vanish. Hence each column that may be NULL is given
  // "-" instead.
  std::string publication() {
    return text("SELECT ifnull(group_concat(public_id || ' v' || version || ' ' || kind || ' key=' || "
                "ifnull(manifest_key, '-') || ' conflict=' || ifnull(conflict, '-') || ' digest=' || " +
                kDigestOrDash + " || ' seq=' || ifnull(seq, '-') || ' first=' || ifnull(first_seq, '-') || "
                "' gen=' || ifnull(adopted_generation, '-'), ';'), '') FROM publication");
  }
  // The op in flight, its id shown as whether it is `op_id`.
  std::string pending(const std::string& op_id) {
    // Ids are random, so the comparison prints 1 or 0 in place of the id and the rest can be
    // matched against fixed text.
    return text("SELECT ifnull(group_concat((op_id = ?1) || ' ' || expected || ' ' || kind || ' inc' || "
                "incarnation || ' ' || hex(manifest) || ' [' || packs || '] ' || " +
                kDigestOrDash +
                " || ' attempts=' || attempts || ' error=' || ifnull(last_error, '-') || ' parked=' || parked || "
                "' refused=' || ifnull(refused, '-'), ';'), '') FROM publication_pending",
                op_id);
  }
  // Shows the op's columns in the same form as pending(), so a test can see that a lost op was
  // carried over whole, with the winning version added at the end.
  std::string lost(const std::string& op_id) {
    return text("SELECT ifnull(group_concat((op_id = ?1) || ' ' || expected || ' ' || kind || ' inc' || "
                "incarnation || ' ' || hex(manifest) || ' [' || packs || '] ' || " +
                kDigestOrDash + " || ' winner=' || winner, ';'), '') FROM publication_lost",
                op_id);
  }
  // "-" means there is no fence row, which keeps a drive that was never fenced apart from one
  // whose row says 1.
  std::string fence() { return text("SELECT ifnull((SELECT incarnation FROM publication_fence), '-')"); }
  std::string staged() {
    return text("SELECT ifnull(group_concat(okey || '=' || promoted, ' '), '') FROM staged_packs");
  }
  std::string locations() { return text("SELECT ifnull(group_concat(okey, ' '), '') FROM locations"); }
  // Objects with a dirty_seq are owed to the drive again; the count rises from 0 to 1 when the
  // pack holding the Scene's object is reported missing.
  int64_t dirty() { return int_of(c, "SELECT COUNT(*) FROM objects WHERE dirty_seq IS NOT NULL"); }
};

// The pending() text of an untouched live_content() op. The leading 1 says the id matched;
// pending_row(2, 1) therefore starts "1 2 live inc1 010203" and has parked=1.
std::string pending_row(uint64_t expected, int parked = 0) {
  return "1 " + std::to_string(expected) + " live inc1 010203 [" + kRel + " 0:10] " + kDigestHex +
         " attempts=0 error=- parked=" + std::to_string(parked) + " refused=-";
}

// Keeps only the lines about publishing, so other output on stderr cannot upset an exact
// comparison.
std::vector<std::string> publishing_lines(const testing::StderrCapture& capture) {
  std::vector<std::string> out;
  for (const std::string& line : capture.lines()) {
    if (line.starts_with("pelkos-core: publishing ")) out.push_back(line);
  }
  return out;
}

TEST(PublicationBegin, AnOpInFlightIsAnsweredAsItWasWritten) {
  Scene s;
  // No fence row exists yet, so the incarnation 1 checked below comes from the fallback and not
  // from a stored value.
  EXPECT_EQ(s.fence(), "-");
  const PublishRequest first = s.begin(0);
  EXPECT_EQ(first.public_id, kP);
  EXPECT_EQ(first.expected, 0u);
  EXPECT_EQ(first.kind, Kind::Live);
  EXPECT_EQ(first.incarnation, 1u) << "a drive never fenced is at incarnation 1";
  EXPECT_EQ(first.manifest, (std::vector<uint8_t>{1, 2, 3}));
  EXPECT_EQ(first.packs, (std::vector<std::string>{kRel}));
  EXPECT_EQ(first.ranges, (std::vector<std::vector<Range>>{{{0, 10}}}));
  EXPECT_EQ(s.pending(first.op_id), pending_row(0));

  // Differs from the first content in manifest and packs and declares no ranges, so any part of it
  // leaking into the answer or the row would show.
  Content other;
  other.manifest = {9};
  other.packs = {"c/s2/p/" + std::string(64, 'b')};
  auto again = s.ix.publication_begin(kP, 0, other);
  ASSERT_TRUE(again.ok()) << again.error().display();
  EXPECT_EQ(again->op_id, first.op_id);
  EXPECT_EQ(again->manifest, first.manifest);
  EXPECT_EQ(again->packs, first.packs);
  EXPECT_EQ(again->ranges, first.ranges);
  EXPECT_EQ(s.pending(first.op_id), pending_row(0));

  // Another file gets an op of its own; a tombstone's manifest is empty, not missing.
  Content tombstone;
  tombstone.kind = Kind::Tombstone;
  const PublishRequest gone = s.begin(0, tombstone, std::string(32, 'e'));
  EXPECT_NE(gone.op_id, first.op_id);
  EXPECT_EQ(gone.kind, Kind::Tombstone);
  EXPECT_TRUE(gone.manifest.empty());
  // hex() prints nothing for NULL as well as for an empty blob, so typeof is what tells the two
  // apart.
  EXPECT_EQ(s.text("SELECT kind || ' ' || typeof(manifest) || ' [' || packs || '] ' || ifnull(digest, '-') "
                   "FROM publication_pending WHERE public_id = ?1",
                   std::string(32, 'e')),
            "tombstone blob [] -");
}

TEST(PublicationBegin, TheExpectedVersionMustBeTheOneHeldAndNoConflictRecorded) {
  // In the last case the expected version 3 equals the one held, so the recorded conflict is the
  // only thing that can refuse it. A row at version 0 behaves like no row.
  struct Case {
    std::optional<uint64_t> held;  // none: no publication row
    std::optional<uint64_t> conflict;
    uint64_t expected;
    std::string error;  // empty: the op is written
  } cases[] = {
      {std::nullopt, std::nullopt, 0, ""},
      {std::nullopt, std::nullopt, 1,
       "file " + kP + ": a publication sealed against version 1 cannot be sent, the file is at version 0 here"},
      {3, std::nullopt, 3, ""},
      {3, std::nullopt, 2,
       "file " + kP + ": a publication sealed against version 2 cannot be sent, the file is at version 3 here"},
      {0, std::nullopt, 0, ""},
      {3, 5, 3,
       "file " + kP + ": another Mac's version 5 won; this Mac's copy is kept and publishes nothing until the "
       "conflict is resolved"},
  };
  for (const Case& k : cases) {
    // A new drive for each case, so that no publication row or pending op is carried into the next
    // one.
    Scene s;
    if (k.held) s.held(kP, *k.held);
    // Needs no WHERE, since held() has just written the only row. The conflict case must therefore
    // also set a held version.
    if (k.conflict) exec(s.c, "UPDATE publication SET conflict = " + std::to_string(*k.conflict));
    auto op = s.ix.publication_begin(kP, k.expected, live_content());
    SCOPED_TRACE(k.error);
    if (k.error.empty()) {
      ASSERT_TRUE(op.ok()) << op.error().display();
      EXPECT_EQ(op->expected, k.expected);
      EXPECT_EQ(int_of(s.c, "SELECT COUNT(*) FROM publication_pending"), 1);
    } else {
      ASSERT_FALSE(op.ok());
      EXPECT_EQ(op.error().display(), k.error);
      // Either type passes here; the exact text compared above decides which of the two refusals
      // it was.
      EXPECT_TRUE(op.error().is<IndexError::Conflicted>() || op.error().is<IndexError::ExpectedMoved>());
      EXPECT_EQ(int_of(s.c, "SELECT COUNT(*) FROM publication_pending"), 0);
    }
  }
}

TEST(PublicationBegin, ContentThatCannotBeSentIsRefusedBeforeAnythingIsWritten) {
  const std::string pack = "c/s/p/" + std::string(64, 'c');
  // The case with ranges {{}} has one entry for its one pack and is still refused, because that
  // entry is empty. Leaving ranges out altogether is accepted, as is one non-empty list for each
  // pack.
  struct Case {
    Kind kind;
    std::vector<uint8_t> manifest;
    std::vector<std::string> packs;
    std::vector<std::vector<Range>> ranges;
    std::string reason;  // empty: accepted
  } cases[] = {
      {Kind::Tombstone, {}, {}, {}, ""},
      {Kind::Tombstone, {}, {pack}, {}, "a tombstone carries no manifest and no packs"},
      {Kind::Tombstone, {1}, {}, {}, "a tombstone carries no manifest and no packs"},
      {Kind::Live, {1}, {pack}, {}, ""},
      {Kind::Live, {1}, {pack, pack + "2"}, {{{0, 1}}, {{5, 1}}}, ""},
      {Kind::Live, {1}, {pack}, {{}}, "ranges are declared for every pack or for none"},
      {Kind::Live, {1}, {pack, pack + "2"}, {{{0, 1}}}, "ranges are declared for every pack or for none"},
      {Kind::Live, {1}, {}, {{{0, 1}}}, "ranges are declared for every pack or for none"},
      {Kind::Live, {1}, {"c/s/p/a b"}, {}, "a pack name is one word"},
      {Kind::Live, {1}, {pack, ""}, {}, "a pack name is one word"},
      {Kind::Live, {1}, {"c/s/p/a\nb"}, {}, "a pack name is one word"},
  };
  for (const Case& k : cases) {
    Scene s;
    Content content;
    content.kind = k.kind;
    content.manifest = k.manifest;
    content.packs = k.packs;
    content.ranges = k.ranges;
    auto op = s.ix.publication_begin(kP, 0, content);
    SCOPED_TRACE(k.reason);
    if (k.reason.empty()) {
      ASSERT_TRUE(op.ok()) << op.error().display();
      // What comes back equals what was given, including a missing ranges list, which stays empty
      // instead of becoming one empty entry per pack.
      EXPECT_EQ(op->packs, k.packs);
      EXPECT_EQ(op->ranges, k.ranges);
    } else {
      ASSERT_FALSE(op.ok());
      EXPECT_EQ(op.error().display(), "\"" + kP + "\": " + k.reason);
      // A refusal leaves no pending row behind, so the file is not blocked by an op that could
      // never be sent.
      EXPECT_EQ(int_of(s.c, "SELECT COUNT(*) FROM publication_pending"), 0);
    }
  }
}

TEST(PublicationSettle, EachOutcomeChangesExactlyWhatItShould) {
  // The text of held(kP, 2) with nothing changed. Outcomes that accept nothing and record no
  // conflict must leave the publication row exactly so.
  const std::string pub2 = kP + " v2 live key=old conflict=- digest=00 seq=7 first=3 gen=5";
  // The count is 1 because live_content() names a single pack; an op without packs gets a shorter
  // line.
  const std::string lost_line =
      "pelkos-core: publishing /docs/doc.txt lost: another Mac's version 9 holds the drive. This Mac's bytes are "
      "kept, unchanged, and the file is marked conflicted until it is resolved. The authority may have promoted 1 "
      "pack(s) this op named; they are still counted as staged here, so their bytes stay on this Mac (3.1e "
      "reconciles them).";
  const auto parked_line = [](int incarnation) {
    return "pelkos-core: publishing /docs/doc.txt is PARKED: the authority answered from incarnation " +
           std::to_string(incarnation) +
           ", so it was restored behind this Mac. The save is kept and is not resent until the incarnation walk "
           "decides what version it should expect, and no other file on this drive publishes until then.";
  };
  // Each case gives the outcomes to settle and then the full state expected. Acceptance of version
  // 3 over 2 takes the op's digest and the new key, clears seq, keeps first_seq 3 and generation
  // 5, removes the op and sets promoted to 1. A missing pack instead loses its staged row and
  // location, and its object turns dirty.
  struct Case {
    const char* what;
    std::optional<uint64_t> held;  // the accepted version before the op; none: no publication row
    std::vector<PublishOutcome> outcomes;  // settled one after the other
    bool stale = false;                    // settled under another op id
    std::optional<Settled> settled;        // the last settle's answer; none: it fails
    std::string publication, pending, lost, fence, staged, locations;
    int64_t dirty;
    std::vector<std::string> log;
  } cases[] = {
      {"accepted", 2, {Accepted{3, "drv/m/3", false}}, false, Settled{Settled::Accepted{3}},
       kP + " v3 live key=drv/m/3 conflict=- digest=" + kDigestHex + " seq=- first=3 gen=5", "", "", "-",
       kKey + "=1", kKey, 0, {}},
      {"accepted, first version", std::nullopt, {Accepted{1, std::nullopt, true}}, false,
       Settled{Settled::Accepted{1}}, kP + " v1 live key=- conflict=- digest=" + kDigestHex + " seq=- first=- gen=-",
       "", "", "-", kKey + "=1", kKey, 0, {}},
      {"conflict", 2, {Conflict{9}}, false, Settled{Settled::Lost{9}},
       kP + " v2 live key=old conflict=9 digest=00 seq=7 first=3 gen=5", "",
       "1 2 live inc1 010203 [" + kRel + " 0:10] " + kDigestHex + " winner=9", "-", kKey + "=0", kKey, 0,
       {lost_line}},
      {"conflict, first version", std::nullopt, {Conflict{9}}, false, Settled{Settled::Lost{9}},
       kP + " v0 live key=- conflict=9 digest=- seq=- first=- gen=-", "",
       "1 0 live inc1 010203 [" + kRel + " 0:10] " + kDigestHex + " winner=9", "-", kKey + "=0", kKey, 0,
       {lost_line}},
      {"fenced twice", 2, {Fenced{4}, Fenced{6}}, false, Settled{Settled::Parked{6}}, pub2, pending_row(2, 1), "",
       "6", kKey + "=0", kKey, 0, {parked_line(4), parked_line(6)}},
      {"missing", 2, {Missing{{kRel}}}, false, Settled{Settled::Missing{{kRel}}}, pub2, "", "", "-", "", "", 1,
       {"pelkos-core: publishing /docs/doc.txt was refused because 1 pack(s) it references are not on the drive (" +
        kRel + "); they are owed again and the file will publish once they are."}},
      {"promoting", 2, {Promoting{3, 600}}, false, Settled{Settled::Promoting{3, 600}}, pub2, pending_row(2), "",
       "-", kKey + "=0", kKey, 0, {}},
      {"stale op id", 2, {Accepted{3, "drv/m/3", false}}, true, std::nullopt, pub2, pending_row(2), "", "-",
       kKey + "=0", kKey, 0, {}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    Scene s;
    if (k.held) s.held(kP, *k.held);
    // The expected version has to equal the one held, or begin refuses; without a publication row
    // that is 0.
    const PublishRequest op = s.begin(k.held.value_or(0));
    PublishRequest sent = op;
    // Only the copy gets the foreign id. The true op keeps its own, so pending() can still
    // recognise the row that must survive a stale answer.
    if (k.stale) sent.op_id = "00000000-0000-4000-8000-000000000000";
    // Starts after begin, so the captured lines come from settling alone.
    testing::StderrCapture capture;
    std::optional<index::IndexResult<Settled>> last;
    // Each emplace replaces the previous result, so only the last answer is compared. The effect
    // of an earlier one shows in the log: being fenced at 4 and then 6 prints two lines, while the
    // fence ends at 6.
    for (const PublishOutcome& outcome : k.outcomes) last.emplace(s.ix.publication_settle(sent, outcome));
    ASSERT_TRUE(last.has_value());
    if (k.settled) {
      ASSERT_TRUE(last->ok()) << last->error().display();
      EXPECT_EQ(**last, *k.settled);
    } else {
      ASSERT_FALSE(last->ok());
      // An answer to an op that is not the pending one is an error, and the checks below show it
      // altered nothing.
      EXPECT_TRUE(last->error().is<IndexError::NotPending>());
      EXPECT_EQ(last->error().display(), "file " + kP + ": that publication op is no longer the pending one");
    }
    // All of the tables are compared in every case, so a change to one that the outcome should not
    // touch fails as well.
    EXPECT_EQ(s.publication(), k.publication);
    EXPECT_EQ(s.pending(op.op_id), k.pending);
    EXPECT_EQ(s.lost(op.op_id), k.lost);
    EXPECT_EQ(s.fence(), k.fence);
    EXPECT_EQ(s.staged(), k.staged);
    EXPECT_EQ(s.locations(), k.locations);
    EXPECT_EQ(s.dirty(), k.dirty);
    EXPECT_EQ(publishing_lines(capture), k.log);
  }
}

TEST(PublicationSettle, ALostRaceBlocksNewOpsUntilTheConflictIsResolved) {
  Scene s;
  s.held(kP, 2);
  // An empty manifest is accepted for a live op; what matters here is that no packs are named.
  const PublishRequest op = s.begin(2, Content{});
  testing::StderrCapture capture;
  ASSERT_TRUE(s.ix.publication_settle(op, Conflict{9}).ok());
  // No packs named: the line ends after its first sentences.
  EXPECT_EQ(publishing_lines(capture),
            (std::vector<std::string>{"pelkos-core: publishing /docs/doc.txt lost: another Mac's version 9 holds the "
                                      "drive. This Mac's bytes are kept, unchanged, and the file is marked conflicted "
                                      "until it is resolved."}));
  EXPECT_EQ(s.ix.publication_conflict(kP).value(), std::optional<uint64_t>(9));
  // Version 2 is still the version held, so the refusal can only come from the conflict.
  auto refused = s.ix.publication_begin(kP, 2, live_content());
  ASSERT_FALSE(refused.ok());
  EXPECT_TRUE(refused.error().is<IndexError::Conflicted>()) << refused.error().debug();

  // Adoption resolves it by taking the winner's version.
  exec(s.c, "UPDATE publication SET version = 9, conflict = NULL");
  EXPECT_EQ(s.ix.publication_conflict(kP).value(), std::nullopt);
  // The next op is sealed against the winner's version 9, because that is now the one held.
  EXPECT_EQ(s.begin(9).expected, 9u);
}

TEST(PublicationReads, WhatThePublishLoopAsksBeforeSending) {
  Scene s;
  const std::string other = std::string(32, 'b');  // no live file bears it
  EXPECT_TRUE(s.ix.publication_pending(kP).value() == std::nullopt);
  EXPECT_EQ(s.ix.publication_waiting(kP).value(), Waiting{});
  EXPECT_EQ(s.ix.publication_in_flight(s.doc).value(), std::nullopt);

  const PublishRequest op = s.begin(0);
  // Begin does not ask for a live file with this id. The op is written all the same and is then
  // listed as stranded.
  const PublishRequest stray = s.begin(0, live_content(), other);
  EXPECT_EQ(s.ix.publication_pending(kP).value()->op_id, op.op_id);
  EXPECT_EQ(s.ix.publication_in_flight(s.doc).value(), std::optional<std::string>(kP));
  EXPECT_EQ(s.ix.publication_stranded().value(), (std::vector<std::string>{other}));
  EXPECT_FALSE(s.ix.publication_waiting(kP)->waiting());

  // A failed send is counted against the op that was sent only.
  PublishRequest older = op;
  // Deferring under an id that is not pending succeeds without counting, so the attempts below
  // come to 2, not 3, and the error text is that of the latest call.
  older.op_id = "00000000-0000-4000-8000-000000000000";
  ASSERT_TRUE(s.ix.publication_deferred(older, "ignored").ok());
  ASSERT_TRUE(s.ix.publication_deferred(op, "first").ok());
  ASSERT_TRUE(s.ix.publication_deferred(op, "the gateway did not answer").ok());
  EXPECT_EQ(s.text("SELECT attempts || ' ' || last_error FROM publication_pending WHERE public_id = ?1", kP),
            "2 the gateway did not answer");

  // The sender's refusals, named by drive path; parked wins over refused.
  exec(s.c, "UPDATE publication_pending SET refused = 'too large'");
  EXPECT_EQ(s.ix.publication_waiting(kP).value(), Waiting{Waiting::Refused{"too large"}});
  EXPECT_EQ(s.ix.publication_refused().value(),
            (std::vector<std::pair<std::string, std::string>>{{"/docs/doc.txt", "too large"},
                                                               {"(no live file) " + other, "too large"}}));
  {
    testing::StderrCapture quiet;
    // kP's op is now parked and refused at once, which is what lets the next check show the
    // precedence.
    ASSERT_TRUE(s.ix.publication_settle(op, Fenced{4}).ok());
  }
  EXPECT_EQ(s.ix.publication_waiting(kP).value(), Waiting{Waiting::Parked{4}});
  // Moves the fence without touching the op. Parked then answers 5, although the outcome that
  // parked it said 4.
  exec(s.c, "INSERT OR REPLACE INTO publication_fence (only, incarnation) VALUES (0, 5)");
  EXPECT_EQ(s.ix.publication_waiting(kP).value(), Waiting{Waiting::Parked{5}}) << "the drive's incarnation, now";
  EXPECT_EQ(s.ix.publication_waiting(other).value(), Waiting{Waiting::Refused{"too large"}});

  // Lifts the refusals only: the stray op is free to go, while kP's op stays parked.
  ASSERT_TRUE(s.ix.publication_retry_refused().ok());
  EXPECT_TRUE(s.ix.publication_refused()->empty());
  EXPECT_EQ(s.ix.publication_waiting(other).value(), Waiting{});
  EXPECT_EQ(s.ix.publication_waiting(kP).value(), Waiting{Waiting::Parked{5}});
  // This op was begun before the drive was fenced, unlike the one begun on the next line.
  EXPECT_EQ(stray.incarnation, 1u);
  EXPECT_EQ(s.begin(0, live_content(), std::string(32, 'f')).incarnation, 5u) << "new ops are built under the fence";
}

TEST(PublicationReads, LayoutVersionsDigestsAndGenerations) {
  Scene s;
  EXPECT_EQ(s.ix.pinned_layout().value(), std::nullopt);
  ASSERT_TRUE(s.ix.pin_layout_2().ok());
  // Pinning a second time must succeed and leave the layout at 2.
  ASSERT_TRUE(s.ix.pin_layout_2().ok());
  EXPECT_EQ(s.ix.pinned_layout().value(), std::optional<int64_t>(2));

  // A file without a publication row is at version 0, the value its first op has to expect.
  EXPECT_EQ(s.ix.published_version(kP).value(), 0u);
  EXPECT_EQ(s.ix.published_digest(kP).value(), std::nullopt);
  // Writes the one-byte digest, which is read as none until the update below stores 32 bytes.
  s.held(kP, 4);
  EXPECT_EQ(s.ix.published_version(kP).value(), 4u);
  EXPECT_EQ(s.ix.published_digest(kP).value(), std::nullopt) << "a digest that is not 32 bytes is no digest";
  exec(s.c, "UPDATE publication SET digest = X'" + kDigestHex + "'");
  std::array<uint8_t, 32> ab;
  ab.fill(0xAB);
  EXPECT_EQ(s.ix.published_digest(kP).value(), std::optional(ab));

  EXPECT_EQ(s.ix.live_generation(s.doc).value(), std::optional<int64_t>(0));
  exec(s.c, "UPDATE files SET generation = 3 WHERE id = " + std::to_string(s.doc));
  EXPECT_EQ(s.ix.live_generation(s.doc).value(), std::optional<int64_t>(3));
  // Once the file is removed its row no longer counts as live, so the answer is the same as for id
  // 999, which was never created.
  ASSERT_TRUE(s.ix.remove_retaining(s.doc, false, retain::Actor{"test"}).ok());
  EXPECT_EQ(s.ix.live_generation(s.doc).value(), std::nullopt);
  EXPECT_EQ(s.ix.live_generation(999).value(), std::nullopt);
}

TEST(PublicationBase, RecordsWhatAnAcceptedVersionWasBuiltFromWhileTheFileBearsIt) {
  Scene s;
  s.held(kP, 4);
  const std::vector<manifest::Stream> streams{{"tag", {1, 2}}, {"color", {7}}};
  // Computed here from the same streams, so the stored base_streams can be checked against it in
  // lowercase hex.
  const auto digest = adopt::streams_digest(streams);
  ASSERT_TRUE(s.ix.publication_base(kP, s.doc, 6, streams).ok());
  EXPECT_EQ(s.text("SELECT adopted_generation || ' ' || lower(hex(base_streams)) FROM publication"),
            "6 " + platform::to_hex(digest));
  EXPECT_EQ(int_of(s.c, "SELECT COUNT(*) FROM published_rows WHERE id = " + std::to_string(s.doc) +
                            " AND generation = 6"),
            1);

  // Another file's id, or the file once gone, leaves the row as it is.
  const int64_t stranger = s.file(s.docs, "other.txt", std::string(32, 'd'));
  ASSERT_TRUE(s.ix.publication_base(kP, stranger, 8, {}).ok());
  ASSERT_TRUE(s.ix.remove_retaining(s.doc, false, retain::Actor{"test"}).ok());
  // Both calls succeed without an effect, so generations 8 and 9 are dropped and 6 remains.
  ASSERT_TRUE(s.ix.publication_base(kP, s.doc, 9, {}).ok());
  EXPECT_EQ(s.text("SELECT adopted_generation FROM publication"), "6");
}

TEST(PublicationOrphans, AFileGoneForTenSecondsOwesItsTombstoneDeepestFirst) {
  Scene s;
  // Public ids in the opposite order of their depth, so the order shown is by depth.
  const std::string shallow = std::string(32, '1'), deep = std::string(32, '2');
  // Sits directly in the root, so its path has three slashes fewer than that of the file under
  // x/y/z.
  const int64_t top = s.file(0, "top.txt", shallow);
  int64_t folder = 0;
  // Each new folder becomes the parent of the next, giving x/y/z.
  for (const char* name : {"x", "y", "z"}) folder = s.ix.mkdir_in(folder, name).value();
  const int64_t nested = s.file(folder, "deep.txt", deep);
  const std::string conflicted = std::string(32, '3'), in_flight = std::string(32, '4'),
                    tombstone = std::string(32, '5'), never = std::string(32, '6');
  const int64_t lost = s.file(0, "lost.txt", conflicted);
  const int64_t sending = s.file(0, "sending.txt", in_flight);
  // Must come before the begin below, which expects version 1 for in_flight. kP is held too, but
  // doc.txt is never deleted here, so it is left out as still live.
  for (const std::string& id : {shallow, deep, conflicted, in_flight, kP}) s.held(id, 1);
  s.held(tombstone, 2, "tombstone");
  s.held(never, 0);  // reset: nothing accepted to delete
  exec(s.c, "UPDATE publication SET conflict = 4 WHERE public_id = '" + conflicted + "'");
  (void)s.begin(1, live_content(), in_flight);

  // The conflicted and in-flight files are deleted as well, so what keeps them off the list is
  // their conflict or pending op and not a live file.
  for (int64_t id : {top, nested, lost, sending}) {
    ASSERT_TRUE(s.ix.remove_retaining(id, false, retain::Actor{"test"}).ok());
  }
  EXPECT_TRUE(s.ix.publication_orphans()->empty()) << "just deleted";
  s.clock.advance(5000);
  EXPECT_TRUE(s.ix.publication_orphans()->empty()) << "deleted 5 s ago";
  // Ten seconds in all. The query holds back rows with at > cut_off, a strict comparison, so a row
  // exactly at the cut-off no longer delays its tombstone.
  s.clock.advance(5000);
  // By public id alone shallow would come first, as "1" sorts before "2"; depth puts deep ahead of
  // it.
  EXPECT_EQ(s.ix.publication_orphans().value(), (std::vector<std::string>{deep, shallow}));
}

}  // namespace
}  // namespace pelk::outbox
