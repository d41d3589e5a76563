/*
 * Sends hand-built requests to commit_file through the SaveDrive fixture and checks the answer
 * against the drive's index and the bytes read back. One test lands a file, one walks through the
 * refusals, and the last asks held_for_write about the same file under two states of the open-file
 * registry.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "daemon/service/write/save/commit_file_op.h"
#include "daemon/service/testing/save_drive.h"
#include "daemon/service/serve/wire/body.h"

namespace pelk::service {
namespace {

using testing::SaveDrive;

wire::Bytes body_of(uint64_t folder, const std::string& name, const std::string& path) {
  wire::Bytes b;
  wire::put_u64(b, folder);
  wire::put_text(b, name);
  wire::put_text(b, path);
  return b;
}

// The folder id comes from the parent of a freshly made top-level file. The index is read under
// the cache lock, and -1 stands for an entry that could not be read.
int64_t root_folder(SaveDrive& d) {
  const int64_t file = d.make_file("/seed.bin");
  std::lock_guard hold(d.drive->cache->mu);
  auto entry = d.drive->cache->index.entry(file);
  return entry.ok() && *entry ? (*entry)->parent : -1;
}

TEST(CommitFile, ALocalFileBecomesANewFileOfTheFolder) {
  SaveDrive d;
  const int64_t folder = root_folder(d);
  const std::string file = d.staged("report.pdf");
  testing::write_pattern(file, 5 << 20);
  auto r = d.call(commit_file, body_of(static_cast<uint64_t>(folder), "report.pdf", file));
  ASSERT_TRUE(r.ok()) << wire::text_of(r.error());
  wire::Body b(*r);
  const int64_t id = static_cast<int64_t>(*b.u64());
  EXPECT_EQ(*b.u64(), uint64_t{5} << 20);
  EXPECT_EQ(*b.u64(), d.version_of(id));
  EXPECT_EQ(d.differs(id, file), "");
}

TEST(CommitFile, RefusalsNameWhatWasWrong) {
  SaveDrive d;
  const int64_t folder = root_folder(d);
  const std::string file = d.staged("a.bin");
  testing::write_pattern(file, 1000);
  testing::TempDir outside;
  outside.write("b.bin", "x");
  struct Case {
    wire::Bytes body;
    std::string text;  // the start of the answer's text
    uint8_t kind;
  };
  // Texts are compared as prefixes, because the last case ends in a reason worded further down.
  // Seven bytes are one short of the folder id.
  for (const Case& c : std::vector<Case>{
           {wire::Bytes(7, 0), "short body", 0xFF},
           {body_of(folder, "a.bin", outside.join("b.bin")), "refused staged path \"" + outside.join("b.bin") + "\"", 0xFF},
           {body_of(folder, "a/b", file), "bad name \"a/b\"", 0xFF},
           {body_of(999999, "a.bin", file), "commit of a.bin in folder 999999 from " + file + ": ", 0xFF},
       }) {
    auto r = d.call(commit_file, c.body);
    ASSERT_FALSE(r.ok()) << c.text;
    EXPECT_EQ(wire::text_of(r.error()).rfind(c.text, 0), 0u) << wire::text_of(r.error());
    EXPECT_EQ(wire::kind_of(r.error()), c.kind) << c.text;
  }
}

// No writer holds file 5 in either half. The default registry has no grace running, while the one
// built with the current time is still inside it.
TEST(HeldForWrite, AFileIsWritableWhileItsWriterHoldsItAndInTheGraceAfterTheDriveOpened) {
  SaveDrive d;
  {
    std::lock_guard hold(d.drive->opens.lock);
    d.drive->opens.value = opens::Opens();
  }
  EXPECT_FALSE(held_for_write(*d.drive, 5));
  {
    std::lock_guard hold(d.drive->opens.lock);
    d.drive->opens.value = opens::Opens(0, std::chrono::steady_clock::now());
  }
  EXPECT_TRUE(held_for_write(*d.drive, 5));
}

}  // namespace
}  // namespace pelk::service
