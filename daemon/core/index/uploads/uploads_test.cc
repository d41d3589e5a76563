// Other Macs' uploads in progress, reconciled into a real index file.
#include <gtest/gtest.h>

#include "daemon/core/index/test_support.h"
#include "testing/full_sections.h"

namespace pelk::index {
namespace {

using uploads::RemoteUpload;
using uploads::Seen;

constexpr const char* kRoot = "00000000000000000000000000000000";
constexpr int64_t kNow = 1'800'000'000'000;

// Pads to 32 lower-case hex digits, the form public_id demands; the 33rd byte holds the
// terminator. Different numbers give different keys.
std::string key(int n) {
  char buf[33];
  std::snprintf(buf, sizeof buf, "%032x", n);
  return buf;
}

// A report that is valid as it stands, with a key and a name that both follow from n, so that two
// reports clash only where a test makes them. Sent is 100 of 1000 bytes.
Seen report(int n, const std::string& device = "dev-a") {
  return Seen{.file = key(n), .parent = kRoot, .name = "upload " + std::to_string(n) + ".mov", .device = device,
              .device_name = "Studio", .size = 1000, .sent = 100, .idle_ms = 0, .mtime = 1700, .age_ms = 0};
}

// The members depend on their order: the index is opened from the drive, and c refers to the
// connection inside the index.
class Uploads : public ::testing::Test {
 protected:
  test::Drive d;
  Index ix = d.open();
  sql::Conn& c = ix.conn();

  // A failed reconcile is recorded as a test failure and gives an empty result, so the test can go
  // on without reading a value that is not there.
  uploads::Reconciled reconcile(const std::vector<Seen>& seen, int64_t now = kNow) {
    auto r = ix.reconcile_uploads(seen, now);
    EXPECT_TRUE(r.ok()) << r.error().display();
    return r.ok() ? *r : uploads::Reconciled{};
  }
  std::vector<RemoteUpload> listings() {
    auto r = ix.remote_uploads();
    EXPECT_TRUE(r.ok());
    return r.ok() ? *r : std::vector<RemoteUpload>{};
  }
  // Looks up by key, not by row id, because a relisted upload keeps its key but gets a new id.
  std::optional<RemoteUpload> listing_of(int n) {
    for (const RemoteUpload& u : listings()) {
      if (u.public_id == key(n)) return u;
    }
    return std::nullopt;
  }
  std::vector<std::string> reasons(const uploads::Reconciled& r) {
    std::vector<std::string> out;
    for (const auto& x : r.refused) out.push_back(x.reason);
    return out;
  }
};

TEST_F(Uploads, EachDeviceListsAtMost32FromOneReply) {
  std::vector<Seen> seen;
  for (int i = 1; i <= 40; ++i) seen.push_back(report(i));
  seen.push_back(report(41, "dev-b"));
  // Of the 40 reports from dev-a 32 are listed and 8 refused, and the single one from dev-b brings
  // the total to 33. The first refusal is number 33, so places are given out in the order of the
  // reply.
  auto r = reconcile(seen);
  EXPECT_EQ(r.listed, 33u);
  EXPECT_EQ(listings().size(), 33u);
  ASSERT_EQ(r.refused.size(), 8u);
  for (const auto& x : r.refused) EXPECT_EQ(x.reason, uploads::kDeviceFull);
  EXPECT_EQ(r.refused[0].file, key(33));
}

TEST_F(Uploads, AllListingsAreCappedAt512) {
  // 511 listings from 16 devices, then the same reports with two new keys from a 17th device.
  std::vector<Seen> seen;
  // i / 32 spreads the reports over dev-0 to dev-15: fifteen devices with 32 each and the last
  // with 31. No device passes its own limit, so only the total is tested below.
  for (int i = 0; i < 511; ++i) seen.push_back(report(i + 1, "dev-" + std::to_string(i / 32)));
  ASSERT_EQ(reconcile(seen).listed, 511u);
  seen.push_back(report(1000, "dev-new"));
  seen.push_back(report(1001, "dev-new"));
  // The 511 listings already there leave one place, which the first new key takes. The second is
  // refused with the same reason as a full device, though dev-new has only one listing.
  auto r = reconcile(seen, kNow + 1000);
  EXPECT_EQ(r.listed, 1u);
  EXPECT_EQ(reasons(r), (std::vector<std::string>{uploads::kDeviceFull}));
  EXPECT_EQ(r.refused[0].file, key(1001));

  // At 512, a report for a key already listed is still admitted (and here rewritten).
  seen.pop_back();
  // The last report is now number 1000. Its changed byte count is what brings the rewrite, since
  // its times have moved by only one second.
  seen.back().sent = 500;
  auto full = reconcile(seen, kNow + 2000);
  EXPECT_TRUE(full.refused.empty());
  EXPECT_EQ(listing_of(1000)->sent, 500);
}

TEST_F(Uploads, ReportsThatCannotBeARealFileAreRefused) {
  // Starts from a valid report and changes one thing, so each case can fail only for the field it
  // names.
  auto with = [](auto change) {
    Seen s = report(1);
    change(s);
    return s;
  };
  std::vector<Seen> bad = {
      with([](Seen& s) { s.size = 0; }),
      with([](Seen& s) { s.size = uint64_t{1} << 63; }),
      with([](Seen& s) { s.mtime = uint64_t{1} << 63; }),
      with([](Seen& s) { s.name = ".."; }),
      with([](Seen& s) { s.name = "."; }),
      with([](Seen& s) { s.name = ""; }),
      with([](Seen& s) { s.name = "a/b"; }),
      with([](Seen& s) { s.name = std::string("a\0b", 3); }),
      with([](Seen& s) { s.name = std::string(256, 'n'); }),
      with([](Seen& s) { s.file = "0000000000000000000000000000000A"; }),
      with([](Seen& s) { s.file = key(1).substr(1); }),
      with([](Seen& s) { s.parent = "zz" + key(1).substr(2); }),
      with([](Seen& s) { s.device = ""; }),
      with([](Seen& s) { s.device = std::string(129, 'd'); }),
      with([](Seen& s) { s.device_name = std::string(257, 'n'); }),
      with([](Seen& s) { s.device_name = std::string("a\0", 2); }),
  };
  // Each case is first put to invalid alone, so that a failure names its index; the whole set then
  // goes through reconcile.
  for (size_t i = 0; i < bad.size(); ++i) {
    EXPECT_TRUE(uploads::invalid(bad[i])) << "case " << i;
  }
  auto r = reconcile(bad);
  // Most of these reports share one key, yet each gets its own refusal, so validity is judged
  // before repeated keys are dropped.
  EXPECT_EQ(r.refused.size(), bad.size());
  for (const auto& x : r.refused) EXPECT_EQ(x.reason, uploads::kInvalid);
  EXPECT_TRUE(listings().empty());

  // The longest allowed values pass; invalid reports do not count against their device.
  Seen edge = with([](Seen& s) {
    s.name = std::string(255, 'n');
    s.device = std::string(128, 'd');
    s.device_name = std::string(256, 'x');
  });
  EXPECT_FALSE(uploads::invalid(edge));
}

TEST_F(Uploads, TheFirstReportOfAKeyWinsAndClashesAreRefused) {
  // Row 5 holds a name but no key, and row 6 holds key 99 under an unrelated name, so each row can
  // cause only one kind of clash.
  ASSERT_TRUE(c.exec("INSERT INTO files (id, parent, name, dir, size, public_id) VALUES "
                     "(5, 0, 'Taken.MOV', 0, 1, NULL), (6, 0, 'elsewhere', 0, 1, '" + key(99) + "')")
                  .ok());
  Seen first = report(1);
  Seen second = report(1);
  second.name = "second.mov";
  Seen no_folder = report(2);
  // No row has key 77, so the folder lookup finds nothing.
  no_folder.parent = key(77);
  Seen name_taken = report(3);
  // Differs from the stored 'Taken.MOV' in case alone, and must still count as the same name.
  name_taken.name = "taken.mov";
  Seen key_taken = report(99);
  auto r = reconcile({first, second, no_folder, name_taken, key_taken});
  EXPECT_EQ(r.listed, 1u);
  EXPECT_EQ(r.listed_names, (std::vector<std::string>{first.name}));
  // Three reasons for four reports that were not listed: the second report of key 1 is dropped
  // without a refusal. The others are refused in the order they were given.
  EXPECT_EQ(reasons(r), (std::vector<std::string>{uploads::kNoFolder, uploads::kNameTaken, uploads::kKeyTaken}));

  auto u = listing_of(1);
  ASSERT_TRUE(u.has_value());
  EXPECT_EQ(u->name, first.name);
  EXPECT_EQ(u->parent, kRoot);
  EXPECT_EQ(u->size, 1000);
  EXPECT_EQ(u->started_ms, kNow);
  // The uploader's modification time is stored unchanged, and the row has no blocks behind it.
  EXPECT_EQ(test::int_of(c, "SELECT mtime FROM files WHERE id = " + std::to_string(u->id)), 1700);
  EXPECT_EQ(test::int_of(c, "SELECT COUNT(*) FROM blocks"), 0);
}

TEST_F(Uploads, MissingListingsExpireAfter20Seconds) {
  reconcile({report(1), report(2)});
  // Kept so that the end of the test can check that the files row is gone too, not just the
  // listing.
  int64_t file1 = listing_of(1)->id;

  reconcile({report(2)}, kNow + 1000);
  EXPECT_EQ(listing_of(1)->missing_ms, kNow + 1000);
  // 19999 ms after the mark, one short of kExpireMs.
  auto stays = reconcile({report(2)}, kNow + 1000 + 19999);
  EXPECT_EQ(stays.removed, 0u);
  EXPECT_EQ(listing_of(1)->missing_ms, kNow + 1000) << "marked once, not moved";

  // Back before it expired: unmarked.
  reconcile({report(1), report(2)}, kNow + 1000 + 19999);
  EXPECT_EQ(listing_of(1)->missing_ms, std::nullopt);

  // The return cleared the old mark, so the count starts again here: marked at 30000, the listing
  // is exactly 20000 ms missing at 50000 and is removed.
  reconcile({report(2)}, kNow + 30000);
  auto gone = reconcile({report(2)}, kNow + 50000);
  EXPECT_EQ(gone.removed, 1u);
  EXPECT_EQ(gone.removed_names, (std::vector<std::string>{report(1).name}));
  EXPECT_FALSE(listing_of(1).has_value());
  EXPECT_EQ(test::int_of(c, "SELECT COUNT(*) FROM files WHERE id = " + std::to_string(file1)), 0);
}

TEST_F(Uploads, OnlyReconcilesThatAddOrRemovePlaceholdersRunUnderFullDurability) {
  // The cases run in order on one index, each building on the one before. The listing is marked
  // missing at 3000, so at 23000 it reaches the 20000 ms limit; setting the mark alone needs no
  // full section.
  Seen s = report(1);
  Seen more = s;
  more.sent = 500;
  struct Case {
    const char* what;
    std::vector<Seen> seen;
    int64_t at;
    int full_sections;
  } cases[] = {
      {"a new listing", {s}, kNow, 1},
      {"the same report again", {s}, kNow + 1000, 0},
      {"more bytes sent", {more}, kNow + 2000, 0},
      {"missing from the reply", {}, kNow + 3000, 0},
      {"missing for 20 seconds", {}, kNow + 23000, 1},
  };
  for (const Case& k : cases) {
    // Made anew for each case and before the reconcile, so that it counts that call alone.
    testing::FullSections full(c.raw());
    reconcile(k.seen, k.at);
    EXPECT_EQ(full.taken(), k.full_sections) << k.what;
    // In SQLite 1 means NORMAL and 2 means FULL. The connection must be back at NORMAL after each
    // reconcile, also after one that took a full section.
    EXPECT_EQ(test::int_of(c, "PRAGMA synchronous"), 1) << k.what;
  }
  EXPECT_TRUE(listings().empty());
}

TEST_F(Uploads, ARenameRelistsUnderANewIdWithTheOldStartTime) {
  reconcile({report(1)});
  RemoteUpload before = *listing_of(1);
  Seen renamed = report(1);
  renamed.name = "renamed.mov";
  // Run a minute after the first listing, so a start time taken afresh would show as kNow + 60000
  // and not as kNow.
  auto r = reconcile({renamed}, kNow + 60000);
  EXPECT_EQ(r.updated, 1u);
  RemoteUpload after = *listing_of(1);
  // The key stays the same while the row id changes, so an id kept from before a rename no longer
  // finds the listing.
  EXPECT_NE(after.id, before.id);
  EXPECT_EQ(after.name, "renamed.mov");
  EXPECT_EQ(after.started_ms, kNow);
  EXPECT_EQ(listings().size(), 1u);
}

TEST_F(Uploads, SameListingsAreRewrittenOnlyWhenSomethingMoved) {
  Seen s = report(1);
  s.age_ms = 1000;
  s.idle_ms = 2000;
  reconcile({s});
  RemoteUpload first = *listing_of(1);
  EXPECT_EQ(first.heard_ms, kNow - 1000);
  // The idle time was measured at the uploader's report, itself 1000 ms old, so the two add up to
  // 3000.
  EXPECT_EQ(first.progress_ms, kNow - 3000);

  // Times moved by less than 5 s: nothing written.
  reconcile({s}, kNow + 4999);
  EXPECT_EQ(listing_of(1)->heard_ms, kNow - 1000);
  // Five seconds later it is; with no new bytes, progress keeps its later value.
  s.idle_ms = 100000;
  // Heard time has now moved by exactly 5000 ms, enough for a rewrite. The report puts progress at
  // kNow - 96000, earlier than the stored kNow - 3000, so the stored value stays.
  reconcile({s}, kNow + 5000);
  EXPECT_EQ(listing_of(1)->heard_ms, kNow + 4000);
  EXPECT_EQ(listing_of(1)->progress_ms, kNow - 3000);
  // More bytes sent: written, sent capped at the size.
  s.sent = 5000;
  s.idle_ms = 0;
  // Heard time moves by only 1000 ms here, so it is the new byte count that causes the write.
  // Progress is 6000 less the report's age of 1000.
  reconcile({s}, kNow + 6000);
  EXPECT_EQ(listing_of(1)->sent, 1000);
  EXPECT_EQ(listing_of(1)->progress_ms, kNow + 5000);
}

TEST_F(Uploads, AReconcileLeavesNoManifestOwedAndRaisesTheFolderTime) {
  // The folder starts with time 5, and manifest_dirty is emptied after the insert, so whatever is
  // owed later comes from the reconcile.
  ASSERT_TRUE(c.exec("INSERT INTO files (id, parent, name, dir, size, mtime, public_id) VALUES "
                     "(7, 0, 'Films', 1, 0, 5, '" + key(500) + "'); DELETE FROM manifest_dirty;")
                  .ok());
  Seen s = report(1);
  s.parent = key(500);
  auto r = reconcile({s});
  EXPECT_EQ(r.listed, 1u);
  EXPECT_EQ(test::int_of(c, "SELECT COUNT(*) FROM manifest_dirty"), 0);
  EXPECT_GE(test::int_of(c, "SELECT mtime FROM files WHERE id = 7"), 6);
  // A row left here would keep the upload-hold triggers open to changes from this Mac.
  EXPECT_EQ(test::int_of(c, "SELECT COUNT(*) FROM remote_apply"), 0);
  auto owed = ix.manifests_owed(10);
  ASSERT_TRUE(owed.ok());
  EXPECT_TRUE(owed->empty());
}

TEST_F(Uploads, ListedFilesRefuseChangesFromThisMac) {
  reconcile({report(1)});
  std::string id = std::to_string(listing_of(1)->id);
  // Each statement touches a different column, or deletes the row, so a trigger that misses one
  // kind of change fails under its own text.
  for (const std::string& change : {"UPDATE files SET name = 'x' WHERE id = " + id,
                                    "UPDATE files SET parent = 7 WHERE id = " + id,
                                    "UPDATE files SET pinned = 1 WHERE id = " + id,
                                    "UPDATE files SET size = 5 WHERE id = " + id,
                                    "UPDATE files SET displaced = 1 WHERE id = " + id,
                                    "DELETE FROM files WHERE id = " + id}) {
    EXPECT_EQ(test::failure_of(c, change), uploads::kHeld) << change;
  }
  // The index's own operations meet the same refusal, as the Db case.
  int64_t n = listing_of(1)->id;
  auto pinned = ix.set_pinned(n, true);
  ASSERT_FALSE(pinned.ok());
  EXPECT_TRUE(pinned.error().is<IndexError::Db>());
  // Searched for rather than compared, because the index's error may put words of its own around
  // the trigger's text.
  EXPECT_NE(pinned.error().display().find(uploads::kHeld), std::string::npos) << pinned.error().display();
  auto touched = ix.set_mtime(n, 5);
  ASSERT_FALSE(touched.ok());
  EXPECT_NE(touched.error().display().find(uploads::kHeld), std::string::npos) << touched.error().display();
  EXPECT_TRUE(listing_of(1).has_value());
}

TEST(UploadWording, LinesStatesAndRefusals) {
  // Needs no index, since the wording depends only on the fields and the time passed in. 50 of 200
  // bytes gives the 25% seen in each line.
  RemoteUpload u{.id = 1, .name = "big.mov", .size = 200, .device = "d", .device_name = "   ", .sent = 50};
  struct Case {
    int64_t heard_ago, progress_ago;
    std::optional<std::string> device_name;
    std::string line;
  } cases[] = {
      {25000, 25000, "   ", "Upload from another device has stalled at 25%: another device has not been heard from for 25 s"},
      {89999, 0, std::nullopt, "Upload from another device has stalled at 25%: another device has not been heard from for 89 s"},
      {90000, 0, "Studio", "Upload from Studio has stalled at 25%: Studio has not been heard from for 2 min"},
      {1000, 150000, "Studio", "Upload from Studio has stalled at 25%: no progress for 3 min"},
      {1000, 119999, "Studio", "Uploading from Studio \xC2\xB7 25%"},
      {-5000, -5000, " Studio ", "Uploading from  Studio  \xC2\xB7 25%"},
  };
  // The ages sit at the edges of the limits: 89999 and 90000 on both sides of the change to
  // minutes, 119999 just short of a stall. 150000 ms is two and a half minutes and rounds up to 3.
  // Negative ages are times ahead of this clock and count as no time at all.
  for (const Case& k : cases) {
    u.device_name = k.device_name;
    u.heard_ms = kNow - k.heard_ago;
    u.progress_ms = kNow - k.progress_ago;
    EXPECT_EQ(u.line(kNow), k.line);
  }

  u.device_name = "Studio";
  u.heard_ms = kNow - 30000;
  auto silent = std::get<uploads::Stalled>(u.state(kNow));
  EXPECT_TRUE(silent.silent);
  EXPECT_EQ(silent.for_ms, 30000);
  // Heard just now, so silence is ruled out and the 130000 ms without progress decides.
  u.heard_ms = kNow;
  u.progress_ms = kNow - 130000;
  auto still = std::get<uploads::Stalled>(u.state(kNow));
  EXPECT_FALSE(still.silent);
  EXPECT_EQ(still.for_ms, 130000);
  u.progress_ms = kNow;
  EXPECT_EQ(std::get<uploads::Uploading>(u.state(kNow)).percent, 25);
  EXPECT_EQ(u.refusal(kNow),
            "big.mov: Uploading from Studio \xC2\xB7 25%. It cannot be opened until the upload finishes; no part of it "
            "is served.");

  // Percentages: sent capped at the size, a zero size shows 0.
  u.sent = 500;
  EXPECT_EQ(std::get<uploads::Uploading>(u.state(kNow)).percent, 100);
  // A size of 0 is answered before the division.
  u.size = 0;
  EXPECT_EQ(std::get<uploads::Uploading>(u.state(kNow)).percent, 0);
}

// An empty subclass gives these tests their own suite name on the same fixture. It shares its name
// with the struct in uploads, which is why the struct is written with its namespace below.
class UploadingHere : public Uploads {};

TEST_F(UploadingHere, OnlyThisMacsUnpublishedOwedFilesOfTheSize) {
  reconcile({report(1)});  // a listing
  // Only rows 100 and 105 qualify. 101 is a folder, 102 is published at version 3, 103 is being
  // installed, and 104 is one byte under the size asked for. 105 has a publication row, but at
  // version 0, which counts as not yet published. The listing is large enough but is another Mac's
  // upload.
  ASSERT_TRUE(c.exec("INSERT INTO files (id, parent, name, dir, size, public_id) VALUES "
                     "(100, 0, 'keep', 0, 500, '" + key(100) + "'), (101, 0, 'folder', 1, 500, NULL), "
                     "(102, 0, 'published', 0, 500, '" + key(102) + "'), (103, 0, 'installing', 0, 500, NULL), "
                     "(104, 0, 'small', 0, 499, NULL), (105, 0, 'republish', 0, 500, '" + key(105) + "');"
                     "INSERT INTO publication (public_id, version, kind) VALUES ('" + key(102) + "', 3, 'live'), ('" +
                     key(105) + "', 0, 'live');"
                     "INSERT INTO installing (file_id, session, version, started) VALUES (103, 1, 1, 0);")
                  .ok());
  auto got = ix.uploading_here(500);
  ASSERT_TRUE(got.ok()) << got.error().display();
  std::vector<int64_t> ids;
  for (const auto& u : got->first) ids.push_back(u.id);
  EXPECT_EQ(ids, (std::vector<int64_t>{100, 105}));
  EXPECT_EQ(got->first[0], (uploads::UploadingHere{100, key(100), kRoot, "keep", 500, 0, 0}));
  // False because the search reached the end of what is owed.
  EXPECT_FALSE(got->second);
}

TEST_F(UploadingHere, LooksThroughTheFirst5000OwedIds) {
  // Emptying manifest_dirty first leaves the 6,000 new rows as the only ones owed. Their ids run
  // from 1 and their size of 10 is above the 1 asked for, so each row looked at is also returned.
  ASSERT_TRUE(c.exec("DELETE FROM manifest_dirty;"
                     "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 6000) "
                     "INSERT INTO files (id, parent, name, dir, size) SELECT i, 0, 'f' || i, 0, 10 FROM n;")
                  .ok());
  auto got = ix.uploading_here(1);
  ASSERT_TRUE(got.ok()) << got.error().display();
  // The search stops after 5,000 ids in rising order, so the last one returned is 5000.
  EXPECT_EQ(got->first.size(), 5000u);
  EXPECT_EQ(got->first.back().id, 5000);
  EXPECT_TRUE(got->second) << "6,000 owed, more than looked through";
}

}  // namespace
}  // namespace pelk::index
