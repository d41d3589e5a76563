// The trash and versions listings on a real index file: what a filter takes, the bytes each item
// holds, the order of a file's generations whatever the wall clock does, and the save-link window
// of a rename aside.
#include <gtest/gtest.h>

#include <map>
#include <numeric>
#include <string>
#include <vector>

#include "daemon/core/index/retain/listing.h"
#include "daemon/core/index/retain/save_link.h"
#include "daemon/core/index/retain/trash_test_support.h"

namespace pelk::retain::test {
namespace {

using Listing = TrashDrive;

std::vector<std::string> paths_of(const std::vector<Retained>& items) {
  std::vector<std::string> out;
  for (const Retained& r : items) out.push_back(r.path);
  return out;
}

std::vector<int64_t> ids_of(const std::vector<Version>& versions) {
  std::vector<int64_t> out;
  for (const Version& v : versions) out.push_back(v.id);
  return out;
}

TEST_F(Listing, AFilterTakesItsPathAndWhatLiesBelowItByteForByte) {
  int64_t a = folder(0, "a");
  remove(file(a, "b"));  // /a/b, retained on its own before its folder went
  remove(a, true);
  for (const char* name : {"ab", "a0", "a.txt"}) remove(file(0, name));

  struct Case {
    const char* filter;
    std::vector<std::string> listed;
  };
  const Case cases[] = {
      {"/", {"/a.txt", "/a0", "/ab", "/a", "/a/b"}},
      {"/a", {"/a", "/a/b"}},  // not /ab, /a0 or /a.txt
      {"/a/b", {"/a/b"}},
      {"/A", {}},  // the stored text, not folded names
      {"/a/c", {}},
  };
  for (const Case& k : cases) {
    auto listed = ix.retained(k.filter);
    ASSERT_TRUE(listed.ok()) << k.filter << ": " << listed.error().display();
    EXPECT_EQ(paths_of(*listed), k.listed) << k.filter;
  }

  // An invalid filter is refused by the path check before any query: with the table gone, a query
  // would fail otherwise.
  exec(c, "BEGIN");
  exec(c, "ALTER TABLE retained RENAME TO retained_gone");
  const std::pair<const char*, const char*> invalid[] = {
      {"", "\"\": a drive path starts at the root with '/'"},
      {"a", "\"a\": a drive path starts at the root with '/'"},
      {"/a/", "\"/a/\": has an empty component"},
      {"/a//b", "\"/a//b\": has an empty component"},
      {"/a/../b", "\"/a/../b\": has a relative component"},
  };
  for (const auto& [filter, text] : invalid) {
    auto refused = ix.retained(filter);
    ASSERT_FALSE(refused.ok()) << filter;
    EXPECT_EQ(refused.error().display(), text);
  }
  exec(c, "ROLLBACK");
}

TEST_F(Listing, EachBlockIsHeldOnceAndOnlyWhenNoLiveFileUsesIt) {
  auto empty = ix.retained("/");
  ASSERT_TRUE(empty.ok());
  EXPECT_TRUE(empty->empty());
  EXPECT_EQ(ix.retained_bytes().value(), 0u);

  // Two deleted files sharing every block; the smaller id goes to the trash last, so the owner is
  // decided by id and not by the order of the listing.
  int64_t first = file(docs, "first.bin", 300), second = file(docs, "second.bin", 300);
  for (int64_t id : {first, second}) {
    block(id, 1, 100);
    block(id, 2, 200);
  }
  // A deleted file with one block of its own, one a live file still uses, and a 5-byte stream.
  int64_t live = file(docs, "live.bin", 50), mixed = file(docs, "mixed.bin", 90);
  block(live, 3, 50);
  block(mixed, 3, 50);
  block(mixed, 4, 40);
  ASSERT_TRUE(ix.set_stream(mixed, "tag", std::vector<uint8_t>{1, 2, 3, 4, 5}).ok());
  // A deleted folder of a 10- and a 20-byte file, without blocks.
  int64_t album = folder(docs, "Album");
  file(album, "ten", 10);
  file(album, "twenty", 20);

  remove(second);
  remove(first);
  remove(mixed);
  remove(album, true);

  auto listed = ix.retained("/");
  ASSERT_TRUE(listed.ok()) << listed.error().display();
  ASSERT_EQ(paths_of(*listed),
            (std::vector<std::string>{"/Docs/Album", "/Docs/mixed.bin", "/Docs/first.bin", "/Docs/second.bin"}));
  const Retained &folder_item = (*listed)[0], &mixed_item = (*listed)[1], &first_item = (*listed)[2],
                 &second_item = (*listed)[3];
  EXPECT_TRUE(folder_item.is_folder);
  EXPECT_EQ(folder_item.size, 30);
  EXPECT_EQ(folder_item.holds, 3 * kRowAllowance);
  EXPECT_EQ(mixed_item.size, 90);
  EXPECT_EQ(mixed_item.holds, 40 + 5 + kRowAllowance);
  EXPECT_EQ(first_item.holds, 300 + kRowAllowance);
  EXPECT_EQ(second_item.holds, kRowAllowance);
  EXPECT_EQ(first_item.reason, RetainReason::Deleted);
  EXPECT_EQ(first_item.actor, "Studio Mac");
  EXPECT_EQ(first_item.at, clock.now());

  uint64_t held = std::accumulate(listed->begin(), listed->end(), uint64_t{0},
                                  [](uint64_t n, const Retained& r) { return n + r.holds; });
  EXPECT_EQ(ix.retained_bytes().value(), held);
}

TEST_F(Listing, VersionsFollowTheRetentionSequenceNotTheWallClock) {
  int64_t a = file(docs, "report.pdf", 1);
  auto alone = ix.versions("/Docs/report.pdf");
  ASSERT_TRUE(alone.ok() && alone->has_value());
  ASSERT_EQ(alone->value().size(), 1u);
  const Version& only = alone->value().front();
  EXPECT_TRUE(only.current);
  EXPECT_EQ(only.id, a);
  EXPECT_EQ(only.size, 1);
  EXPECT_EQ(only.displaced, 0);
  EXPECT_EQ(only.expires, 0);
  EXPECT_EQ(only.actor, "");

  // Each replacement happens a minute earlier on the wall clock than the one before.
  int64_t b = replace(a, 2);
  clock.advance(-60'000);
  int64_t c3 = replace(b, 3);
  clock.advance(-60'000);
  int64_t live = replace(c3, 4);

  auto listed = ix.versions("/Docs/report.pdf");
  ASSERT_TRUE(listed.ok() && listed->has_value()) << (listed.ok() ? "none" : listed.error().display());
  const std::vector<Version>& v = listed->value();
  EXPECT_EQ(ids_of(v), (std::vector<int64_t>{live, c3, b, a}));
  EXPECT_TRUE(v[0].current);
  EXPECT_FALSE(v[1].current);
  EXPECT_EQ(v[1].displaced, clock.now());
  EXPECT_EQ(v[1].size, 3);
  EXPECT_EQ(v[1].actor, "Studio Mac");
  EXPECT_EQ(v[1].expires, clock.now() / 1000 + static_cast<int64_t>(retain_window_secs()));

  // A generation whose window has ended is not listed while its row waits for expiry; the older
  // generation behind it still is.
  exec(c, "UPDATE retained SET expires = " + str(clock.now() / 1000) + " WHERE id = " + str(b));
  listed = ix.versions("/Docs/report.pdf");
  ASSERT_TRUE(listed.ok() && listed->has_value());
  EXPECT_EQ(ids_of(listed->value()), (std::vector<int64_t>{live, c3, a}));
}

TEST_F(Listing, VersionsOfWhatIsNotALiveFile) {
  file(docs, "notes.txt");
  auto of_folder = ix.versions("/Docs");
  ASSERT_FALSE(of_folder.ok());
  EXPECT_EQ(of_folder.error().display(), "/Docs: is a folder");

  for (const char* nothing : {"/Docs/missing.txt", "/Docs/notes.txt/inner", "/Elsewhere/notes.txt"}) {
    auto none = ix.versions(nothing);
    ASSERT_TRUE(none.ok()) << nothing << ": " << none.error().display();
    EXPECT_FALSE(none->has_value()) << nothing;
  }
  auto invalid = ix.versions("Docs/notes.txt");
  ASSERT_FALSE(invalid.ok());
  EXPECT_EQ(invalid.error().display(), "\"Docs/notes.txt\": a drive path starts at the root with '/'");
}

TEST_F(Listing, OriginNamesThePathAndWhatReplacedTheItemOrItsFolder) {
  int64_t kept = file(docs, "kept.txt");
  int64_t old = file(docs, "report.pdf");
  int64_t fresh = replace(old);
  // A folder replaced by another one (a rename over it) carries its replacement to what it held.
  int64_t album = folder(docs, "Album");
  int64_t inner = file(album, "inner.txt");
  ASSERT_TRUE(c.begin().ok());
  ASSERT_TRUE(retain::retain(c, album, "/Docs/Album", true, RetainReason::Replaced, Actor{}, kept, std::nullopt,
                             clock.now())
                  .ok());
  ASSERT_TRUE(c.commit().ok());

  using Origin = std::optional<std::pair<std::string, std::optional<int64_t>>>;
  const std::pair<int64_t, Origin> cases[] = {
      {old, Origin({"/Docs/report.pdf", fresh})},
      {inner, Origin({"/Docs/Album/inner.txt", kept})},
      {album, Origin({"/Docs/Album", kept})},
      {fresh, Origin()},
      {987654, Origin()},
  };
  for (const auto& [id, origin] : cases) {
    auto got = ix.retained_origin(id);
    ASSERT_TRUE(got.ok()) << got.error().display();
    EXPECT_EQ(*got, origin) << id;
  }
}

// What a save replaced is a version of the file its chain leads to while that file is kept, live or
// deleted whole; a deletion, what a restore put something over, and a generation whose chain was
// purged are not versions of anything kept.
TEST_F(Listing, ASavesGenerationIsAVersionWhileTheFileItLeadsToIsKept) {
  Actor actor;
  actor.label = "vm";
  auto rename_over = [&](int64_t folder, const std::string& name, int64_t size) {
    int64_t old = index::child(c, folder, name).value()->id;
    int64_t temp = file(folder, "." + name + ".tmp", size);
    auto renamed = ix.rename_retaining(temp, folder, name, actor);
    EXPECT_TRUE(renamed.ok() && renamed->retained == old) << (renamed.ok() ? "" : renamed.error().display());
    return std::pair{old, temp};
  };

  // An editor's save by rename, twice: both older generations lead to the live file.
  file(docs, "kept.txt", 1);
  auto [kept1, kept2] = rename_over(docs, "kept.txt", 2);
  auto [kept2_again, kept_live] = rename_over(docs, "kept.txt", 3);
  EXPECT_EQ(kept2_again, kept2);
  // A save into a name deleted a moment before: the deleted file is saved over.
  int64_t redone = file(docs, "redone.txt", 1);
  ASSERT_TRUE(ix.remove_retaining(redone, false, actor).ok());
  int64_t redone_live = file(docs, "redone.txt", 2);
  // A saved file deleted afterwards carries its older generation with it.
  file(docs, "gone.txt", 1);
  auto [gone_old, gone] = rename_over(docs, "gone.txt", 2);
  ASSERT_TRUE(ix.remove_retaining(gone, false, actor).ok());
  // So does a file inside a deleted folder.
  int64_t box = folder(docs, "Box");
  file(box, "inner.txt", 1);
  auto [inner_old, inner] = rename_over(box, "inner.txt", 2);
  ASSERT_TRUE(ix.remove_retaining(box, false, actor).ok());
  // A saved file deleted and then purged leaves its older generation to nothing.
  file(docs, "purged.txt", 1);
  auto [purged_old, purged] = rename_over(docs, "purged.txt", 2);
  ASSERT_TRUE(ix.remove_retaining(purged, false, actor).ok());
  ASSERT_TRUE(ix.purge(purged).value().has_value());
  // A deleted file restored in replace mode over another: what stood there is listed as displaced.
  int64_t older = file(docs, "older.txt", 1);
  ASSERT_TRUE(ix.remove_retaining(older, false, actor).ok());
  int64_t over = file(docs, "over.txt", 2);
  ASSERT_TRUE(ix.restore_to(older, "vm", "/Docs/over.txt", true).value().has_value());

  auto listed = ix.retained("/");
  ASSERT_TRUE(listed.ok()) << listed.error().display();
  std::map<int64_t, bool> saved;
  for (const Retained& r : *listed) saved[r.id] = r.saved_version;
  const std::map<int64_t, bool> expected = {
      {kept1, true},     {kept2, true}, {redone, true},      {gone_old, true}, {gone, false},
      {inner_old, true}, {box, false},  {purged_old, false}, {over, false},
  };
  EXPECT_EQ(saved, expected);
  EXPECT_EQ(index::child(c, docs, "redone.txt").value()->id, redone_live);
  EXPECT_EQ(index::child(c, docs, "kept.txt").value()->id, kept_live);
}

TEST_F(Listing, RenamedAsideHoldsForTenSecondsBothEndsIncluded) {
  int64_t id = file(docs, "Budget.docx");
  const std::pair<int64_t, bool> cases[] = {{0, true}, {9999, true}, {SAVE_LINK_MS, true}, {10001, false}};
  for (const auto& [ago, aside] : cases) {
    exec(c, "INSERT OR REPLACE INTO held_aside (id, at) VALUES (" + str(id) + ", " + str(clock.now() - ago) + ")");
    EXPECT_EQ(ix.renamed_aside(id).value(), aside) << ago << " ms ago";
  }
  EXPECT_FALSE(ix.renamed_aside(id + 1).value());
}

}  // namespace
}  // namespace pelk::retain::test
