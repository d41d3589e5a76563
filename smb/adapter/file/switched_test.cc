// The handle with the link's switches on, against the built daemon: PELK_SMB_NO_LAND makes a long
// save's CLOSE wait for its commit, and PELK_SMB_TIMING shows the pieces in which a first write
// fetches the file. The switches are read once per process, so this program sets them before
// anything runs.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "smb/adapter/file/file_fixture.h"
#include "testing/log_capture.h"

namespace pelk::smb::adapter::testing {
namespace {

// Initialised before main runs, so both variables are set before a test can cause the first read
// of a switch.
const bool switches_set = [] {
  setenv("PELK_SMB_NO_LAND", "", 1);
  setenv("PELK_SMB_TIMING", "1", 1);
  return true;
}();

std::vector<std::string> starting(const pelk::testing::StderrCapture& err, const std::string& head) {
  std::vector<std::string> out;
  for (const std::string& line : err.lines()) {
    if (line.starts_with(head)) out.push_back(line);
  }
  return out;
}

// Holding the commit at the relay stops the save between sending it and its answer, the only
// stretch in which a CLOSE that waits differs from one that does not.
TEST_F(FileServed, WithNoLandALongSavesCloseWaitsForItsCommit) {
  ASSERT_TRUE(switches_set);
  constexpr uint64_t kSize = 100 * kMiB;
  relayed();
  EXPECT_EQ(harness->link().landing_size_limit(), UINT64_MAX);
  relay->hold(kOpCommit);
  auto made = harness->create(0, "big.bin");
  ASSERT_TRUE(made.ok());
  std::unique_ptr<File> file = std::move(made).value();
  // Taken now because the close below moves `file` away.
  const uint64_t id = *file->identity();
  write_stream(*file, 90, 0, kSize);

  auto closing = runner.start(Handle::close(std::move(file)));
  // Once the commit is known to be at the relay, an unfinished CLOSE can only be waiting on its
  // answer, not still on its way there.
  ASSERT_TRUE(relay->await_waiting(kOpCommit));
  EXPECT_FALSE(closing->done()) << "CLOSE answered before its commit";
  EXPECT_EQ(harness->link().landing(id), nullptr);
  relay->release(kOpCommit);
  ASSERT_TRUE(closing->get().ok()) << closing->get().error().display();
  EXPECT_EQ(relay->count(kOpCommit), 1u);
  expect_drive_holds(id, 90, kSize);
  EXPECT_TRUE(scratch_empty());
}

// A 4096-byte write at 10 MiB touches only the second piece, yet the whole 20 MiB is fetched, as
// 8, 8 and 4.
TEST_F(FileServed, TheFirstWriteFetchesTheFileInPiecesOfEightMiB) {
  ASSERT_TRUE(switches_set);
  constexpr uint64_t kSize = 20 * kMiB;
  relayed();
  const Bytes old = pattern(91, 0, kSize);
  const auto [id, v1] = saved("twenty.bin", old);
  auto opened = harness->open(id, OpenAs::Write);
  ASSERT_TRUE(opened.ok());
  std::unique_ptr<File> file = std::move(opened).value();

  // Starts after the open, so the lines logged by the save and the open stay out of the counts.
  pelk::testing::StderrCapture err;
  const Bytes edit = pattern(92, 10 * kMiB, 4096);
  ASSERT_TRUE(harness->write(*file, 10 * kMiB, edit).ok());
  EXPECT_EQ(starting(err, "pelkos-smb: daemon op 4 connect ").size(), 3u) << err.text();
  EXPECT_EQ(err.count("pelkos-smb: staged 20971520 bytes of twenty.bin for its first write"), 1u);
  const auto reads = relay->bodies(kOpRead);
  ASSERT_EQ(reads.size(), 3u);
  const uint64_t offsets[] = {0, 8 * kMiB, 16 * kMiB};
  const uint64_t lengths[] = {8 * kMiB, 8 * kMiB, 4 * kMiB};
  // The bodies are compared in arrival order, and each names v1, so all three pieces come from one
  // version.
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(u64_at(reads[i], 0), id);
    EXPECT_EQ(u64_at(reads[i], 1), offsets[i]);
    EXPECT_EQ(u64_at(reads[i], 2), lengths[i]);
    EXPECT_EQ(u64_at(reads[i], 3), v1);
  }

  ASSERT_TRUE(harness->close(std::move(file)).ok());
  // The old bytes with just the edit laid over them: what was fetched on both sides of the write
  // must reach the drive too.
  Bytes expected = old;
  std::copy(edit.begin(), edit.end(), expected.begin() + static_cast<std::ptrdiff_t>(10 * kMiB));
  EXPECT_TRUE(drive_bytes(id) == expected);
}

}  // namespace
}  // namespace pelk::smb::adapter::testing
