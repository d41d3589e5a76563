// What a handle answers without changing anything, against the built daemon: a save still
// landing is read from its copy on this Mac while the daemon is down; slow reads of it are said at
// the 1st, 2nd, 4th, 8th time; reads past the end ask the daemon nothing; a reading handle whose
// file changed under it is told so once a second has passed; folder listings keep what the
// pattern asks for and show the volume icon at the root once.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "smb/adapter/file/file_fixture.h"
#include "smb/adapter/file/icon_item.h"
#include "smb/adapter/landing/start_landing.h"
#include "smb/adapter/scratch/make_safe.h"
#include "testing/eventually.h"
#include "testing/log_capture.h"

namespace pelk::smb::adapter::testing {
namespace {

using namespace std::chrono_literals;
using pelk::testing::eventually;
using pelk::testing::StderrCapture;

// Sorts by byte value, so upper case comes before lower case and the expected lists below put
// "B.TXT" ahead of "a.txt".
std::vector<std::string> names_of(const std::vector<DirEntry>& entries) {
  std::vector<std::string> out;
  for (const DirEntry& e : entries) out.push_back(e.name);
  std::sort(out.begin(), out.end());
  return out;
}

// The reader is opened before the landing exists, so this also shows that a handle already open
// turns to the landing's copy for both its bytes and its size.
TEST_F(FileServed, ASaveStillLandingIsReadFromItsCopyWhileTheDaemonIsDown) {
  const Bytes old = pattern(70, 0, 100'000);
  const auto [id, v1] = saved("landing.bin", old);
  auto opened = harness->open(id, OpenAs::Read);
  ASSERT_TRUE(opened.ok());
  std::unique_ptr<File> reader = std::move(opened).value();

  // A save of the file handed to its landing while the daemon is down: it cannot land.
  served.kill();
  const Bytes landing_bytes = pattern(71, 0, 3 * kMiB);
  auto made = harness->parts().pool->create(0, "landing.bin");
  ASSERT_TRUE(made.ok());
  std::unique_ptr<Scratch> scratch = std::move(made).value();
  ASSERT_TRUE(platform::write_all(scratch->file().get(), landing_bytes, scratch->path()).ok());
  // The copy is filled by hand here, so the file it belongs to, the version it is built on and its
  // dirty mark are set by hand too, before it is made safe and handed over.
  scratch->file_id = id;
  scratch->base_version = v1;
  scratch->set_dirty(true);
  ASSERT_TRUE(make_safe(*scratch, true).ok());
  StderrCapture err;
  auto landing = start_landing(harness->parts(), std::move(scratch), std::nullopt);
  // Waits until the first attempt has failed and a retry is due, so the reads below run while the
  // save cannot have reached the drive.
  ASSERT_TRUE(eventually([&] { return err.count("and it is tried again in 1 s") == 1; })) << err.text();

  // The start, an unaligned place in the middle, and 10 bytes before the end, where a request for
  // 64 KiB must come back with just those 10.
  for (uint64_t at : {uint64_t{0}, uint64_t{kMiB + 5}, 3 * kMiB - 10}) {
    auto bytes = harness->read(*reader, at, 64 * 1024);
    ASSERT_TRUE(bytes.ok()) << bytes.error().display();
    const uint64_t n = std::min<uint64_t>(64 * 1024, 3 * kMiB - at);
    EXPECT_TRUE(*bytes == Bytes(landing_bytes.begin() + static_cast<std::ptrdiff_t>(at),
                                landing_bytes.begin() + static_cast<std::ptrdiff_t>(at + n)))
        << "at " << at;
  }
  auto stat = harness->stat(*reader);
  ASSERT_TRUE(stat.ok()) << stat.error().display();
  // The length is the landing copy's 3 MiB, not the 100,000 bytes the drive still holds.
  EXPECT_EQ(stat->size, 3 * kMiB);

  auto back = served.start();
  ASSERT_TRUE(back.ok()) << back.error();
  // The daemon is back before the clock moves, so the retry due after 1 s finds it and the landing
  // can end.
  clock->advance(1s);
  EXPECT_TRUE(harness->run(landing->over()).has_value()) << err.text();
  EXPECT_TRUE(drive_bytes(id) == landing_bytes);
}

// Calls timed directly with start times in the past, so the durations are exact and no read has to
// be slow.
TEST_F(FileServed, SlowReadsFromALandingCopyAreSaidAtTheFirstSecondFourthAndEighth) {
  const auto [id, v1] = saved("slow.bin", Bytes(10, 1));
  auto opened = harness->open(id, OpenAs::Read);
  ASSERT_TRUE(opened.ok());
  std::unique_ptr<File> file = std::move(opened).value();
  StderrCapture err;
  // One nanosecond short of the 50 ms limit.
  file->timed(clock->now() - 49'999'999, 0, 4096);  // under 50 ms: not counted
  // Reads 1, 2, 4 and 8 have i = 0, 1, 3 and 7, which gives the offsets 0, 4096, 12288 and 28672
  // in the lines below. The ninth is counted but not logged.
  for (uint64_t i = 0; i < 9; ++i) file->timed(clock->now() - 60'000'000, i * 4096, 4096);
  EXPECT_EQ(file->slow_reads(), 9u);
  const std::vector<std::string> expected = {
      "pelkos-smb: a read of slow.bin from its save still landing took 60 ms (4096 bytes at byte 0); 1 read(s) of "
      "this handle took 50 ms or more",
      "pelkos-smb: a read of slow.bin from its save still landing took 60 ms (4096 bytes at byte 4096); 2 read(s) of "
      "this handle took 50 ms or more",
      "pelkos-smb: a read of slow.bin from its save still landing took 60 ms (4096 bytes at byte 12288); 4 read(s) of "
      "this handle took 50 ms or more",
      "pelkos-smb: a read of slow.bin from its save still landing took 60 ms (4096 bytes at byte 28672); 8 read(s) of "
      "this handle took 50 ms or more",
  };
  EXPECT_EQ(err.lines(), expected);
}

TEST_F(FileServed, ReadsPastTheEndAskTheDaemonNothingAndTheFirstReadIsRemembered) {
  relayed();
  const Bytes content = pattern(72, 0, 100);
  const auto [id, version] = saved("short.bin", content);
  auto opened = harness->open(id, OpenAs::Read);
  ASSERT_TRUE(opened.ok());
  std::unique_ptr<File> file = std::move(opened).value();
  struct Case {
    uint64_t offset;
    uint32_t length;
  };
  // At the end of the 100 bytes, well past it, and a read of no length inside them.
  for (const Case& c : {Case{100, 10}, Case{500, 10}, Case{0, 0}}) {
    auto bytes = harness->read(*file, c.offset, c.length);
    ASSERT_TRUE(bytes.ok());
    EXPECT_TRUE(bytes->empty());
  }
  EXPECT_EQ(relay->count(kOpRead), 0u);
  // A read that returned nothing leaves no seen version behind; the first one that brings bytes,
  // below, does.
  EXPECT_EQ(harness->seen()->base(0, "short.bin"), std::nullopt);

  // 90 + 50 runs past the 100 bytes, so the handle cuts the request to 10 before it asks; the
  // relayed body shows that cut length and the version the handle opened.
  auto cut = harness->read(*file, 90, 50);
  ASSERT_TRUE(cut.ok());
  EXPECT_TRUE(*cut == Bytes(content.begin() + 90, content.end()));
  const auto reads = relay->bodies(kOpRead);
  ASSERT_EQ(reads.size(), 1u);
  EXPECT_EQ(u64_at(reads[0], 1), 90u);
  EXPECT_EQ(u64_at(reads[0], 2), 10u);
  EXPECT_EQ(u64_at(reads[0], 3), version);
  EXPECT_EQ(harness->seen()->base(0, "short.bin"), (SeenVersion{id, version}));

  // Each operation is refused on the wrong kind of handle: reading a folder, and listing a file.
  auto folder = harness->root();
  auto refused = harness->read(*folder, 0, 10);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().kind(), SmbError::IsDirectory);
  auto not_a_folder = harness->run(file->list_dir(std::nullopt));
  ASSERT_FALSE(not_a_folder.ok());
  EXPECT_EQ(not_a_folder.error().kind(), SmbError::NotADirectory);
}

TEST_F(FileServed, AReadingHandleIsToldWhenItsFileChangedOnceASecondHasPassed) {
  // With kDaemonChecksVersions taken out, the test covers a handle whose daemon does not announce
  // that check. The set is changed before the harness connects again.
  capabilities = 0x13FFFFFFFEFull & ~kDaemonChecksVersions;
  harness_through(served.drive_socket());
  const auto [id, v1] = saved("moving.txt", pattern(73, 0, 1000));
  auto opened = harness->open(id, OpenAs::Read);
  ASSERT_TRUE(opened.ok());
  std::unique_ptr<File> file = std::move(opened).value();
  // The first read succeeds on v1. The save that follows keeps the length at 1000 bytes, so the
  // size cannot give the change away.
  ASSERT_TRUE(harness->read(*file, 0, 10).ok());
  (void)save_over(id, v1, pattern(74, 0, 1000));

  // Moves the test clock by the full second, with no real waiting, before the next read.
  clock->advance(1s);
  auto read = harness->read(*file, 0, 10);
  ASSERT_FALSE(read.ok());
  EXPECT_EQ(read.error().kind(), SmbError::Io);
  EXPECT_EQ(read.error().io_text(), "content changed during benchmark handle");
}

TEST_F(FileServed, FolderListingsKeepWhatThePatternAsksForAndTheRootShowsItsIconOnce) {
  for (const char* name : {"a.txt", "B.TXT", "x", "yz", "notes.md"}) (void)saved(name, Bytes{1, 2, 3});
  std::unique_ptr<File> root = harness->root();
  struct Case {
    std::optional<std::string> pattern;
    std::vector<std::string> names;
  };
  // Covers wildcard patterns, no pattern at all, and exact names. "?" takes "." and "x" but
  // neither ".." nor "yz", which have two characters.
  const Case cases[] = {
      {"*.TXT", {"B.TXT", "a.txt"}},
      {"?", {".", "x"}},  // the folder itself answers to a one-character pattern
      {std::nullopt, {".", "..", ".VolumeIcon.icns", "B.TXT", "a.txt", "notes.md", "x", "yz"}},
      {"*.icns", {".VolumeIcon.icns"}},
      {"a.txt", {"a.txt"}},
      {"A.TXT", {"a.txt"}},  // one child, found by its folded name
      {".VolumeIcon.icns", {".VolumeIcon.icns"}},
      {"missing", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pattern.value_or("no pattern"));
    auto listed = harness->run(root->list_dir(c.pattern));
    ASSERT_TRUE(listed.ok()) << listed.error().display();
    // Whole sorted lists are compared, so an icon shown twice would fail here as surely as a
    // missing one.
    EXPECT_EQ(names_of(*listed), c.names);
    for (const DirEntry& e : *listed) {
      if (e.name == kIconName) {
        // The listed size must follow the icon bytes being served now.
        EXPECT_EQ(e.size, harness->share()->icon->current()->size());
      }
    }
  }
  auto streams = harness->run(root->list_streams());
  ASSERT_TRUE(streams.ok());
  EXPECT_EQ(*streams, (std::vector<StreamInfo>{{"AFP_AfpInfo", 60}}));
}

}  // namespace
}  // namespace pelk::smb::adapter::testing
