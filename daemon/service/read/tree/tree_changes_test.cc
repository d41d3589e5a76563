// The namespace changes through the dispatcher on a real drive: create, delete into retention (and
// the daemon's own probes, which are destroyed), rename, times, copies as metadata, names to fix.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "daemon/service/serve/log/daemon_log.h"
#include "daemon/service/testing/served_drive.h"
#include "daemon/service/serve/wire/body.h"
#include "daemon/service/serve/wire/records.h"
#include "platform/files.h"

namespace pelk::tree {
namespace {

using testing::BodyOf;
using testing::ServedDrive;

// The helpers that read the index lock index_lock themselves. A test must not hold it when it
// calls one, because a thread cannot lock a std::mutex twice.
class TreeChanges : public ::testing::Test {
 protected:
  std::vector<std::string> children_of(int64_t folder) {
    std::lock_guard<std::mutex> hold(*d.drive().index_lock);
    std::vector<std::string> out;
    auto children = d.ix().children(folder);
    EXPECT_TRUE(children.ok());
    if (children.ok()) for (const index::FileEntry& e : *children) out.push_back(e.name);
    return out;
  }
  // The paths of the top-level items in the trash.
  std::vector<std::string> trash() {
    std::lock_guard<std::mutex> hold(*d.drive().index_lock);
    std::vector<std::string> out;
    auto retained = d.ix().retained("/");
    EXPECT_TRUE(retained.ok());
    if (retained.ok()) for (const retain::Retained& r : *retained) out.push_back(r.path);
    return out;
  }
  // None means that the index has no row at all for the id. A retained item still has its entry,
  // so this tells a purge from a delete into the trash.
  std::optional<index::FileEntry> entry(int64_t id) {
    std::lock_guard<std::mutex> hold(*d.drive().index_lock);
    return d.ix().entry(id).value();
  }
  // Reads the id at the start of a successful reply. On failure it records the error and gives 0,
  // which is also the id the tests use for the top folder, so look at the first failure reported.
  static uint64_t id_of(const wire::OpResult& r) {
    EXPECT_TRUE(r.ok()) << ServedDrive::error_of(r);
    if (!r.ok()) return 0;
    wire::Body in(*r);
    return in.u64().value();
  }

  ServedDrive d;
};

TEST_F(TreeChanges, CreateChecksTheNameBeforeTheIndexIsAsked) {
  // The cases cover an empty name, a slash, a zero byte, one byte more than the longest name
  // allowed, and the two dot names, which have an error text of their own.
  struct Case {
    std::string name;
    std::string error;
  } cases[] = {
      {"", "bad name \"\""},
      {"/", "bad name \"/\""},
      {std::string("a\0b", 3), "bad name \"a\\0b\""},
      {std::string(256, 'n'), "bad name \"" + std::string(256, 'n') + "\""},
      // No mount can show these; renames and copies refuse them too.
      {".", "\".\": not one path component"},
      {"..", "\"..\": not one path component"},
  };
  for (const Case& c : cases) {
    // Kind 0 makes a file and 2 a folder; both must go through the same name check.
    for (uint8_t kind : {0, 2}) {
      EXPECT_EQ(ServedDrive::error_of(d.ask(11, BodyOf{}.u64(0).u8(kind).text(c.name))), c.error) << int(kind);
    }
  }
  // No refused request may have created anything in the top folder.
  EXPECT_TRUE(children_of(0).empty());

  // 255 bytes is the longest name accepted, the counterpart of the 256-byte case above.
  uint64_t longest = id_of(d.ask(11, BodyOf{}.u64(0).u8(0).text(std::string(255, 'n'))));
  uint64_t folder = id_of(d.ask(11, BodyOf{}.u64(0).u8(2).text("Docs")));
  uint64_t inside = id_of(d.ask(11, BodyOf{}.u64(folder).u8(0).text("notes.txt")));
  EXPECT_FALSE(entry(static_cast<int64_t>(longest))->dir);
  EXPECT_TRUE(entry(static_cast<int64_t>(folder))->dir);
  EXPECT_EQ(entry(static_cast<int64_t>(inside))->parent, static_cast<int64_t>(folder));

  // The index's refusals come back as its own text.
  auto twice = d.ask(11, BodyOf{}.u64(folder).u8(0).text("notes.txt"));
  ASSERT_FALSE(twice.ok());
  // 0xFF is the kind of a plain failure, as opposed to a refusal that carries its own status. The
  // text itself belongs to the index, so it is only required not to be empty.
  EXPECT_EQ(wire::kind_of(twice.error()), 0xFF);
  EXPECT_FALSE(wire::text_of(twice.error()).empty());
  // Eight bytes are one short of the id and kind that create needs. The next body has both, so
  // there the error comes from reading the name.
  EXPECT_EQ(ServedDrive::error_of(d.ask(11, BodyOf{}.u64(0))), "short body");
  EXPECT_EQ(ServedDrive::error_of(d.ask(11, BodyOf{}.u64(0).u8(0).u16_cut())), "short body");
}

TEST_F(TreeChanges, DeleteRefusesNonEmptyFoldersAndStaleVersionsWithTheirOwnStatus) {
  int64_t docs = d.folder(0, "Docs");
  int64_t inner = d.folder(docs, "Inner");
  d.file(inner, "a");
  int64_t file = d.file(docs, "b");

  // The body is the id alone, which leaves out the byte that allows contents to be deleted along
  // with the folder.
  auto full = d.ask(12, BodyOf{}.u64(static_cast<uint64_t>(docs)));
  ASSERT_FALSE(full.ok());
  EXPECT_EQ(wire::kind_of(full.error()), 0xFD);
  EXPECT_EQ(wire::text_of(full.error()), "/Docs is not empty");

  // Insisting on a version the file no longer is.
  auto stale = d.ask(12, BodyOf{}.u64(static_cast<uint64_t>(file)).u8(0).u8(0x05).u64(static_cast<uint64_t>(file))
                             .u64(99).text("Studio Mac"));
  // The flags 0x05 combine 0x01, the version pair is meant, with 0x04, insist on it. Generation 99
  // is not the one the file has, so the delete must be refused.
  ASSERT_FALSE(stale.ok());
  EXPECT_EQ(wire::kind_of(stale.error()), 0xFC);
  std::string why = wire::text_of(stale.error());
  // The expected version is shown by its id only, so the generation 99 does not appear in the
  // text.
  std::string tail = "; expected Some(" + std::to_string(file) + ")";
  // Without this check a shorter text would make the subtraction below wrap around, and substr
  // would throw instead of the test failing with a message.
  ASSERT_GE(why.size(), tail.size());
  EXPECT_EQ(why.substr(why.size() - tail.size()), tail) << why;
  // The refused deletes changed nothing: the file still has its entry, and Docs still holds Inner
  // and b.
  EXPECT_TRUE(entry(file) && children_of(docs).size() == 2);

  ASSERT_TRUE(d.ask(12, BodyOf{}.u64(static_cast<uint64_t>(docs)).u8(1)).ok());
  EXPECT_TRUE(children_of(0).empty());
  // Only the deleted folder is listed; what was inside went with it and does not show up as
  // separate top-level items.
  EXPECT_EQ(trash(), std::vector<std::string>{"/Docs"});
  // The three items are Inner, the file a within it and the file b, so the count goes below the
  // first level.
  EXPECT_EQ(d.log.count("pelkos-daemon: Studio: deleted /Docs into retention as item " + std::to_string(docs) +
                        " with 3 item(s) inside"),
            1u);
  // Again: it is already retained.
  ASSERT_TRUE(d.ask(12, BodyOf{}.u64(static_cast<uint64_t>(docs)).u8(1)).ok());
  EXPECT_EQ(d.log.count("delete of item " + std::to_string(docs) + " (/Docs) found it already retained"), 1u);
  EXPECT_EQ(ServedDrive::error_of(d.ask(12, BodyOf{}.u64(4242))), "no item 4242");
  // The flags byte is there but the version ids are not. A record may be left out whole, but once
  // begun it has to be complete.
  EXPECT_EQ(ServedDrive::error_of(d.ask(12, BodyOf{}.u64(static_cast<uint64_t>(file)).u8(0).u8(1))), "short body");
}

TEST_F(TreeChanges, ProbeFilesAreDestroyedButAFolderNamedLikeOneGoesToTheTrash) {
  // The four names cover the exact match, the prefix match, a folder with the prefix and a file
  // that merely ends in the exact name.
  int64_t check = d.file(0, ".install-check");
  int64_t probe = d.file(0, ".eject-probe-1a2b");
  int64_t kept = d.folder(0, ".eject-probe-photos");
  d.file(kept, "holiday.jpg");
  int64_t near_miss = d.file(0, "x.install-check");
  for (int64_t id : {check, probe, kept, near_miss}) {
    ASSERT_TRUE(d.ask(12, BodyOf{}.u64(static_cast<uint64_t>(id)).u8(1)).ok()) << id;
  }
  std::vector<std::string> shown = trash();
  // The order in which the trash is listed is not what this test is about, so it is sorted before
  // comparing.
  std::sort(shown.begin(), shown.end());
  EXPECT_EQ(shown, (std::vector<std::string>{"/.eject-probe-photos", "/x.install-check"}));
  // A destroyed probe has no entry left, whereas the folder, which was only retained, still has
  // one.
  EXPECT_FALSE(entry(check));
  EXPECT_FALSE(entry(probe));
  EXPECT_TRUE(entry(kept));
  EXPECT_EQ(d.log.count("pelkos-daemon: Studio: /.install-check is one of our own write probes, so item " +
                        std::to_string(check) +
                        " was destroyed rather than retained; it never reaches the user's Trash or the retention "
                        "budget"),
            1u);
  // The folder must not even be mentioned as a probe, which a failed purge would also have logged.
  EXPECT_EQ(d.log.count("/.eject-probe-photos is one of our own write probes"), 0u);
}

TEST_F(TreeChanges, RenameMovesLogsAndCountsAHandleOpenHereAsTheClients) {
  int64_t docs = d.folder(0, "Docs");
  int64_t old_notes = d.file(docs, "notes.txt");
  int64_t plan = d.file(0, "plan.txt");
  // The target name is taken, so this rename also replaces a file. The moved file keeps its id,
  // and the replaced one is retained under its own id. The request ends after the name, so there
  // is no actor record.
  ASSERT_TRUE(d.ask(13, BodyOf{}.u64(static_cast<uint64_t>(plan)).u64(static_cast<uint64_t>(docs)).text("notes.txt")).ok());
  EXPECT_EQ(children_of(docs), std::vector<std::string>{"notes.txt"});
  EXPECT_EQ(d.log.count("pelkos-daemon: Studio: renamed /plan.txt -> /Docs/notes.txt; the file it replaced is "
                        "retained as item " + std::to_string(old_notes)),
            1u);

  // A rename to a deletion name of a file held open here is the SMB client deleting it, even
  // though the client's record left bit 1 clear.
  d.opens->hold(plan, 0x02);
  // The record is sent in full with flags 0, so the deletion hint can only come from the handle
  // registered above.
  ASSERT_TRUE(d.ask(13, BodyOf{}.u64(static_cast<uint64_t>(plan)).u64(static_cast<uint64_t>(docs))
                          .text(".smbdeleteAAA1f3e4").u8(0).u64(0).u64(0).text("Studio Mac")).ok());
  // The id retained is that of the renamed file itself, which is what marks this as a delete
  // rather than a replacement.
  EXPECT_EQ(d.log.count("pelkos-daemon: Studio: /Docs/notes.txt was renamed to .smbdeleteAAA1f3e4 by an SMB client "
                        "deleting it while open; retained as item " + std::to_string(plan)),
            1u);
  EXPECT_TRUE(children_of(docs).empty());

  // The file is in retention now, so it is no longer a live item that can be renamed.
  EXPECT_EQ(ServedDrive::error_of(d.ask(13, BodyOf{}.u64(static_cast<uint64_t>(plan)).u64(0).text("back"))),
            "no live item " + std::to_string(plan) + ": it was deleted or replaced");
  // Sixteen bytes satisfy the length check, so it is the missing name that fails.
  EXPECT_EQ(ServedDrive::error_of(d.ask(13, BodyOf{}.u64(1).u64(0))), "short body");
}

// Names are the clients' choice: one holding a line break still makes exactly one line of
// daemon.log per change, the break shown escaped, so no line can be forged through a name.
TEST_F(TreeChanges, ANameWithALineBreakMakesOneLogLinePerChangeWithTheBreakEscaped) {
  // The name holds a line feed, a carriage return and an escape character, followed by text that
  // looks like the start of a log line. All three must appear in the log in written-out form.
  const std::string forged = "inj\n0 pelkos-daemon: FORGED LINE\r\x1b[2K";
  const std::string shown = "inj\\n0 pelkos-daemon: FORGED LINE\\r\\x1b[2K";
  // A log that cannot be read gives no lines, so the comparison with the earlier count fails
  // rather than the helper.
  auto lines = [] {
    auto text = platform::read_file(service::log_setup().log_path);
    std::vector<std::string> out;
    std::istringstream in(text.ok() ? *text : "");
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
  };
  const int64_t file = d.file(0, "plain.txt");
  // Counted after the file has been made, so lines written during the setup do not disturb the
  // comparison.
  const size_t before = lines().size();
  ASSERT_TRUE(d.ask(13, BodyOf{}.u64(static_cast<uint64_t>(file)).u64(0).text(forged)).ok());
  ASSERT_TRUE(d.ask(12, BodyOf{}.u64(static_cast<uint64_t>(file))).ok());
  const std::vector<std::string> after = lines();
  // One rename and one delete make two lines. A line feed written as it is would add another for
  // each change.
  ASSERT_EQ(after.size(), before + 2) << d.log.text();
  EXPECT_EQ(after[before], "7 pelkos-daemon: Studio: renamed /plain.txt -> /" + shown);
  EXPECT_EQ(after[before + 1],
            "7 pelkos-daemon: Studio: deleted /" + shown + " into retention as item " + std::to_string(file));
  // The search text starts with a line feed, so it finds the forged text only at the start of a
  // line; the escaped name, which still contains those words, does not match.
  EXPECT_EQ(d.log.count("\n0 pelkos-daemon: FORGED"), 0u);
}

// Folders are accepted as well, although the error for an unknown id speaks of a file.
TEST_F(TreeChanges, SetMtimeOnFilesAndFolders) {
  int64_t file = d.file(0, "a");
  int64_t folder = d.folder(0, "F");
  ASSERT_TRUE(d.ask(37, BodyOf{}.u64(static_cast<uint64_t>(file)).u64(1234567)).ok());
  EXPECT_EQ(entry(file)->mtime, 1234567);
  ASSERT_TRUE(d.ask(37, BodyOf{}.u64(static_cast<uint64_t>(folder)).u64(7654321)).ok());
  EXPECT_EQ(entry(folder)->mtime, 7654321);
  EXPECT_EQ(ServedDrive::error_of(d.ask(37, BodyOf{}.u64(999).u64(1))), "no file 999 to set a time on");
  // An id and four bytes make 12, short of the 16 that two full numbers take.
  EXPECT_EQ(ServedDrive::error_of(d.ask(37, BodyOf{}.u64(1).u32(1))), "short body");
}

TEST_F(TreeChanges, CopiesAsMetadataWaitForSavesOwedInsideTheSource) {
  int64_t docs = d.folder(0, "Docs");
  int64_t draft = d.file(docs, "draft.txt");
  int64_t empty = d.file(0, "empty.txt");
  d.opens->saving_now({draft});
  const std::string owed = "/Docs/draft.txt has a save still owed to the drive, so its content is not on the drive yet";
  // The save is owed by a file below the source, so copying the folder has to be refused although
  // the folder itself has no save in flight.
  auto node = d.ask(43, BodyOf{}.u64(static_cast<uint64_t>(docs)).u64(0).text("Docs copy"));
  EXPECT_EQ(ServedDrive::error_of(node), owed);
  EXPECT_EQ(wire::kind_of(node.error()), 0xFF);
  // Here the source is the very file being saved, which matches by equal paths rather than by
  // prefix.
  auto onto = d.ask(44, BodyOf{}.u64(static_cast<uint64_t>(draft)).u64(static_cast<uint64_t>(empty)).u64(0));
  ASSERT_FALSE(onto.ok());
  // Op 44 gives the same reason as op 43 but under its own status, 0xFE in place of the plain
  // 0xFF.
  EXPECT_EQ(wire::kind_of(onto.error()), 0xFE);
  EXPECT_EQ(wire::text_of(onto.error()), owed);
  // The refusals came before any change: no "Docs copy" was left behind.
  EXPECT_EQ(children_of(0), (std::vector<std::string>{"Docs", "empty.txt"}));

  d.opens->saving_now({});
  auto copied = d.ask(43, BodyOf{}.u64(static_cast<uint64_t>(docs)).u64(0).text("Docs copy"));
  ASSERT_TRUE(copied.ok()) << ServedDrive::error_of(copied);
  wire::Body in(*copied);
  // The reply is the id of the copy followed by its full path.
  uint64_t copy = in.u64().value();
  EXPECT_EQ(in.str().value(), "/Docs copy");
  // The copy of the folder includes its contents, and the file inside keeps its name.
  EXPECT_EQ(children_of(static_cast<int64_t>(copy)), std::vector<std::string>{"draft.txt"});
  EXPECT_EQ(d.log.count("pelkos-daemon: Studio: cloned item " + std::to_string(docs) + " to /Docs copy as item " +
                        std::to_string(copy) + ", metadata only"),
            1u);

  EXPECT_EQ(ServedDrive::error_of(d.ask(43, BodyOf{}.u64(static_cast<uint64_t>(docs)).u64(0).text("a/b"))),
            "bad name \"a/b\"");
  EXPECT_EQ(ServedDrive::error_of(d.ask(43, BodyOf{}.u64(777).u64(0).text("x"))), "item 777 is not a live file or folder");
  // Copying a file onto itself is refused, with the status that op 44 also uses for an owed save.
  auto same = d.ask(44, BodyOf{}.u64(static_cast<uint64_t>(empty)).u64(static_cast<uint64_t>(empty)).u64(0));
  ASSERT_FALSE(same.ok());
  EXPECT_EQ(wire::kind_of(same.error()), 0xFE);
  // Two ids alone are too short: op 44 expects a third number after them, as in the calls above.
  EXPECT_EQ(ServedDrive::error_of(d.ask(44, BodyOf{}.u64(1).u64(2))), "short body");
}

TEST_F(TreeChanges, NamesToFixCountsThemAllAndListsTheFirst200) {
  // The colon is what makes these names ones to fix; "fine" is there to show that ordinary names
  // are not counted.
  for (int i = 0; i < 300; ++i) d.file(0, "bad:" + std::to_string(i));
  d.file(0, "fine");
  auto r = d.ask(57);
  ASSERT_TRUE(r.ok()) << ServedDrive::error_of(r);
  wire::Body in(*r);
  // The reply starts with two counts, the total and the number of entries that follow, so a client
  // can tell that 100 of the 300 are not listed.
  EXPECT_EQ(in.u32().value(), 300u);
  ASSERT_EQ(in.u32().value(), 200u);
  uint64_t id = in.u64().value();
  EXPECT_EQ(in.u64().value(), 0u);
  EXPECT_EQ(in.u8().value(), 0);
  std::string name(in.str().value());
  // The test does not fix which of the 300 names comes first, so only the common prefix is
  // compared, and the expected path is built from the name just read.
  EXPECT_EQ(name.substr(0, 4), "bad:");
  EXPECT_EQ(in.str().value(), "/" + name);
  EXPECT_GT(id, 0u);
}

}  // namespace
}  // namespace pelk::tree
