// Expiry passes on a real index file: items leave when their window ends unless their bytes exist
// only here, autosave generations and cache files go sooner, and every item is decided again in its
// own transaction.
#include "daemon/core/index/retain/expiry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "daemon/core/index/retain/retain.h"
#include "daemon/core/index/test_support.h"

namespace pelk::retain {
namespace {

using index::test::exec;
using index::test::int_of;

// 2026-01-01 00:00:00 UTC, the start of an hour.
constexpr int64_t kT0 = 1'767'225'600'000;
// Times come in two units here. retire() takes milliseconds, so kMinute and kHour are
// milliseconds, while pass() takes seconds, so kDaySecs is seconds. The tests divide by 1000 where
// one meets the other.
constexpr int64_t kMinute = 60'000;
constexpr int64_t kHour = 3'600'000;
constexpr int64_t kDaySecs = 86'400;
constexpr uint64_t kTiB = 1ull << 40;

// A pack's state comes from other tables, not from its name: SetUp gives the claimed and the
// staged pack a row each, and the shipped pack has neither.
constexpr const char* kShippedPack = "d/c/seg/p/shipped";
constexpr const char* kClaimedPack = "d/c/seg/p/claimed";
constexpr const char* kStagedPack = "d/c/seg/p/staged";

// Where a block's bytes stand. Dirty sets dirty_seq and has no location. Claimed and Staged have a
// location, but in a pack that is still claimed or not yet promoted. Nowhere is neither dirty nor
// located.
enum class Block { Shipped, Dirty, Claimed, Staged, Nowhere };

// Used only as a path prefix for retire(). The files themselves are created under Work, so what
// the path rules see is the path stored with the retained row.
const std::string kPremiere = "/Work/Adobe Premiere Pro Auto-Save/";

// Builds index rows directly with SQL, retires items through the real retain(), then runs passes
// at chosen times. Members initialise in declaration order, and that order matters: ix opens from
// d, c refers into ix, and work is created through ix.
class Expiring : public ::testing::Test {
 protected:
  index::test::HeldWallClock clock{kT0};
  index::test::Drive d;
  index::Index ix = d.open();
  sql::Conn& c = ix.conn();
  int64_t work = ix.mkdir_in(0, "Work").value();
  // Running counters that keep file names and block hashes unique within a test, so no two blocks
  // share an object and the state of one cannot affect another.
  int files = 0;
  int blocks = 0;

  void SetUp() override {
    exec(c, std::string("INSERT INTO payload_claims (okey, at) VALUES ('") + kClaimedPack + "', 1);" +
                "INSERT INTO staged_packs (okey, promoted) VALUES ('" + kStagedPack + "', 0)");
  }

  // A live file with one block in each state given.
  int64_t file(std::initializer_list<Block> states = {Block::Shipped}, std::optional<int64_t> parent = {}) {
    // An explicit empty list makes a file with no blocks. With no argument it gets one shipped
    // block, which nothing holds back.
    int64_t id = ix.create_file(parent.value_or(work), "f" + std::to_string(++files)).value();
    int idx = 0;
    for (Block state : states) add_block(id, idx++, state);
    return id;
  }
  void add_block(int64_t id, int idx, Block state, int64_t len = 100) {
    // The counter is printed as 64 hex digits and turned into a 32-byte hash, so the first block's
    // hash is 31 zero bytes and then 01.
    std::string hash = "unhex(printf('%064x', " + std::to_string(++blocks) + "))";
    exec(c, "INSERT INTO objects (hash, len, dirty_seq) VALUES (" + hash + ", " + std::to_string(len) + ", " +
                (state == Block::Dirty ? "1" : "NULL") + ")");
    exec(c, "INSERT INTO blocks (file_id, idx, byte_offset, hash) VALUES (" + std::to_string(id) + ", " +
                std::to_string(idx) + ", " + std::to_string(idx * len) + ", " + hash + ")");
    // Dirty and Nowhere fall through to nullptr and get no location row. What separates them is
    // the dirty_seq set above.
    const char* pack = state == Block::Shipped ? kShippedPack
                       : state == Block::Claimed ? kClaimedPack
                       : state == Block::Staged  ? kStagedPack
                                                 : nullptr;
    if (pack) {
      // Sealed blocks sit 128 bytes apart by index, so block 2 is at offset 256 of its pack.
      exec(c, "INSERT INTO locations (hash, okey, offset, sealed_len) VALUES (" + hash + ", '" + pack + "', " +
                  std::to_string(idx * 128) + ", 128)");
    }
  }
  void tag(int64_t id, const std::string& stream) {
    exec(c, "INSERT INTO streams (file_id, name, data) VALUES (" + std::to_string(id) + ", '" + stream + "', x'00')");
  }
  // Records that the item left the namespace at `at_ms` from `path`.
  void retire(int64_t id, const std::string& path, int64_t at_ms = kT0, RetainReason reason = RetainReason::Deleted,
              std::optional<int64_t> replaced_by = {}, bool is_folder = false) {
    // retain() runs inside a transaction opened here, so callers must not have one open. A failed
    // ASSERT leaves only this helper, and the test itself goes on.
    ASSERT_TRUE(c.begin().ok());
    auto r = retain(c, id, path, is_folder, reason, Actor{"Studio Mac"}, replaced_by, std::nullopt, at_ms);
    ASSERT_TRUE(r.ok()) << r.error().display();
    ASSERT_TRUE(c.commit().ok());
  }
  // Passing a limit asks for the size check as well. A failed pass is recorded and answered with
  // an empty Expiry, so the caller's own checks still run.
  Expiry pass(int64_t now_secs, std::optional<uint64_t> limit = {}) {
    auto r = ix.expire_retained(now_secs, limit);
    EXPECT_TRUE(r.ok()) << r.error().display();
    return r.ok() ? *r : Expiry{};
  }
  // When an item retained at kT0 is due.
  static int64_t due() { return kT0 / 1000 + static_cast<int64_t>(retain_window_secs()); }
  bool exists(int64_t id) { return int_of(c, "SELECT COUNT(*) FROM files WHERE id = " + std::to_string(id)) == 1; }
  int64_t replaced_by(int64_t id) {
    return int_of(c, "SELECT replaced_by FROM retained WHERE id = " + std::to_string(id));
  }
  // Keyed by path so that comparisons do not depend on the order of the held items. Two held items
  // with the same path would collapse into one entry.
  static std::map<std::string, std::string> reasons(const Expiry& e) {
    std::map<std::string, std::string> by_path;
    for (const HeldItem& h : e.held) by_path[h.path] = h.reason;
    return by_path;
  }
};

TEST_F(Expiring, AnItemWhoseWindowEndedGoesWithItsSubtree) {
  int64_t shots = ix.mkdir_in(work, "Shots").value();
  int64_t take1 = file({Block::Shipped, Block::Shipped}, shots);
  int64_t take2 = file({Block::Shipped}, shots);
  // Deleted on its own before its folder, and not uploaded: it keeps its own retention.
  int64_t early = file({Block::Dirty}, shots);
  // This must come before the folder is retired: early then has a retained row of its own and does
  // not join the folder's group.
  retire(early, "/Work/Shots/early.mov", kT0 - kMinute);
  retire(shots, "/Work/Shots", kT0, RetainReason::Deleted, std::nullopt, true);
  int64_t later = file();
  // Retained one second after the folder, so its window is still open when the pass at due() runs.
  retire(later, "/Work/later.txt", kT0 + 1000);

  // early was retained 60 seconds before kT0 and is due at due() - 60, so this is one second
  // before anything is due.
  Expiry before = pass(due() - 61);
  EXPECT_TRUE(before.expired.empty());
  EXPECT_TRUE(before.held.empty());

  Expiry e = pass(due());
  // A folder's group is reported once, by its top item. take1 and take2 leave with it and are not
  // listed.
  EXPECT_EQ(e.expired, std::vector<std::string>{"/Work/Shots"});
  EXPECT_EQ(reasons(e), (std::map<std::string, std::string>{{"/Work/Shots/early.mov", kBytesNotOnBackend}}));
  EXPECT_EQ(e.skipped, 0u);
  EXPECT_FALSE(e.size_check.has_value());
  for (int64_t gone : {shots, take1, take2}) EXPECT_FALSE(exists(gone)) << gone;
  // The folder that contained early is gone, so the held file is moved to parent 0 and its
  // retained row stays a top-level one.
  EXPECT_EQ(int_of(c, "SELECT parent FROM files WHERE id = " + std::to_string(early)), 0);
  EXPECT_EQ(int_of(c, "SELECT COUNT(*) FROM retained WHERE id = " + std::to_string(early) + " AND top IS NULL"), 1);
  EXPECT_TRUE(exists(later));
}

TEST_F(Expiring, BytesOnlyOnThisMacHoldAnItemUntilTheyAreShipped) {
  struct Case {
    std::string path;
    Block unshipped;
    std::string ship;  // what the upload or the pack's promotion does
  };
  // Each statement changes just the rows that made its block count as unshipped, and the file
  // stays retained throughout.
  std::vector<Case> cases = {
      {"/Work/dirty.bin", Block::Dirty, "UPDATE objects SET dirty_seq = NULL WHERE dirty_seq IS NOT NULL"},
      {"/Work/claimed.bin", Block::Claimed,
       std::string("DELETE FROM payload_claims WHERE okey = '") + kClaimedPack + "'"},
      {"/Work/staged.bin", Block::Staged, std::string("UPDATE staged_packs SET promoted = 1 WHERE okey = '") +
                                              kStagedPack + "'"},
      {"/Work/nowhere.bin", Block::Nowhere, std::string("INSERT INTO locations (hash, okey, offset, sealed_len) "
                                                        "SELECT hash, '") + kShippedPack + "', 4096, 128 FROM objects "
                                                        "WHERE hash NOT IN (SELECT hash FROM locations)"},
  };
  std::map<std::string, std::string> expected;
  for (const Case& k : cases) {
    // The first block is shipped in every case, which shows that one unshipped block is enough to
    // hold the whole file.
    retire(file({Block::Shipped, k.unshipped}), k.path);
    expected[k.path] = kBytesNotOnBackend;
  }
  // A block below a retained folder holds the folder.
  int64_t folder = ix.mkdir_in(work, "Folder").value();
  file({Block::Shipped}, folder);
  int64_t deep = ix.mkdir_in(folder, "deep").value();
  file({Block::Dirty}, deep);
  retire(folder, "/Work/Folder", kT0, RetainReason::Deleted, std::nullopt, true);
  expected["/Work/Folder"] = kBytesNotOnBackend;
  // Blocks are checked before streams.
  int64_t both = file({Block::Dirty});
  tag(both, "com.apple.FinderInfo");
  retire(both, "/Work/both.bin");
  expected["/Work/both.bin"] = kBytesNotOnBackend;

  Expiry first = pass(due());
  EXPECT_TRUE(first.expired.empty());
  EXPECT_EQ(reasons(first), expected);

  // All four statements must run before the next pass, because they reach past their own case. The
  // first clears every dirty_seq, including those under Folder and in both.bin, and the last gives
  // a location to each block that still lacks one, the formerly dirty ones included.
  for (const Case& k : cases) exec(c, k.ship);
  Expiry second = pass(due() + 60);
  std::vector<std::string> expired = second.expired;
  std::sort(expired.begin(), expired.end());
  EXPECT_EQ(expired, (std::vector<std::string>{"/Work/Folder", "/Work/claimed.bin", "/Work/dirty.bin",
                                               "/Work/nowhere.bin", "/Work/staged.bin"}));
  // With its block shipped, both.bin is still held, now for the stream that the block check hid in
  // the first pass.
  EXPECT_EQ(reasons(second), (std::map<std::string, std::string>{{"/Work/both.bin", kHasStreams}}));
}

TEST_F(Expiring, AFileWithStreamsIsHeldOnEveryPass) {
  int64_t tagged = file();
  tag(tagged, "com.apple.metadata");
  retire(tagged, "/Work/tagged.txt");
  // A stream of a file inside a retained folder holds the folder too.
  int64_t folder = ix.mkdir_in(work, "Album").value();
  int64_t inside = file({Block::Shipped}, folder);
  tag(inside, "com.apple.ResourceFork");
  retire(folder, "/Work/Album", kT0, RetainReason::Deleted, std::nullopt, true);
  const std::map<std::string, std::string> held = {{"/Work/tagged.txt", kHasStreams}, {"/Work/Album", kHasStreams}};
  // Being held does not use up an item's turn: it stays retained and is reported again, with the
  // same reason, a minute and a day later.
  for (int64_t now : {due(), due() + 60, due() + 86400}) {
    Expiry e = pass(now);
    EXPECT_TRUE(e.expired.empty()) << now;
    EXPECT_EQ(reasons(e), held) << now;
  }
  EXPECT_TRUE(exists(tagged));
  EXPECT_TRUE(exists(inside));
}

TEST_F(Expiring, RemovingAMiddleVersionKeepsTheOlderOnesInItsChain) {
  // A -> B -> C -> the live L: each generation replaced by the next.
  int64_t a = file(), b = file(), c_ = file(), live = file();
  // Retired from the newest back, so the generation named in replaced_by already has its own
  // retained row.
  retire(c_, "/Work/Cut.mov", kT0 + 2000, RetainReason::SavedOver, live);
  retire(b, "/Work/Cut.mov", kT0 + 1000, RetainReason::SavedOver, c_);
  retire(a, "/Work/Cut.mov", kT0, RetainReason::SavedOver, b);
  // B's window ends first.
  exec(c, "UPDATE retained SET expires = expires - 3600 WHERE id = " + std::to_string(b));
  // B was retained a second after kT0, so moving it an hour earlier makes it due at due() - 3599,
  // while A is due at due() and C two seconds later.
  int64_t b_due = int_of(c, "SELECT expires FROM retained WHERE id = " + std::to_string(b));

  Expiry e = pass(b_due);
  // All three generations share this path, so the list alone does not tell which one left. The
  // checks on the ids do.
  EXPECT_EQ(e.expired, std::vector<std::string>{"/Work/Cut.mov"});
  EXPECT_FALSE(exists(b));
  // A pointed at B. Removing B has to relink A to what replaced B, or the walk back from the live
  // file would stop at C and lose A.
  EXPECT_EQ(replaced_by(a), c_);
  EXPECT_EQ(replaced_by(c_), live);
}

TEST_F(Expiring, ARowChangedAfterItsPageWasReadIsSkipped) {
  int64_t restored = file(), extended = file(), again = file(), purged = file(), unchanged = file();
  for (int64_t id : {restored, extended, again, purged, unchanged}) retire(id, "/Work/f" + std::to_string(id));
  // The smallest possible bounds start the read before any stored row. The page is a snapshot, and
  // the changes below happen after it was taken.
  auto page = due_after(c, due(), INT64_MIN, INT64_MIN);
  ASSERT_TRUE(page.ok());
  ASSERT_EQ(page->size(), 5u);

  std::string r = std::to_string(restored);
  exec(c, "DELETE FROM retained WHERE id = " + r + "; UPDATE files SET displaced = NULL WHERE id = " + r);
  // Its end moves from due() to due() + 60, so the same row is no longer due at the time given to
  // expire_due.
  exec(c, "UPDATE retained SET expires = expires + 60 WHERE id = " + std::to_string(extended));
  // Stands for an item that was restored and deleted again. Its window still reads as ended, so
  // the epoch is the only thing that differs from the page.
  exec(c, "UPDATE retained SET epoch = (SELECT next FROM retain_seq) WHERE id = " + std::to_string(again));
  exec(c, "DELETE FROM files WHERE id = " + std::to_string(purged));

  std::map<int64_t, Turn::Kind> turns;
  for (const DueItem& item : *page) {
    ASSERT_TRUE(c.begin().ok());
    // The decision is made inside the transaction opened just above, so the row cannot change
    // between the check and the removal.
    auto turn = expire_due(c, item, due());
    ASSERT_TRUE(turn.ok()) << turn.error().display();
    ASSERT_TRUE(c.commit().ok());
    turns[item.id] = turn->kind;
  }
  EXPECT_EQ(turns, (std::map<int64_t, Turn::Kind>{{restored, Turn::Kind::Gone},
                                                  {extended, Turn::Kind::Gone},
                                                  {again, Turn::Kind::Gone},
                                                  {purged, Turn::Kind::Gone},
                                                  {unchanged, Turn::Kind::Removed}}));
  // purged is left out because the test itself deleted its file row, and unchanged because the
  // pass removed it.
  for (int64_t kept : {restored, extended, again}) EXPECT_TRUE(exists(kept)) << kept;

  // A generation whose replacement came back since the page was read no longer belongs to its class.
  int64_t g1 = file(), g2 = file(), current = file();
  retire(g2, kPremiere + "Film-2.prproj", kT0 + 10 * kMinute, RetainReason::Replaced, current);
  retire(g1, kPremiere + "Film-1.prproj", kT0, RetainReason::Replaced, g2);
  int64_t g1_epoch = int_of(c, "SELECT epoch FROM retained WHERE id = " + std::to_string(g1));
  exec(c, "DELETE FROM retained WHERE id = " + std::to_string(g2));
  ASSERT_TRUE(c.begin().ok());
  // g1's own row and epoch are untouched and two days have passed, so the class alone decides: g2
  // is no longer retained, and g1 is now a version of a file that is back.
  auto turn = drop_generation(c, g1, g1_epoch, rotated_generations(kT0 / 1000 + 2 * kDaySecs));
  ASSERT_TRUE(c.commit().ok());
  ASSERT_TRUE(turn.ok()) << turn.error().display();
  EXPECT_EQ(turn->kind, Turn::Kind::Gone);
  EXPECT_TRUE(exists(g1));
}

TEST_F(Expiring, SixHundredDueItemsAreReadInPagesOf256) {
  // One transaction covers all 600 items. That is why retain() is called directly here: retire()
  // would open a transaction of its own.
  ASSERT_TRUE(c.begin().ok());
  // Seven items in a row share an expiry. Items 252 to 258 do, so the first page ends inside a run
  // at item 255, and the second ends inside the run 511 to 517.
  for (int i = 0; i < 600; ++i) {
    int64_t id = 10'000 + i;
    exec(c, "INSERT INTO files (id, parent, name, size) VALUES (" + std::to_string(id) + ", " + std::to_string(work) +
                ", 'n" + std::to_string(i) + "', 0)");
    // Equal windows in part, so the page boundaries fall inside runs of one `expires`.
    auto r = retain(c, id, "/Work/n" + std::to_string(i), false, RetainReason::Deleted, Actor{}, std::nullopt,
                    std::nullopt, kT0 + (i / 7) * 1000);
    ASSERT_TRUE(r.ok()) << r.error().display();
  }
  ASSERT_TRUE(c.commit().ok());

  // Rows each read of the due page gave.
  std::vector<int> pages;
  sqlite3_trace_v2(
      c.raw(), SQLITE_TRACE_STMT | SQLITE_TRACE_ROW,
      [](unsigned what, void* out, void* stmt, void*) {
        auto& pages = *static_cast<std::vector<int>*>(out);
        std::string_view text = sqlite3_sql(static_cast<sqlite3_stmt*>(stmt));
        // The due page is recognised by the start of its SQL text, so changing that query means
        // changing this prefix too. Otherwise no page is counted.
        if (!text.starts_with("SELECT id, epoch, path, expires FROM retained")) return 0;
        if (what == SQLITE_TRACE_STMT) pages.push_back(0);
        // SQLite reports a statement's start before its rows, so pages already has an entry for
        // this read.
        if (what == SQLITE_TRACE_ROW) ++pages.back();
        return 0;
      },
      &pages);
  // The last item, 599, expires 599 / 7 = 85 seconds after due(), and 600 / 7 is also 85 in
  // integer division, so all 600 are due.
  Expiry e = pass(due() + 600 / 7);
  // The callback holds a pointer to the local vector, so tracing is switched off before the
  // connection can outlive it.
  sqlite3_trace_v2(c.raw(), 0, nullptr, nullptr);
  // 256 + 256 + 88 makes 600. The last read finds nothing, and it is that empty page, not the
  // short one, that ends the pass.
  EXPECT_EQ(pages, (std::vector<int>{256, 256, 88, 0}));
  EXPECT_EQ(e.expired.size(), 600u);
  EXPECT_EQ(e.skipped, 0u);
  EXPECT_EQ(int_of(c, "SELECT COUNT(*) FROM retained"), 0);
}

TEST_F(Expiring, ApplicationCacheFilesGoFiveMinutesAfterTheirDelete) {
  const std::string cache = "/Work/Disk Cache - Media.noindex/";
  // One file for each outcome: removed early, kept for its document type, held for its bytes, and
  // left alone because its path is outside the cache folder.
  int64_t chunk = file(), project = file(), unsent = file({Block::Dirty}), elsewhere = file();
  retire(chunk, cache + "chunk.bin");
  retire(project, cache + "edit.PRPROJ");  // a document kept there is work
  retire(unsent, cache + "unsent.bin");
  retire(elsewhere, "/Work/chunk.bin");

  // One second short of five minutes. The unsent file is not reported as held either, since it is
  // not yet due under this rule.
  Expiry early = pass(kT0 / 1000 + 299);
  EXPECT_TRUE(early.application_caches.empty());
  EXPECT_TRUE(early.held.empty());
  EXPECT_TRUE(exists(chunk));

  Expiry e = pass(kT0 / 1000 + 300);
  EXPECT_EQ(e.application_caches, std::vector<std::string>{cache + "chunk.bin"});
  EXPECT_EQ(reasons(e), (std::map<std::string, std::string>{{cache + "unsent.bin", kBytesNotOnBackend}}));
  EXPECT_TRUE(e.expired.empty());
  EXPECT_FALSE(exists(chunk));
  EXPECT_TRUE(exists(project));
  EXPECT_TRUE(exists(elsewhere));
}

TEST_F(Expiring, AutosaveGenerationsReplacedWithinTheHourGoAfterADay) {
  // Film: g0 at 00:50, then g1, g2 and g3 in the next hour, then the live file.
  int64_t g0 = file(), g1 = file(), g2 = file(), g3 = file(), live = file();
  // h is 01:00, so g1, g2 and g3 were replaced at 01:00, 01:10 and 01:20, and g0 at 00:50 in the
  // hour before.
  const int64_t h = kT0 + kHour;
  retire(g3, kPremiere + "Film-3.prproj", h + 20 * kMinute, RetainReason::Replaced, live);
  retire(g2, kPremiere + "Film-2.prproj", h + 10 * kMinute, RetainReason::SavedOver, g3);
  retire(g1, kPremiere + "Film-1.prproj", h, RetainReason::Replaced, g2);
  retire(g0, kPremiere + "Film-0.prproj", h - 10 * kMinute, RetainReason::Replaced, g1);
  // Its folder matches the case-blind preselection but is not the editor's spelling.
  const std::string lookalike = "/Work/adobe premiere pro auto-save/";
  int64_t x1 = file(), x2 = file(), x_live = file();
  retire(x2, lookalike + "Film-2.prproj", h + 10 * kMinute, RetainReason::Replaced, x_live);
  retire(x1, lookalike + "Film-1.prproj", h, RetainReason::Replaced, x2);

  // g1 is one second short of a day here. g0 is already older than a day, but it is the last of
  // its own hour and stays.
  Expiry young = pass(h / 1000 + kDaySecs - 1);
  EXPECT_TRUE(young.autosave_generations.empty());

  // g2 is exactly a day old now, which is enough. g3 is the last of the hour and is not yet a day
  // old.
  Expiry e = pass((h + 10 * kMinute) / 1000 + kDaySecs);
  EXPECT_EQ(e.autosave_generations,
            (std::vector<std::string>{kPremiere + "Film-1.prproj", kPremiere + "Film-2.prproj"}));
  EXPECT_TRUE(e.held.empty());
  EXPECT_FALSE(exists(g1));
  EXPECT_FALSE(exists(g2));
  // The last of each hour stays, and the chain runs through what was removed.
  EXPECT_EQ(replaced_by(g0), g3);
  EXPECT_EQ(replaced_by(g3), live);
  // x1 has the same times as g1 and also a later generation in its hour, so only the spelling of
  // its folder keeps it.
  EXPECT_TRUE(exists(x1));
  EXPECT_TRUE(exists(x2));
}

TEST_F(Expiring, DeletedAutosavesKeepTheNewestOfEachHour) {
  struct Case {
    std::string name;
    int64_t at;
    bool stays;
  };
  // These are plain deletes with no replaced_by, so no chain links them and the grouping has to
  // come from the name and the hour.
  const Case cases[] = {
      // One project within one hour: only the newest stays.
      {"Film-2026-01-01_00-00-00.prproj", kT0, false},
      {"Film-2026-01-01_00-20-00.prproj", kT0 + 20 * kMinute, false},
      {"Film-2026-01-01_00-40-00.prproj", kT0 + 40 * kMinute, true},
      // Another project, one autosave in each of three hours: all stay.
      {"Promo-2026-01-01_00-00-00.prproj", kT0, true},
      {"Promo-2026-01-01_01-00-00.prproj", kT0 + kHour, true},
      {"Promo-2026-01-01_02-00-00.prproj", kT0 + 2 * kHour, true},
      // Not a rotation: stays whatever its hour.
      {"Notes.prproj", kT0, true},
      {"Notes.prproj.bak", kT0 + kMinute, true},
  };
  std::map<std::string, int64_t> ids;
  for (const Case& k : cases) {
    ids[k.name] = file();
    retire(ids[k.name], kPremiere + k.name, k.at);
  }
  Expiry young = pass(kT0 / 1000 + kDaySecs - 1);
  EXPECT_TRUE(young.autosave_generations.empty());

  // Even the 02:00 autosave is well over a day old by now, so what stays does so by rule and not
  // for its age.
  Expiry e = pass(kT0 / 1000 + 3 * kDaySecs);
  EXPECT_EQ(e.autosave_generations,
            (std::vector<std::string>{kPremiere + cases[0].name, kPremiere + cases[1].name}));
  for (const Case& k : cases) EXPECT_EQ(exists(ids[k.name]), k.stays) << k.name;
}

TEST_F(Expiring, NowZeroExpiresNothing) {
  int64_t cache = file(), a = file(), b = file(), g1 = file(), g2 = file(), live = file();
  // Every item is retained at time 0 and the pass runs at 0, so none has aged at all. The set
  // covers a cache file, deleted autosaves and replaced generations.
  retire(cache, "/Work/Disk Cache - X.noindex/x.bin", 0);
  retire(a, kPremiere + "Film-1.prproj", 0);
  retire(b, kPremiere + "Film-2.prproj", 0);
  retire(g2, kPremiere + "Cut-2.prproj", 0, RetainReason::Replaced, live);
  retire(g1, kPremiere + "Cut-1.prproj", 0, RetainReason::Replaced, g2);

  Expiry e = pass(0);
  EXPECT_TRUE(e.expired.empty());
  EXPECT_TRUE(e.held.empty());
  EXPECT_TRUE(e.autosave_generations.empty());
  EXPECT_TRUE(e.application_caches.empty());
  EXPECT_EQ(e.skipped, 0u);
  // live was never retired, so the five rows are the other files.
  EXPECT_EQ(int_of(c, "SELECT COUNT(*) FROM retained"), 5);
}

TEST_F(Expiring, TheSizeCheckReportsHowFarRetainedBytesExceedTheLimit) {
  // 1024 blocks of 2 GiB, the last one short by the row's allowance, make 2 TiB retained.
  constexpr int64_t kBlock = int64_t{1} << 31;
  int64_t big = file({});
  // Groups about three thousand inserts into one transaction. The blocks are rows with a length
  // only, and no such amount of data is written.
  exec(c, "BEGIN");
  // 1024 times 2^31 is 2^41, or 2 TiB. The last block is 4096 bytes short because the retained row
  // itself counts for kRowAllowance.
  for (int i = 0; i < 1024; ++i) add_block(big, i, Block::Shipped, i == 1023 ? kBlock - 4096 : kBlock);
  exec(c, "COMMIT");
  retire(big, "/Work/huge.mov");
  // The moment of the delete, so the file is not due and the same 2 TiB is there for all three
  // passes.
  const int64_t now = kT0 / 1000;

  Expiry over = pass(now, kTiB);
  ASSERT_TRUE(over.size_check.has_value());
  EXPECT_TRUE(over.size_check->over);
  EXPECT_EQ(over.size_check->excess, kTiB);
  EXPECT_EQ(over.size_check->total, 2 * kTiB);

  // A total equal to the limit does not count as over it.
  Expiry under = pass(now, 2 * kTiB);
  ASSERT_TRUE(under.size_check.has_value());
  EXPECT_FALSE(under.size_check->over);
  EXPECT_EQ(under.size_check->excess, 0u);
  EXPECT_EQ(under.size_check->total, 2 * kTiB);

  EXPECT_FALSE(pass(now).size_check.has_value());
}

}  // namespace
}  // namespace pelk::retain
