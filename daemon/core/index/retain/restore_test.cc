// Restores on a real index file: an older generation made current again, restored copies beside a
// live file, folders made or brought back, identities, and refusals that leave everything as it was.
#include "daemon/core/index/retain/restore.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "daemon/core/index/retain/trash_test_support.h"
#include "daemon/core/publication/conflict/copy_name.h"

namespace pelk::retain::test {
namespace {

constexpr const char* kLabel = "Studio Mac";

using Restore = TrashDrive;

std::vector<int64_t> version_ids(index::Index& ix, const std::string& path) {
  auto listed = ix.versions(path);
  EXPECT_TRUE(listed.ok() && listed->has_value()) << path;
  std::vector<int64_t> out;
  if (!listed.ok() || !listed->has_value()) return out;
  for (const Version& v : listed->value()) out.push_back(v.id);
  return out;
}

TEST_F(Restore, AnOlderGenerationMadeCurrentReplacesTheLiveFileAndKeepsTheChain) {
  int64_t a = file(docs, "report.pdf", 1);
  int64_t b = replace(a, 2);
  int64_t c3 = replace(b, 3);
  int64_t live = replace(c3, 4);
  clock.advance(1000);

  auto restored = ix.restore_as_current(b, kLabel);
  ASSERT_TRUE(restored.ok()) << restored.error().display();
  ASSERT_TRUE(restored->has_value());
  EXPECT_EQ(restored->value().path, "/Docs/report.pdf");
  EXPECT_EQ(restored->value().replaced, live);

  EXPECT_EQ(version_ids(ix, "/Docs/report.pdf"), (std::vector<int64_t>{b, live, c3, a}));
  EXPECT_EQ(int_of(c, "SELECT reason FROM retained WHERE id = " + str(live)), 4);
  EXPECT_EQ(int_of(c, "SELECT replaced_by FROM retained WHERE id = " + str(live)), b);
  EXPECT_EQ(text_of(c, "SELECT actor FROM retained WHERE id = " + str(live)), kLabel);
  EXPECT_EQ(int_of(c, "SELECT replaced_by FROM retained WHERE id = " + str(a)), c3);
  EXPECT_EQ(int_of(c, "SELECT COUNT(*) FROM retained WHERE id = " + str(b)), 0);
  EXPECT_EQ(int_of(c, "SELECT at FROM restored WHERE id = " + str(b)), clock.now());
  EXPECT_EQ(synchronous(), 1);  // NORMAL again after the full-durability transaction
}

TEST_F(Restore, ARestoreIntoATakenNameGetsTheNextRestoredCopyName) {
  int64_t first = file(docs, "report.pdf");
  remove(first);
  int64_t second = file(docs, "report.pdf");
  remove(second);
  int64_t live = file(docs, "report.pdf");

  const std::pair<int64_t, const char*> cases[] = {
      {first, "/Docs/report (restored copy, Studio Mac).pdf"},
      {second, "/Docs/report (restored copy, Studio Mac, 2).pdf"},
  };
  for (const auto& [id, path] : cases) {
    auto restored = ix.restore(id, kLabel);
    ASSERT_TRUE(restored.ok()) << restored.error().display();
    ASSERT_TRUE(restored->has_value());
    EXPECT_EQ(restored->value().path, path);
    EXPECT_FALSE(restored->value().replaced.has_value());
    EXPECT_EQ(int_of(c, "SELECT displaced IS NULL AND parent = " + str(docs) + " FROM files WHERE id = " + str(id)),
              1);
  }
  EXPECT_EQ(int_of(c, "SELECT displaced IS NULL FROM files WHERE id = " + str(live)), 1);
  EXPECT_EQ(int_of(c, "SELECT COUNT(*) FROM retained"), 0);
  // An id that is not a top-level retained item is not restored, and that is no error.
  auto again = ix.restore(first, kLabel);
  ASSERT_TRUE(again.ok());
  EXPECT_FALSE(again->has_value());
}

TEST_F(Restore, AFileWhoseFolderWentAfterItComesBackInNewFolders) {
  int64_t sub = folder(docs, "Sub");
  int64_t a = file(sub, "a.txt");
  remove(a);
  remove(sub, true);

  auto restored = ix.restore(a, kLabel);
  ASSERT_TRUE(restored.ok()) << restored.error().display();
  ASSERT_TRUE(restored->has_value());
  EXPECT_EQ(restored->value().path, "/Docs/Sub/a.txt");
  int64_t now_in = int_of(c, "SELECT parent FROM files WHERE id = " + str(a));
  EXPECT_NE(now_in, sub);
  EXPECT_EQ(int_of(c, "SELECT dir = 1 AND displaced IS NULL AND parent = " + str(docs) + " FROM files WHERE id = " +
                          str(now_in)),
            1);
  auto trash = ix.retained("/");
  ASSERT_TRUE(trash.ok());
  ASSERT_EQ(trash->size(), 1u);
  EXPECT_EQ(trash->front().id, sub);
}

TEST_F(Restore, ADeletedFolderComesBackWithEverythingRetainedWithIt) {
  int64_t album = folder(docs, "Album");
  int64_t nested = folder(album, "Nested");
  std::vector<int64_t> group{album, nested, file(album, "one.jpg"), file(album, "two.jpg"), file(nested, "deep.jpg")};
  remove(album, true);
  clock.advance(5000);

  auto restored = ix.restore(album, kLabel);
  ASSERT_TRUE(restored.ok()) << restored.error().display();
  ASSERT_TRUE(restored->has_value());
  EXPECT_EQ(restored->value().path, "/Docs/Album");
  for (int64_t id : group) {
    EXPECT_EQ(int_of(c, "SELECT displaced IS NULL FROM files WHERE id = " + str(id)), 1) << id;
    EXPECT_EQ(int_of(c, "SELECT at FROM restored WHERE id = " + str(id)), clock.now()) << id;
  }
  EXPECT_EQ(int_of(c, "SELECT COUNT(*) FROM retained"), 0);
  EXPECT_EQ(text_of(c, "SELECT group_concat(name, '|') FROM (SELECT name FROM files WHERE parent = " + str(album) +
                           " ORDER BY name)"),
            "Nested|one.jpg|two.jpg");
}

TEST_F(Restore, ACopyBesideItsLiveSuccessorTakesANewIdentityAndOneOverItKeepsIt) {
  int64_t a = file(docs, "report.pdf");
  std::string identity = text_of(c, "SELECT public_id FROM files WHERE id = " + str(a));
  int64_t b = replace(a);
  int64_t live = replace(b);
  exec(c, "INSERT INTO publication (public_id, version, kind, adopted_generation, feed_generation) VALUES ('" +
              identity + "', 4, 'live', 3, 3)");

  auto beside = ix.restore(a, kLabel);
  ASSERT_TRUE(beside.ok()) << beside.error().display();
  std::string fresh = text_of(c, "SELECT public_id FROM files WHERE id = " + str(a));
  EXPECT_NE(fresh, identity);
  EXPECT_EQ(fresh.size(), 32u);
  EXPECT_EQ(fresh.find_first_not_of("0123456789abcdef"), std::string::npos) << fresh;
  EXPECT_EQ(text_of(c, "SELECT public_id FROM files WHERE id = " + str(live)), identity);
  EXPECT_EQ(int_of(c, "SELECT adopted_generation FROM publication"), 3);  // not this identity's row

  auto over = ix.restore_as_current(b, kLabel);
  ASSERT_TRUE(over.ok()) << over.error().display();
  EXPECT_EQ(text_of(c, "SELECT public_id FROM files WHERE id = " + str(b)), identity);
  EXPECT_EQ(int_of(c, "SELECT adopted_generation IS NULL AND feed_generation IS NULL FROM publication"), 1);
}

// Refusals: each leaves the index exactly as it was, and the connection at synchronous NORMAL.
struct Refusal {
  const char* name;
  std::function<void(TrashDrive&, int64_t item)> arrange;
  std::function<index::IndexResult<std::optional<RestoreOutcome>>(index::Index&, int64_t item)> restore;
  const char* text;
};

class RestoreRefusal : public TrashDrive, public ::testing::WithParamInterface<Refusal> {};

TEST_P(RestoreRefusal, ChangesNothing) {
  int64_t item = file(docs, "report.pdf");
  remove(item);
  GetParam().arrange(*this, item);
  std::string before = state();

  auto r = GetParam().restore(ix, item);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().display(), GetParam().text);
  EXPECT_EQ(state(), before);
  EXPECT_EQ(synchronous(), 1);
}

void nothing(TrashDrive&, int64_t) {}

const Refusal kRefusals[] = {
    {"EveryRestoredCopyNameTaken",
     [](TrashDrive& t, int64_t) {
       t.file(t.docs, "report.pdf");
       exec(t.c, "BEGIN");
       for (int n = 1; n <= 999; ++n) {
         std::string name = conflict::candidate("report.pdf", conflict::kRestoredMarker, kLabel, n);
         exec(t.c, "INSERT INTO files (id, parent, name, dir, size) VALUES (" + str(100000 + n) + ", " + str(t.docs) +
                       ", '" + name + "', 0, 0)");
       }
       exec(t.c, "COMMIT");
     },
     [](index::Index& ix, int64_t id) { return ix.restore(id, kLabel); },
     "\"/Docs/report.pdf\": every restored-copy name for it is taken"},
    {"ToTheRoot", nothing, [](index::Index& ix, int64_t id) { return ix.restore_to(id, kLabel, "/", false); },
     "\"/\": the root is not a place to restore to"},
    {"AsCurrentOntoAFolder", [](TrashDrive& t, int64_t) { t.folder(t.docs, "report.pdf"); },
     [](index::Index& ix, int64_t id) { return ix.restore_as_current(id, kLabel); }, "/Docs/report.pdf: is a folder"},
    {"ThroughAFile", [](TrashDrive& t, int64_t) { t.file(t.docs, "notes.txt"); },
     [](index::Index& ix, int64_t id) { return ix.restore_to(id, kLabel, "/Docs/notes.txt/report.pdf", true); },
     "/Docs/notes.txt/report.pdf: not a folder"},
    // An item adopted without a path cannot go back where it was.
    {"WithoutAStoredPath",
     [](TrashDrive& t, int64_t item) { exec(t.c, "UPDATE retained SET path = '' WHERE id = " + str(item)); },
     [](index::Index& ix, int64_t id) { return ix.restore(id, kLabel); },
     "\"\": a drive path starts at the root with '/'"},
    {"ToARelativePath", nothing, [](index::Index& ix, int64_t id) { return ix.restore_to(id, kLabel, "Docs/a", true); },
     "\"Docs/a\": a drive path starts at the root with '/'"},
    // A failure after the missing folders of the destination were made takes them back too.
    {"FailingAfterMakingFolders",
     [](TrashDrive& t, int64_t item) {
       exec(t.c, "CREATE TEMP TRIGGER refuse_return BEFORE UPDATE OF displaced ON main.files WHEN OLD.id = " +
                     str(item) + " BEGIN SELECT RAISE(ABORT, 'refused by the test'); END");
     },
     [](index::Index& ix, int64_t id) { return ix.restore_to(id, kLabel, "/New/Deeper/report.pdf", false); },
     "index: refused by the test"},
};

INSTANTIATE_TEST_SUITE_P(Cases, RestoreRefusal, ::testing::ValuesIn(kRefusals),
                         [](const ::testing::TestParamInfo<Refusal>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace pelk::retain::test
