// Saves whose writer was told they failed, against the built daemon: a write refused because the
// scratch disk was full, or a connection that went before its CLOSE was answered (also after a
// FLUSH had made a long save safe). None of them becomes the file's current version, even once room
// comes back: an existing file keeps its bytes and version, a file the save's open created leaves
// the drive, and what did arrive is parked in recovery/ with a note saying what it holds, listed
// on the board as a save the drive does not have.
#include <unistd.h>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <set>
#include <string>
#include <tuple>

#include "platform/files.h"
#include "smb/adapter/file/file_fixture.h"
#include "testing/eventually.h"
#include "testing/log_capture.h"
#include "testing/loop_disk.h"

namespace pelk::smb::adapter::testing {
namespace {

using pelk::testing::eventually;
using pelk::testing::MountedDisk;
using pelk::testing::StderrCapture;

enum class Ends { WriteRefused, CutOff, CutOffAfterFlush };

struct Case {
  std::string name;
  bool existing;   // the file stood on the drive before the save (opened truncated, as cp does)
  uint64_t size;   // what the writer meant to write
  Ends ends;
};

// The scratch disk's room while the save is written; the rest of the disk is taken by a filler that
// goes before CLOSE, as room comes back.
constexpr uint64_t kSmallRoom = 2 * kMiB;
constexpr uint64_t kLargeRoom = 72 * kMiB;
constexpr uint64_t kFiller = 16 * kMiB;

class FailedSaves : public FileServed {
 protected:
  void TearDown() override {
    harness.reset();
    disk.reset();
  }

  // A full scratch disk under the harness's scratch folder: `room` bytes free beside the filler.
  void fill_scratch(uint64_t room) {
    const std::string at = folder();
    disk.emplace(MountedDisk::make(MountedDisk::Kind::tmpfs, platform::folder_of(at), platform::last_component(at),
                                   room + kFiller));
    filler = at + "/filler";
    auto fd = platform::open_file(filler, O_CREAT | O_WRONLY | O_TRUNC, 0600);
    ASSERT_TRUE(fd.ok());
    const Bytes block(kMiB, 0x5a);
    for (uint64_t n = 0; n < kFiller / kMiB; ++n) ASSERT_TRUE(platform::write_all(fd->get(), block, filler).ok());
  }

  // The landings board's rows of the file.
  std::set<std::string> board_states(uint64_t id) {
    std::set<std::string> states;
    if (auto lines = read_landings(support.join("landings"))) {
      for (const Fields& f : *lines) {
        if (f[1] == std::to_string(id)) states.insert(f[4]);
      }
    }
    return states;
  }

  std::optional<MountedDisk> disk;
  std::string filler;
};

TEST_F(FailedSaves, ASaveItsWriterWasToldFailedNeverBecomesTheFilesCurrentVersion) {
  if (::geteuid() != 0) GTEST_SKIP() << "mounts a tmpfs";
  constexpr uint64_t kSmall = 3'000'000;
  constexpr uint64_t kLarge = 80 * kMiB;
  const Case cases[] = {
      {"small-full.bin", false, kSmall, Ends::WriteRefused},
      {"small-full-over.bin", true, kSmall, Ends::WriteRefused},
      {"large-full.bin", false, kLarge, Ends::WriteRefused},
      {"large-full-over.bin", true, kLarge, Ends::WriteRefused},
      {"small-cut.bin", false, kSmall, Ends::CutOff},
      {"small-cut-over.bin", true, kSmall, Ends::CutOff},
      {"large-cut-flushed.bin", false, kLarge, Ends::CutOffAfterFlush},
      {"large-cut-flushed-over.bin", true, kLarge, Ends::CutOffAfterFlush},
  };
  const Bytes old = pattern(3, 0, 200 * 1024);
  uint64_t seed = 20;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const bool refused = c.ends == Ends::WriteRefused;
    if (refused) fill_scratch(c.size == kSmall ? kSmallRoom : kLargeRoom);
    uint64_t id = 0;
    uint64_t v1 = 0;
    std::unique_ptr<File> file;
    if (c.existing) {
      std::tie(id, v1) = saved(c.name, old);
      auto opened = harness->open(id, OpenAs::Truncate);
      ASSERT_TRUE(opened.ok());
      file = std::move(opened).value();
    } else {
      auto made = harness->create(0, c.name);
      ASSERT_TRUE(made.ok());
      file = std::move(made).value();
      id = *file->identity();
    }

    // Written as a copy program writes, on past the first refusal.
    ++seed;
    uint64_t arrived = 0;
    bool told_full = false;
    for (uint64_t at = 0; at < c.size; at += kMiB) {
      const Bytes piece = pattern(seed, at, std::min(kMiB, c.size - at));
      auto wrote = harness->write(*file, at, piece);
      if (wrote.ok()) {
        ASSERT_FALSE(told_full) << "a write after the disk filled was taken";
        arrived = at + piece.size();
        continue;
      }
      EXPECT_EQ(wrote.error().kind(), SmbError::DiskFull) << wrote.error().display();
      told_full = true;
      if (c.ends == Ends::CutOffAfterFlush) break;
    }
    EXPECT_EQ(told_full, refused);
    if (c.ends == Ends::CutOffAfterFlush) {
      ASSERT_TRUE(harness->flush(*file).ok());
    }

    StderrCapture err;
    if (refused) {
      ASSERT_EQ(::unlink(filler.c_str()), 0) << "room comes back before the CLOSE";
      auto closed = harness->close(std::move(file));
      if (closed.ok()) {
        ADD_FAILURE() << "CLOSE answered success";
      } else {
        EXPECT_EQ(closed.error().kind(), SmbError::DiskFull);
      }
      EXPECT_EQ(err.count("pelkos-smb: " + c.name + " was NOT saved: a write to it was refused ("), 1u) << err.text();
    } else {
      harness->close_on_teardown(std::move(file));
      EXPECT_EQ(err.count("pelkos-smb: " + c.name + " was cut off mid-write"), 1u) << err.text();
    }

    // Never landed, then or later.
    EXPECT_EQ(harness->link().landing(id), nullptr);
    EXPECT_EQ(row_of(id), std::nullopt) << "no row says it finishes";
    if (c.existing) {
      EXPECT_EQ(version_of(id), v1);
      EXPECT_TRUE(drive_bytes(id) == old) << "the file keeps the bytes it had";
    } else {
      EXPECT_TRUE(eventually([&] {
        const auto names = drive_names();
        return std::find(names.begin(), names.end(), c.name) == names.end();
      })) << "the empty file its open made still stands";
    }

    // What did arrive is kept for the person, saying what it holds, and listed as unlanded.
    const std::string recovery = folder() + "/recovery";
    std::optional<std::string> copy;
    for (const std::string& part : with_extension(recovery, {".part"})) {
      const auto note = platform::read_file(recovery + "/" + part.substr(0, part.size() - 4) + "txt");
      if (note.ok() && note->find("save for " + c.name + " (") != std::string::npos) copy = recovery + "/" + part;
    }
    ASSERT_TRUE(copy.has_value()) << ::testing::PrintToString(names_in(recovery));
    auto kept = platform::read_file(*copy);
    ASSERT_TRUE(kept.ok());
    // A write the disk took only part of is refused whole: the copy may hold its first bytes too.
    ASSERT_GE(kept->size(), arrived);
    const Bytes head(kept->begin(), kept->begin() + static_cast<std::ptrdiff_t>(arrived));
    EXPECT_TRUE(head == pattern(seed, 0, arrived));
    const std::string note = platform::read_file(copy->substr(0, copy->size() - 4) + "txt").value_or("");
    if (refused) {
      EXPECT_NE(note.find("a write to it was refused (disk full)"), std::string::npos) << note;
      EXPECT_NE(note.find(fmt::format("It holds {} bytes, and bytes {} to {} never arrived; the file on the drive was "
                                      "not changed by it.",
                                      kept->size(), arrived, c.size)),
                std::string::npos)
          << note;
    } else {
      EXPECT_NE(note.find("It may be partial."), std::string::npos) << note;
    }
    EXPECT_EQ(board_states(id), std::set<std::string>{"unlanded"});
    EXPECT_TRUE(with_extension(folder(), {".part", ".land", ".landing"}).empty())
        << ::testing::PrintToString(names_in(folder()));

    if (refused) disk.reset();
  }
}

}  // namespace
}  // namespace pelk::smb::adapter::testing
