/*
 * Sends the trash operations to a served drive by number with hand-built bodies and decodes the
 * replies field by field, so the wire layout is tested along with the behaviour. The fixture
 * deletes items straight through the index, lists them with op 26, and looks up in that list the
 * id the next operation needs. Log lines are compared as exact text, so rewording a message breaks
 * a test. Google Test builds a fresh fixture for each test, so no test sees another's drive
 * member.
 */
#include "daemon/service/read/trash/trash_ops.h"

#include <gtest/gtest.h>

#include "daemon/core/index/index.h"
#include "daemon/service/testing/served_drive.h"
#include "daemon/service/serve/wire/body.h"
#include "daemon/service/serve/wire/records.h"

namespace pelk::service::trash {
namespace {

using testing::BodyOf;
using testing::ServedDrive;

// The part of an op 26 reply that the tests compare; the other fields of a record are read and
// dropped.
struct Listed {
  uint64_t window = 0;
  uint8_t truncated = 0;
  std::vector<std::pair<uint64_t, std::string>> items;  // id, path
};

class Trash : public ::testing::Test {
 protected:
  // Deletes an item the way a client's delete retains it.
  void remove(int64_t id) {
    // The index is called directly here and not through an operation, so the test must take the
    // write lock itself.
    std::lock_guard<std::mutex> hold(*d.drive().index_lock);
    retain::Actor actor;
    actor.label = "Ana";
    auto removed = d.ix().remove_retaining(id, false, actor);
    // A fatal assertion returns from this helper only; the test that called it runs on.
    ASSERT_TRUE(removed.ok()) << removed.error().display();
  }
  // The id under which the item at `path` is retained now.
  uint64_t retained_id(const std::string& path) {
    // Looks through the list as clients see it, so a write probe or a version replaced by a save
    // is not found even though it is retained. A miss records a failure and returns 0, and the
    // test continues.
    for (const auto& [id, p] : list("/", 100).items) {
      if (p == path) return id;
    }
    ADD_FAILURE() << path << " is not listed";
    return 0;
  }
  // A refused request records a failure and gives an empty result, so callers need no check of
  // their own.
  Listed list(const std::string& filter, uint64_t most) {
    auto r = d.ask(26, BodyOf{}.u64(most).text(filter));
    EXPECT_TRUE(r.ok()) << ServedDrive::error_of(r);
    Listed out;
    if (!r.ok()) return out;
    wire::Body in(*r);
    out.window = in.u64().value();
    out.truncated = in.u8().value();
    uint32_t n = in.u32().value();
    for (uint32_t i = 0; i < n; ++i) {
      uint64_t id = in.u64().value();
      // The five numbers are the size, the time, the expiry, the replacing item and the copy. Then
      // come the reason and flag bytes, the actor, the path that is kept, and the holds.
      for (int skip = 0; skip < 5; ++skip) in.u64().value();
      in.u8().value();
      in.u8().value();
      in.str().value();
      std::string path(in.str().value());
      in.u64().value();
      out.items.emplace_back(id, path);
    }
    // Nothing may be left over: a field added to the record without a matching read above fails
    // the tests here or earlier.
    EXPECT_EQ(in.left(), 0u);
    return out;
  }
  // Leaves the ids out, so a case can state its expected order in paths alone.
  static std::vector<std::string> paths(const Listed& l) {
    std::vector<std::string> out;
    for (const auto& item : l.items) out.push_back(item.second);
    return out;
  }

  ServedDrive d;
};

// The deletions run x, ab, b, so newest first is the reverse. "/ab" is there to show that the
// filter "/a" matches whole path components and not a bare prefix. The folder "/a" is still live
// and so is not listed itself.
TEST_F(Trash, TheListHoldsWhatLiesAtOrUnderTheFilterNewestFirstWithinTheLimit) {
  int64_t a = d.folder(0, "a");
  remove(d.file(a, "x"));
  remove(d.file(0, "ab"));
  remove(d.file(0, "b"));
  struct Case {
    std::string filter;
    uint64_t most;
    std::vector<std::string> paths;
    uint8_t truncated;
  } cases[] = {
      {"/", 100, {"/b", "/ab", "/a/x"}, 0},
      {"/", 3, {"/b", "/ab", "/a/x"}, 0},
      {"/", 2, {"/b", "/ab"}, 1},
      {"/", 0, {"/b"}, 1},  // 0 is taken as 1
      {"/a", 100, {"/a/x"}, 0},
      {"/ab", 100, {"/ab"}, 0},
      {"/a/x", 100, {"/a/x"}, 0},
      {"/c", 100, {}, 0},
  };
  // Truncation is judged by limit < count: of three items, a limit of 3 leaves the flag at 0 and a
  // limit of 2 sets it.
  for (const Case& c : cases) {
    Listed l = list(c.filter, c.most);
    EXPECT_EQ(paths(l), c.paths) << c.filter << " " << c.most;
    EXPECT_EQ(l.truncated, c.truncated) << c.filter << " " << c.most;
    EXPECT_EQ(l.window, retain::retain_window_secs());
  }
  EXPECT_NE(d.log.text().find("Studio: trash list under \"/\" truncated to 2 of 3 item(s); the reply says so"),
            std::string::npos)
      << d.log.text();
}

TEST_F(Trash, OurOwnWriteProbesAreHiddenUncountedAndSaid) {
  remove(d.file(0, ".install-check"));
  remove(d.file(0, "report"));
  remove(d.file(0, ".eject-probe-42"));
  // The limit of 1 is the point. Three items are retained and two are hidden first, which leaves
  // one, and 1 < 1 is false. Were the limit applied before the hiding, the newest item, a probe,
  // would take the only place.
  Listed l = list("/", 1);
  EXPECT_EQ(paths(l), std::vector<std::string>{"/report"});
  EXPECT_EQ(l.truncated, 0);  // judged on what is left
  EXPECT_NE(d.log.text().find("Studio: trash list under \"/\" hid 2 of our own write-probe artifact(s); they are "
                              "still retained and `pelkos-dev trash ls` lists them"),
            std::string::npos)
      << d.log.text();
}

// An editor's save writes a temporary file and renames it over the name: what stood there is the
// file's earlier version, not something deleted. Once the file itself is deleted, the trash lists
// it, with its earlier version behind it.
TEST_F(Trash, ASaveByRenameLeavesAVersionAndNothingInTheTrash) {
  int64_t docs = d.folder(0, "Docs");
  int64_t first = d.file(docs, "notes.txt");
  int64_t saved = d.file(docs, ".notes.txt.swp");
  // Op 13 takes the item, its new parent folder and its new name. The name is already in use, so
  // this rename replaces the first file.
  auto renamed = d.ask(13, BodyOf{}
                               .u64(static_cast<uint64_t>(saved))
                               .u64(static_cast<uint64_t>(docs))
                               .text("notes.txt"));
  ASSERT_TRUE(renamed.ok()) << ServedDrive::error_of(renamed);
  // The replaced file is retained but marked as a saved version, which the list leaves out.
  EXPECT_TRUE(list("/", 100).items.empty());

  auto versions = d.ask(33, BodyOf{}.u64(10).text("/Docs/notes.txt"));
  ASSERT_TRUE(versions.ok()) << ServedDrive::error_of(versions);
  wire::Body in(*versions);
  in.u64().value();
  in.u8().value();
  // Fatal on purpose: the loop below reads exactly two records.
  ASSERT_EQ(in.u32().value(), 2u);
  std::vector<uint64_t> ids;
  for (int i = 0; i < 2; ++i) {
    auto v = wire::read_version(in);
    ASSERT_TRUE(v.ok());
    ids.push_back(v->id);
  }
  // Newest first: the live file leads under its own id, followed by the one it replaced.
  EXPECT_EQ(ids, (std::vector<uint64_t>{static_cast<uint64_t>(saved), static_cast<uint64_t>(first)}));

  remove(saved);
  Listed after = list("/", 100);
  // The deleted file keeps the id it had while live. The earlier version stays out of the list
  // even now.
  EXPECT_EQ(after.items, (std::vector<std::pair<uint64_t, std::string>>{{saved, "/Docs/notes.txt"}}));
}

TEST_F(Trash, BodiesCutShortAreRefused) {
  // Each body stops at a different field. For op 46, id and mode make nine bytes, which passes the
  // length check and fails at the destination; adding "/x" moves the failure to the actor. The
  // byte 0xff cannot occur in UTF-8, so that text is refused for its content and not its length.
  struct Case {
    uint8_t op;
    wire::Bytes body;
    std::string error;
  } cases[] = {
      {26, BodyOf{}.u64(5), "short body"},
      {26, BodyOf{}.u64(5).u16_cut(), "short body"},
      {26, BodyOf{}.u64(5).text("\xff"), "not utf-8"},
      {27, BodyOf{}.u32(1), "short body"},
      {28, {}, "short body"},
      {33, BodyOf{}.u64(5), "short body"},
      {46, BodyOf{}.u64(1).u8(0), "short body"},
      {46, BodyOf{}.u64(1).u8(0).text("/x"), "short body"},
  };
  for (const Case& c : cases) EXPECT_EQ(ServedDrive::error_of(d.ask(c.op, c.body)), c.error) << int(c.op);
}

TEST_F(Trash, OnlyATopLevelRetainedItemCanBeRestoredOrPurged) {
  int64_t live = d.file(0, "live");
  int64_t gone = d.folder(0, "gone");
  int64_t inside = d.file(gone, "inner");
  remove(gone);
  // A live file, an id that no item has, and a file retained only as part of its deleted folder.
  // All three get the same answer from all four operations.
  for (int64_t id : {live, int64_t{4242}, inside}) {
    const std::string error = "item " + std::to_string(id) + " is not a retained item";
    const uint64_t item = static_cast<uint64_t>(id);
    EXPECT_EQ(ServedDrive::error_of(d.ask(27, BodyOf{}.u64(item))), error);
    EXPECT_EQ(ServedDrive::error_of(d.ask(28, BodyOf{}.u64(item))), error);
    EXPECT_EQ(ServedDrive::error_of(d.ask(34, BodyOf{}.u64(item))), error);
    // The body is complete, so the error has to come from the lookup and not from decoding.
    EXPECT_EQ(ServedDrive::error_of(d.ask(46, BodyOf{}.u64(item).u8(0).text("/to").text("Ana"))), error);
  }
}

TEST_F(Trash, RestoringWhereItWasWithoutALabelSaysUnknown) {
  int64_t id = d.file(0, "notes");
  remove(id);
  uint64_t item = retained_id("/notes");
  // The body ends after the id, which is how a client leaves the label out.
  auto r = d.ask(27, BodyOf{}.u64(item));
  ASSERT_TRUE(r.ok()) << ServedDrive::error_of(r);
  wire::Body in(*r);
  EXPECT_EQ(in.str().value(), "/notes");
  EXPECT_TRUE(list("/", 10).items.empty());
  EXPECT_NE(d.log.text().find("Studio: restored retained item " + std::to_string(item) + " to /notes for \"unknown\""),
            std::string::npos)
      << d.log.text();
}

TEST_F(Trash, PurgingAnswersTheRowsAndThePathAndTheItemLeavesTheList) {
  int64_t folder = d.folder(0, "old");
  d.file(folder, "one");
  d.file(folder, "two");
  remove(folder);
  uint64_t item = retained_id("/old");
  auto r = d.ask(28, BodyOf{}.u64(item));
  ASSERT_TRUE(r.ok()) << ServedDrive::error_of(r);
  wire::Body in(*r);
  // Three rows: the folder and the two files inside it.
  EXPECT_EQ(in.u64().value(), 3u);
  EXPECT_EQ(in.str().value(), "/old");
  EXPECT_TRUE(list("/", 10).items.empty());
  EXPECT_NE(d.log.text().find("Studio: PURGED retained /old (item " + std::to_string(item) +
                              ", 3 row(s)); it cannot be restored"),
            std::string::npos)
      << d.log.text();
}

TEST_F(Trash, RestoringToAPathChecksTheModeAndReplaceRetainsWhatStoodThere) {
  // A file made under the deleted one's name would be saved over it, its next version: the file
  // replaced here stands under another name.
  d.file(0, "final");
  remove(d.file(0, "draft"));
  uint64_t item = retained_id("/draft");

  // Only 0 and 1 are modes. The list checked next shows that the refusal left the item where it
  // was.
  EXPECT_EQ(ServedDrive::error_of(d.ask(46, BodyOf{}.u64(item).u8(2).text("/final").text("Ana"))),
            "restore mode 2 is not copy (0) or replace (1)");
  EXPECT_EQ(paths(list("/", 10)), std::vector<std::string>{"/draft"});

  auto r = d.ask(46, BodyOf{}.u64(item).u8(1).text("/final").text("Ana"));
  ASSERT_TRUE(r.ok()) << ServedDrive::error_of(r);
  wire::Body in(*r);
  uint64_t displaced = in.u64().value();
  EXPECT_EQ(in.str().value(), "/final");
  Listed after = list("/", 10);
  ASSERT_EQ(after.items.size(), 1u);
  // The restored draft has left the trash and the file it replaced has come in, under the very id
  // the reply gave.
  EXPECT_EQ(after.items[0], (std::pair<uint64_t, std::string>{displaced, "/final"}));
  EXPECT_NE(d.log.text().find("Studio: restored retained item " + std::to_string(item) +
                              " to /final for \"Ana\"; the file there is retained as item " +
                              std::to_string(displaced)),
            std::string::npos)
      << d.log.text();
}

TEST_F(Trash, TheFiguresBeforeTheFirstRetentionPassAreZerosAndTheBudget) {
  // The stray byte shows that the body is ignored.
  auto r = d.ask(29, BodyOf{}.u8(9));
  ASSERT_TRUE(r.ok()) << ServedDrive::error_of(r);
  wire::Body in(*r);
  EXPECT_EQ(in.u64().value(), retain::retain_window_secs());
  // Written out instead of using the constant, so that changing the budget fails here.
  EXPECT_EQ(in.u64().value(), 1099511627776u);
  EXPECT_EQ(in.u64().value(), 0u);
  EXPECT_EQ(in.u64().value(), 0u);
  EXPECT_EQ(in.u32().value(), 0u);
  EXPECT_EQ(in.u32().value(), 0u);
  EXPECT_EQ(in.left(), 0u);

  {
    std::lock_guard<std::mutex> hold(d.drive().retention_last.lock);
    // Stands in for a finished retention pass: the time in milliseconds, then the number released.
    d.drive().retention_last.value = {1700000000123, 4};
  }
  auto later = d.ask(29);
  ASSERT_TRUE(later.ok());
  wire::Body again(*later);
  for (int skip = 0; skip < 3; ++skip) again.u64().value();
  EXPECT_EQ(again.u64().value(), 1700000000123u);
  // This field stays 0 even after a pass was recorded; the released count is the one after it.
  EXPECT_EQ(again.u32().value(), 0u);
  EXPECT_EQ(again.u32().value(), 4u);
}

TEST_F(Trash, VersionsNeedAFileAndMakingOneCurrentOnAFreePathSaysSo) {
  d.folder(0, "pics");
  // A folder is refused in the same words as a path that does not exist.
  EXPECT_EQ(ServedDrive::error_of(d.ask(33, BodyOf{}.u64(5).text("/pics"))), "no file at \"/pics\"");
  EXPECT_EQ(ServedDrive::error_of(d.ask(33, BodyOf{}.u64(5).text("/none"))), "no file at \"/none\"");

  int64_t live = d.file(0, "song");
  // Asking for 0 versions still answers one, the live file, and does not report truncation.
  auto current = d.ask(33, BodyOf{}.u64(0).text("/song"));
  ASSERT_TRUE(current.ok()) << ServedDrive::error_of(current);
  wire::Body in(*current);
  in.u64().value();
  EXPECT_EQ(in.u8().value(), 0);
  EXPECT_EQ(in.u32().value(), 1u);
  EXPECT_EQ(in.u64().value(), static_cast<uint64_t>(live));

  remove(live);
  uint64_t item = retained_id("/song");
  auto r = d.ask(34, BodyOf{}.u64(item).text("Ana"));
  ASSERT_TRUE(r.ok()) << ServedDrive::error_of(r);
  wire::Body out(*r);
  // The deletion left the path free, so nothing was displaced and the id is 0.
  EXPECT_EQ(out.u64().value(), 0u);
  EXPECT_EQ(out.str().value(), "/song");
  EXPECT_NE(d.log.text().find("Studio: made retained item " + std::to_string(item) +
                              " current at /song for \"Ana\"; the path was free"),
            std::string::npos)
      << d.log.text();
}

}  // namespace
}  // namespace pelk::service::trash
