// How a handle ends a save, against the built daemon: CLOSE commits a small save while the client
// waits and leaves no copy behind; a stale base is kept as a conflict copy and in-place writes to
// the name wait a minute; a commit whose answer was lost refuses every later write and is landed
// at most once after the handle ends; a connection cut mid-write parks the bytes and leaves the
// drive as it was; a long save is answered at once and landed in the background; FLUSH of a long
// save only makes it safe, and under an eject's mark only syncs; a CLOSE under the mark is held;
// a long save that cannot be made safe at CLOSE answers the error and is parked.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "daemon/service/write/stage_files/intent_text.h"
#include "daemon/service/write/stage_files/note.h"
#include "smb/adapter/file/content_time.h"
#include "smb/adapter/file/file_fixture.h"
#include "smb/adapter/scratch/make_safe.h"
#include "smb/adapter/testing/faulty_flush.h"
#include "testing/eventually.h"
#include "testing/log_capture.h"

namespace pelk::smb::adapter::testing {
namespace {

using namespace std::chrono_literals;
using pelk::testing::eventually;
using pelk::testing::StderrCapture;

Bytes bytes_of(std::string_view text) { return Bytes(text.begin(), text.end()); }

// `base` with `over` written at `at`.
Bytes overwritten(Bytes base, uint64_t at, const Bytes& over) {
  if (base.size() < at + over.size()) base.resize(at + over.size());
  std::copy(over.begin(), over.end(), base.begin() + static_cast<std::ptrdiff_t>(at));
  return base;
}

ino_t inode_of(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

TEST_F(FileServed, CloseCommitsWhatTheHandleOwesAndLeavesNoCopyBehind) {
  enum class How { NewAndWritten, TruncatedWithoutWrites, OpenedWithoutWrites };
  struct Case {
    std::string name;
    How how;
    bool new_version;
  };
  const Case cases[] = {
      {"one.bin", How::NewAndWritten, true},
      {"emptied.bin", How::TruncatedWithoutWrites, true},
      {"untouched.bin", How::OpenedWithoutWrites, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes expected;
    uint64_t id = 0, before = 0;
    std::unique_ptr<File> file;
    if (c.how == How::NewAndWritten) {
      auto made = harness->create(0, c.name);
      ASSERT_TRUE(made.ok()) << made.error().display();
      file = std::move(made).value();
      id = *file->identity();
      before = version_of(id);
      write_stream(*file, 1, 0, kMiB, 64 * 1024);
      expected = pattern(1, 0, kMiB);
    } else {
      const Bytes old = pattern(2, 0, 300'000);
      std::tie(id, before) = saved(c.name, old);
      auto opened = harness->open(id, c.how == How::TruncatedWithoutWrites ? OpenAs::Truncate : OpenAs::Write);
      ASSERT_TRUE(opened.ok()) << opened.error().display();
      file = std::move(opened).value();
      if (c.how == How::OpenedWithoutWrites) expected = old;
    }
    EXPECT_TRUE(harness->reserved(id));
    auto closed = harness->close(std::move(file));
    ASSERT_TRUE(closed.ok()) << closed.error().display();

    const uint64_t after = version_of(id);
    EXPECT_EQ(after != before, c.new_version) << before << " -> " << after;
    EXPECT_TRUE(drive_bytes(id) == expected);
    EXPECT_TRUE(scratch_empty()) << ::testing::PrintToString(names_in(folder()));
    EXPECT_TRUE(with_extension(folder() + "/recovery", {".part"}).empty());
    EXPECT_FALSE(harness->reserved(id));
  }
}

// A save landed by FLUSH leaves the handle reporting the drive's time of it, read once, at the
// handle's next status; a save landed at CLOSE is never asked about again.
TEST_F(FileServed, TheDrivesTimeOfALandedSaveIsReadOnlyWhenTheHandleIsAskedItsStatus) {
  relayed();
  auto made = harness->create(0, "timed.bin");
  ASSERT_TRUE(made.ok()) << made.error().display();
  std::unique_ptr<File> file = std::move(made).value();
  const uint64_t id = *file->identity();
  ASSERT_TRUE(harness->write(*file, 0, pattern(3, 0, 5000)).ok());
  ASSERT_TRUE(harness->flush(*file).ok());
  ASSERT_EQ(relay->count(kOpCommit), 1u);
  const std::vector<uint8_t> at_commit = relay->ops();
  ASSERT_EQ(at_commit.back(), kOpCommit) << "nothing is read back after the commit";

  auto drive = runner.run(direct->metadata(id));
  ASSERT_TRUE(drive.ok());
  auto first = harness->stat(*file);
  ASSERT_TRUE(first.ok()) << first.error().display();
  EXPECT_EQ(first->written, filetime_of_millis(drive->mtime));
  EXPECT_EQ(first->size, 5000u);
  EXPECT_EQ(relay->ops().size(), at_commit.size() + 1);
  EXPECT_EQ(relay->ops().back(), kOpMetadata);
  auto second = harness->stat(*file);
  ASSERT_TRUE(second.ok());
  EXPECT_EQ(second->written, first->written);
  EXPECT_EQ(relay->ops().size(), at_commit.size() + 1) << "read once";

  ASSERT_TRUE(harness->write(*file, 5000, pattern(4, 0, 100)).ok());
  const size_t before_close = relay->ops().size();
  ASSERT_TRUE(harness->close(std::move(file)).ok());
  const std::vector<uint8_t> ops = relay->ops();
  ASSERT_GT(ops.size(), before_close);
  EXPECT_EQ(ops.back(), kOpCommit) << "the save closed with its handle is not read back";
}

TEST_F(FileServed, AStaleBaseIsKeptBesideTheFileAndInPlaceWritesToTheNameWaitAMinute) {
  const Bytes theirs_before = pattern(3, 0, 20'000);
  const auto [id, v1] = saved("report.txt", theirs_before);
  auto opened = harness->open(id, OpenAs::Write);
  ASSERT_TRUE(opened.ok());
  std::unique_ptr<File> mine = std::move(opened).value();
  ASSERT_TRUE(harness->write(*mine, 0, bytes_of("mine")).ok());
  const Bytes theirs = pattern(4, 0, 30'000);
  const uint64_t v2 = save_over(id, v1, theirs);

  StderrCapture err;
  auto closed = harness->close(std::move(mine));
  ASSERT_TRUE(closed.ok()) << closed.error().display();
  EXPECT_EQ(err.count("pelkos-smb: report.txt was saved by someone else first; this save was KEPT ("), 1u)
      << err.text();
  EXPECT_EQ(err.count("); answering success"), 1u);
  EXPECT_EQ(version_of(id), v2);
  EXPECT_TRUE(drive_bytes(id) == theirs);
  EXPECT_EQ(drive_names().size(), 2u) << "the save is kept as a conflict copy beside the file";
  EXPECT_TRUE(scratch_empty());

  // At 59 s an in-place write (a handle that did not truncate) is refused, and said once.
  kept_clock->advance(59s);
  auto early = harness->open(id, OpenAs::Write);
  ASSERT_TRUE(early.ok());
  for (int i = 0; i < 2; ++i) {
    auto refused = harness->write(**early, 0, bytes_of("onto the winner"));
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().kind(), SmbError::Sharing);
  }
  EXPECT_EQ(err.count("pelkos-smb: refusing an in-place write to report.txt: another Mac's version won against this "
                      "Mac's save of it moments ago, and writing onto the winner would corrupt it; the save that was "
                      "KEPT ("),
            1u)
      << err.text();
  EXPECT_EQ(err.count(") does NOT contain this write"), 1u);
  harness->drop(std::move(early).value());
  EXPECT_TRUE(drive_bytes(id) == theirs);

  // At 61 s the notice is over.
  kept_clock->advance(2s);
  auto later = harness->open(id, OpenAs::Write);
  ASSERT_TRUE(later.ok());
  ASSERT_TRUE(harness->write(**later, 0, bytes_of("later")).ok());
  ASSERT_TRUE(harness->close(std::move(later).value()).ok());
  EXPECT_TRUE(drive_bytes(id) == overwritten(theirs, 0, bytes_of("later")));
  EXPECT_EQ(err.count("refusing an in-place write"), 1u);
}

TEST_F(FileServed, ALostCommitAnswerStopsTheHandleAndItsCloseAnswersDoneOnceTheSaveIsSafeAndItLandsOnce) {
  proxied();
  const Bytes old = pattern(5, 0, 64 * 1024);
  const auto [id, v1] = saved("lost.bin", old);
  auto opened = harness->open(id, OpenAs::Write);
  ASSERT_TRUE(opened.ok());
  std::unique_ptr<File> file = std::move(opened).value();
  const Bytes edit = pattern(6, 0, 4096);
  ASSERT_TRUE(harness->write(*file, 0, edit).ok());

  proxy->set(kOpCommit, FaultProxy::Fault::DropReply);
  StderrCapture err;
  auto flushed = harness->flush(*file);
  ASSERT_FALSE(flushed.ok());
  EXPECT_EQ(err.count("pelkos-smb: the outcome of committing lost.bin is UNKNOWN ("), 1u) << err.text();
  EXPECT_EQ(err.count("); this handle accepts no more writes"), 1u);

  auto refused = harness->write(*file, 0, bytes_of("more"));
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().io_text(), "lost.bin: the outcome of a commit is unknown; this handle accepts no more writes");
  const uint64_t commits = proxy->requests(kOpCommit);
  EXPECT_EQ(commits, 1u);

  // The commit may already stand on the drive, so CLOSE does not tell its writer the save failed:
  // it makes the save safe as unsettled before it answers that it is done.
  auto unsettled_intent = [&]() -> std::string {
    const auto intents = with_extension(folder(), {".land"});
    if (intents.size() != 1) return "";
    auto intent = platform::read_file(folder() + "/" + *intents.begin());
    return intent.ok() ? *intent : "";
  };
  EXPECT_EQ(unsettled_intent(), "") << "nothing is promised before the CLOSE";
  auto closed = harness->close(std::move(file));
  ASSERT_TRUE(closed.ok());
  EXPECT_EQ(proxy->requests(kOpCommit), commits) << "the CLOSE of an unresolved save asks nothing";
  EXPECT_NE(unsettled_intent().find(std::string(service::stage_files::kUnknownLine)), std::string::npos)
      << "the CLOSE answered done before the save was safe";
  EXPECT_EQ(err.count("pelkos-smb: committing lost.bin on CLOSE got no answer (lost.bin: the outcome of a commit is "
                      "unknown; this handle accepts no more writes); the save is NOT lost: it is safe on this "
                      "computer, lands by itself at most once, and CLOSE answers that it is done"),
            1u)
      << err.text();
  EXPECT_EQ(err.count("SAVE LOST"), 0u);

  // The handle's end handed the save to a landing, which waits for its first retry.
  ASSERT_TRUE(eventually([&] { return err.count("and it is tried again in 1 s") == 1; })) << err.text();
  ASSERT_TRUE(clock->await_alarm(1s));
  EXPECT_NE(unsettled_intent().find(std::string(service::stage_files::kUnknownLine)), std::string::npos);

  proxy->clear(kOpCommit);
  clock->advance(1s);
  harness->await_landed(id);
  EXPECT_TRUE(drive_bytes(id) == overwritten(old, 0, edit));
  EXPECT_NE(version_of(id), v1);
  EXPECT_EQ(drive_names(), std::vector<std::string>{"lost.bin"}) << "landed once, with no conflict copy";
  EXPECT_TRUE(eventually([&] { return scratch_empty(); })) << ::testing::PrintToString(names_in(folder()));
}

TEST_F(FileServed, AConnectionCutMidWriteParksTheBytesAndLeavesTheDriveAsItWas) {
  const Bytes old = pattern(7, 0, 256 * 1024);
  const auto [id, v1] = saved("cut.bin", old);
  auto opened = harness->open(id, OpenAs::Write);
  ASSERT_TRUE(opened.ok());
  const Bytes half = pattern(8, 0, 64 * 1024);
  ASSERT_TRUE(harness->write(**opened, 1000, half).ok());

  StderrCapture err;
  harness->close_on_teardown(std::move(opened).value());
  EXPECT_EQ(err.count("pelkos-smb: cut.bin was cut off mid-write (its volume went with the file still open): NOT "
                      "saved; the file stays its last saved version and the cut-off bytes are kept in recovery/"),
            1u)
      << err.text();
  EXPECT_EQ(version_of(id), v1);
  EXPECT_TRUE(drive_bytes(id) == old);
  EXPECT_TRUE(scratch_empty());
  EXPECT_FALSE(harness->reserved(id));

  const std::string recovery = folder() + "/recovery";
  const auto parts = with_extension(recovery, {".part"});
  const auto notes = with_extension(recovery, {".txt"});
  ASSERT_EQ(parts.size(), 1u);
  ASSERT_EQ(notes.size(), 1u);
  auto kept = platform::read_file(recovery + "/" + *parts.begin());
  ASSERT_TRUE(kept.ok());
  EXPECT_TRUE(Bytes(kept->begin(), kept->end()) == overwritten(old, 1000, half));
  auto note = platform::read_file(recovery + "/" + *notes.begin());
  ASSERT_TRUE(note.ok());
  EXPECT_NE(note->find("may be partial"), std::string::npos) << *note;
}

TEST_F(FileServed, ALongSaveIsAnsweredAtCloseAndLandsInTheBackground) {
  constexpr uint64_t kSize = 100 * kMiB;
  relayed();
  relay->hold(kOpCommit);
  auto made = harness->create(0, "big.bin");
  ASSERT_TRUE(made.ok());
  std::unique_ptr<File> file = std::move(made).value();
  const uint64_t id = *file->identity();
  write_stream(*file, 9, 0, kSize);

  auto closed = harness->close(std::move(file));
  ASSERT_TRUE(closed.ok()) << closed.error().display();
  EXPECT_EQ(relay->count(kOpCommit), 0u) << "CLOSE answered only after its commit went out";
  EXPECT_FALSE(harness->reserved(id)) << "the next writer may start from the save landing";
  EXPECT_NE(harness->link().landing(id), nullptr);
  EXPECT_EQ(row_of(id), std::make_pair(std::string("finishing"), std::string()));
  EXPECT_EQ(with_extension(folder(), {".land"}).size(), 1u);

  relay->release(kOpCommit);
  harness->await_landed(id);
  EXPECT_EQ(relay->count(kOpCommit), 1u);
  expect_drive_holds(id, 9, kSize);
  EXPECT_EQ(row_of(id), std::nullopt);
  EXPECT_TRUE(eventually([&] { return scratch_empty(); })) << ::testing::PrintToString(names_in(folder()));
}

TEST_F(FileServed, ALongSaveThatCannotBeMadeSafeAtCloseAnswersTheErrorAndIsParked) {
  flush = faulty_flush;
  relayed();
  struct Case {
    std::string name;
    FlushTarget fails;
    int code;
    SmbError::Kind answer;
    // A FLUSH answered before the CLOSE: its promise must not outlive the CLOSE's error.
    bool flushed_before;
  };
  const Case cases[] = {
      {"copy-io.bin", FlushTarget::Copy, EIO, SmbError::Io, false},
      {"intent-full.bin", FlushTarget::IntentFile, ENOSPC, SmbError::DiskFull, false},
      {"flushed-copy-io.bin", FlushTarget::Copy, EIO, SmbError::Io, true},
      {"flushed-intent-full.bin", FlushTarget::IntentFile, ENOSPC, SmbError::DiskFull, true},
  };
  const std::string recovery = folder() + "/recovery";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto made = harness->create(0, c.name);
    ASSERT_TRUE(made.ok());
    std::unique_ptr<File> file = std::move(made).value();
    const uint64_t id = *file->identity();
    const Item before = item_of(id);
    // Long enough to be landed in the background; one byte at its end costs the disk nothing.
    const Bytes head = pattern(11, 0, 4096);
    ASSERT_TRUE(harness->write(*file, 0, head).ok());
    ASSERT_TRUE(harness->write(*file, harness->link().landing_size_limit() - 1, bytes_of("z")).ok());
    if (c.flushed_before) {
      ASSERT_TRUE(harness->flush(*file).ok());
      ASSERT_TRUE(file->scratch()->intent_written.load());
    }
    const auto parked_before = with_extension(recovery, {".part"});

    StderrCapture err;
    g_flush_fault = FlushFault{c.fails, c.code, nullptr};
    auto closed = harness->close(std::move(file));
    g_flush_fault.reset();
    ASSERT_FALSE(closed.ok());
    EXPECT_EQ(closed.error().kind(), c.answer) << closed.error().display();
    EXPECT_EQ(err.count("pelkos-smb: SAVE NOT SAFE: " + c.name + " could not be made safe on this Mac at CLOSE; CLOSE "
                        "answers the client with this error: "),
              1u)
        << err.text();

    // Nothing lands, nothing is owed: the bytes are parked, and the empty file the save's open
    // made leaves the drive with it.
    EXPECT_EQ(harness->link().landing(id), nullptr);
    EXPECT_EQ(row_of(id), std::nullopt);
    EXPECT_FALSE(harness->reserved(id));
    EXPECT_EQ(relay->count(kOpCommit), 0u);
    EXPECT_EQ(before.size, 0u);
    EXPECT_TRUE(eventually([&] {
      const auto names = drive_names();
      return std::find(names.begin(), names.end(), c.name) == names.end();
    })) << "the empty file its open made still stands";
    EXPECT_TRUE(scratch_empty()) << ::testing::PrintToString(names_in(folder()));
    std::set<std::string> parked = with_extension(recovery, {".part"});
    for (const std::string& earlier : parked_before) parked.erase(earlier);
    ASSERT_EQ(parked.size(), 1u);
    const std::string copy = recovery + "/" + *parked.begin();
    auto kept = platform::read_file(copy);
    ASSERT_TRUE(kept.ok());
    EXPECT_EQ(kept->size(), harness->link().landing_size_limit());
    EXPECT_TRUE(Bytes(kept->begin(), kept->begin() + 4096) == head);
    auto note = platform::read_file(copy.substr(0, copy.size() - 4) + "txt");
    ASSERT_TRUE(note.ok());
    const auto read = service::stage_files::parse_note(*note);
    ASSERT_TRUE(std::holds_alternative<service::stage_files::Parked>(read)) << *note;
    EXPECT_EQ(std::get<service::stage_files::Parked>(read).intent.id, id);
    EXPECT_EQ(std::get<service::stage_files::Parked>(read).intent.name, c.name);
  }
}

TEST_F(FileServed, FlushOfALongSaveOnlyMakesItSafeAndUnderAnEjectMarkOnlySyncs) {
  constexpr uint64_t kGiB = 1024 * kMiB;
  relayed();
  auto made = harness->create(0, "huge.bin");
  ASSERT_TRUE(made.ok());
  std::unique_ptr<File> huge = std::move(made).value();
  // One byte at the end: a copy of 1 GiB that costs the disk nothing.
  ASSERT_TRUE(harness->write(*huge, kGiB - 1, bytes_of("z")).ok());
  const std::string intent = intent_path(huge->scratch()->path());

  ASSERT_TRUE(harness->flush(*huge).ok());
  const ino_t first = inode_of(intent);
  EXPECT_NE(first, 0u) << "the first FLUSH wrote no intent";
  EXPECT_TRUE(huge->scratch()->intent_written.load());
  ASSERT_TRUE(harness->flush(*huge).ok());
  const ino_t second = inode_of(intent);
  EXPECT_NE(second, 0u);
  EXPECT_NE(second, first) << "the second FLUSH did not write the intent again";
  EXPECT_EQ(relay->count(kOpCommit), 0u);

  // A fresh eject mark beside a copy that owes a save and promises none: FLUSH only syncs.
  auto marked = harness->create(0, "marked.bin");
  ASSERT_TRUE(marked.ok());
  std::unique_ptr<File> file = std::move(marked).value();
  const uint64_t id = *file->identity();
  const Bytes content = pattern(10, 0, 4096);
  ASSERT_TRUE(harness->write(*file, 0, content).ok());
  const std::string mark = folder() + "/" + std::string(kEjectMark);
  ASSERT_TRUE(platform::write_all(platform::open_file(mark, O_CREAT | O_WRONLY, 0600)->get(), "", mark).ok());
  ASSERT_TRUE(harness->flush(*file).ok());
  EXPECT_FALSE(file->scratch()->intent_written.load());
  EXPECT_FALSE(platform::read_file(intent_path(file->scratch()->path())).ok());
  EXPECT_EQ(relay->count(kOpCommit), 0u);

  // Its CLOSE is held; no tree went within 2 s, so the save is made safe and lands, and only then
  // may another writer open the file.
  StderrCapture err;
  ASSERT_TRUE(harness->close(std::move(file)).ok());
  EXPECT_EQ(err.count("pelkos-smb: the CLOSE of marked.bin came under an eject's mark; it is held until the eject's "
                      "outcome is known"),
            1u)
      << err.text();
  EXPECT_TRUE(harness->reserved(id));
  ASSERT_TRUE(clock->await_alarm(2s));
  clock->advance(2s);
  ASSERT_TRUE(eventually([&] { return !harness->reserved(id); }));
  harness->await_landed(id);
  EXPECT_TRUE(drive_bytes(id) == content);
  ASSERT_EQ(::unlink(mark.c_str()), 0);

  // The long save withdrawn: cut to nothing, its promise goes, and CLOSE commits the empty file.
  ASSERT_TRUE(harness->truncate(*huge, 0).ok());
  EXPECT_EQ(inode_of(intent), 0u);
  const uint64_t huge_id = *huge->identity();
  ASSERT_TRUE(harness->close(std::move(huge)).ok());
  EXPECT_EQ(item_of(huge_id).size, 0u);
  EXPECT_TRUE(eventually([&] { return scratch_empty(); })) << ::testing::PrintToString(names_in(folder()));
}

}  // namespace
}  // namespace pelk::smb::adapter::testing
