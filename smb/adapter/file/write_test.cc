// What changes a file through its handle, against the built daemon: writes into a new file,
// the staging bookkeeping of out-of-order writes and truncations (the commit's bytes exact each
// time), a write below what was offered giving the staging session up once, a truncation to
// nothing stopping the save still landing without fetching anything, a first write starting
// from the save still landing, content times, and server-side copies (taken by the daemon, or
// declined so that the core copies by reading: without the daemon's clone, or from a save still
// landing).
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <chrono>
#include <limits>
#include <string>
#include <vector>

#include "smb/adapter/file/content_time.h"
#include "smb/adapter/file/file_fixture.h"
#include "smb/adapter/landing/start_landing.h"
#include "smb/adapter/scratch/make_safe.h"
#include "testing/eventually.h"
#include "testing/log_capture.h"

namespace pelk::smb::adapter::testing {
namespace {

using namespace std::chrono_literals;
using pelk::testing::eventually;
using pelk::testing::StderrCapture;

// Among file times this is a value that sets nothing, as are 0 and the value one below it; the
// content time test passes all three.
constexpr uint64_t kAllOnes = std::numeric_limits<uint64_t>::max();

Bytes bytes_of(std::string_view text) { return Bytes(text.begin(), text.end()); }

// What a file becomes, kept beside the handle to compare with what the drive holds.
struct Model {
  // Mirrors the file's whole expected content; a test applies the same calls here as on the
  // handle, in the same order, and compares after the CLOSE.
  Bytes bytes;
  // Grows the bytes when the write ends past them but never shrinks them. The resize fills a gap
  // with zeros, so 5 bytes written at 10 into an empty model give 15 bytes, the first 10 of them
  // zero.
  void write(uint64_t at, const Bytes& b) {
    if (bytes.size() < at + b.size()) bytes.resize(at + b.size());
    std::copy(b.begin(), b.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at));
  }
  // Cuts the tail, or extends with zeros when size is larger than what is there.
  void truncate(uint64_t size) { bytes.resize(size); }
};

// Tests that call landing_that_waits first set up the proxy, through proxied() or relayed(true),
// because the helper switches it to refusing.
class FileWrites : public FileServed {
 protected:
  // A save of `bytes` onto the file (from `base`) handed to a landing that cannot reach the daemon
  // (the proxy refuses), waiting for its first retry.
  std::shared_ptr<Landing> landing_that_waits(uint64_t id, uint64_t base, const std::string& name, const Bytes& bytes,
                                              StderrCapture& err) {
    auto made = harness->parts().pool->create(0, name);
    EXPECT_TRUE(made.ok());
    // A gtest ASSERT needs a function returning void, so a failed create is reported by the EXPECT
    // above and answered with null, which callers check before going on.
    if (!made.ok()) return nullptr;
    std::unique_ptr<Scratch> scratch = std::move(made).value();
    EXPECT_TRUE(platform::write_all(scratch->file().get(), bytes, scratch->path()).ok());
    // The scratch is filled in by hand as a written handle would leave it: identity, base version,
    // dirty mark, then make_safe. All of it has to come before start_landing, which takes
    // ownership of the scratch.
    scratch->file_id = id;
    scratch->base_version = base;
    scratch->seen = harness->seen();
    scratch->set_dirty(true);
    EXPECT_TRUE(make_safe(*scratch, true).ok());
    // Refusal starts before the landing does, so its first attempt cannot get through. It stays on
    // when this returns; a test must turn it off before it opens or creates anything.
    EXPECT_TRUE(proxy->refuse_connections(true).ok());
    // The count is taken before the landing starts, so a retry line already in the capture cannot
    // end the wait below. The caller's capture must be running by now, since the wait reads it.
    const size_t retries = err.count("and it is tried again in ");
    auto landing = start_landing(harness->parts(), std::move(scratch), std::nullopt);
    EXPECT_TRUE(eventually([&] { return err.count("and it is tried again in ") > retries; })) << err.text();
    return landing;
  }
  // What the server core does with a declined copy: it reads the source through a handle of its
  // own and writes what it read into the destination.
  void copy_by_reading(uint64_t source, File& into) {
    auto opened = harness->open(source, OpenAs::Read);
    ASSERT_TRUE(opened.ok()) << opened.error().display();
    std::unique_ptr<File> from = std::move(opened).value();
    // Advances by what was really read, so a short read is harmless, and ends on an empty read.
    // With full reads, a 300 KiB source takes four of 64 KiB, one of 44 KiB and the empty one. A
    // failed ASSERT leaves this helper alone, not the calling test.
    for (uint64_t at = 0;; ) {
      auto read = harness->read(*from, at, 64 * 1024);
      ASSERT_TRUE(read.ok()) << read.error().display();
      if (read->empty()) break;
      auto wrote = harness->write(into, at, *read);
      ASSERT_TRUE(wrote.ok()) << wrote.error().display();
      at += read->size();
    }
    ASSERT_TRUE(harness->close(std::move(from)).ok());
  }
};

TEST_F(FileWrites, AWriteBeyondTheEndOfANewFileLeavesZeroBytesBeforeIt) {
  auto made = harness->create(0, "gap.bin");
  ASSERT_TRUE(made.ok());
  std::unique_ptr<File> file = std::move(made).value();
  // The identity is kept now because the CLOSE below takes the handle, and the drive is then asked
  // by id.
  const uint64_t id = *file->identity();
  ASSERT_EQ(harness->write(*file, 10, bytes_of("hello")).value_or(0), 5u);
  Bytes expected(10, 0);
  expected.insert(expected.end(), {'h', 'e', 'l', 'l', 'o'});
  // The read asks for 100 bytes and must stop at the end of the file: 10 zeros and 5 letters. The
  // same 15 bytes are checked through the handle, in the stat and, after the CLOSE, on the drive.
  auto back = harness->read(*file, 0, 100);
  ASSERT_TRUE(back.ok());
  EXPECT_TRUE(*back == expected);
  auto stat = harness->stat(*file);
  ASSERT_TRUE(stat.ok());
  EXPECT_EQ(stat->size, 15u);
  ASSERT_TRUE(harness->close(std::move(file)).ok());
  EXPECT_TRUE(drive_bytes(id) == expected);
}

TEST_F(FileWrites, TheWrittenPrefixFollowsWritesAndTruncationsAndTheCommitIsExact) {
  struct Step {
    bool truncate;
    uint64_t at;  // the write's offset, or the truncation's size
    uint64_t n;   // the write's length
    // The length expected to be written without a gap from byte 0, after this step.
    uint64_t written;
    // How many written ranges are expected to lie beyond that prefix, still cut off from it by a
    // gap.
    size_t waiting;
  };
  struct Case {
    std::string name;
    std::vector<Step> steps;
  };
  // In cut.bin, 0-100 is the prefix while 200-300 and 500-600 wait. Truncating to 250 drops the
  // last range and trims the other to 200-250, so one still waits; writing 100-200 then closes the
  // gap and the prefix jumps to 250. In restarted.bin, truncating to 0 must also forget the
  // waiting range, or the later prefix would run on into bytes that are gone.
  const Case cases[] = {
      {"out-of-order.bin", {{false, 4096, 4096, 0, 1}, {false, 0, 4096, 8192, 0}}},
      {"restarted.bin", {{false, 4096, 4096, 0, 1}, {true, 0, 0, 0, 0}, {false, 0, 1000, 1000, 0}, {false, 1000, 3000, 4000, 0}}},
      {"cut.bin",
       {{false, 0, 100, 100, 0},
        {false, 200, 100, 100, 1},
        {false, 500, 100, 100, 2},
        {true, 250, 0, 100, 1},
        {false, 100, 100, 250, 0}}},
  };
  // Raised before each write, so no two writes share a seed and bytes left over from an earlier
  // one show up in the final comparison.
  uint64_t seed = 20;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto made = harness->create(0, c.name);
    ASSERT_TRUE(made.ok());
    std::unique_ptr<File> file = std::move(made).value();
    const uint64_t id = *file->identity();
    Model model;
    for (const Step& step : c.steps) {
      SCOPED_TRACE(step.truncate ? "truncate to " + std::to_string(step.at) : "write at " + std::to_string(step.at));
      if (step.truncate) {
        ASSERT_TRUE(harness->truncate(*file, step.at).ok());
        model.truncate(step.at);
      } else {
        const Bytes bytes = pattern(++seed, step.at, step.n);
        ASSERT_TRUE(harness->write(*file, step.at, bytes).ok());
        model.write(step.at, bytes);
      }
      // Held for the checks of this step and released at the end of the loop body, before the next
      // write, truncation or CLOSE.
      auto stager = file->scratch()->stager()->lock();
      EXPECT_TRUE(stager->usable);
      EXPECT_EQ(stager->written, step.written);
      EXPECT_EQ(stager->waiting.size(), step.waiting);
    }
    ASSERT_TRUE(harness->close(std::move(file)).ok());
    EXPECT_TRUE(drive_bytes(id) == model.bytes);
  }
}

TEST_F(FileWrites, AWriteBelowWhatWasOfferedGivesTheStagingSessionUpOnce) {
  // 64 MiB is 67108864 bytes, the number spelled out in the expected line below.
  constexpr uint64_t kOffered = 64 * kMiB;
  auto made = harness->create(0, "offered.bin");
  ASSERT_TRUE(made.ok());
  std::unique_ptr<File> file = std::move(made).value();
  const uint64_t id = *file->identity();
  // Written from byte 0 without a gap, so the whole length counts as prefix and can be offered.
  write_stream(*file, 30, 0, kOffered);
  Model model{pattern(30, 0, kOffered)};
  uint64_t session = 0;
  {
    // The inner scope lets go of the stager before the writes below; the session is copied out
    // because the expected line names it.
    auto stager = file->scratch()->stager()->lock();
    EXPECT_EQ(stager->offered_end, kOffered) << "the written prefix was offered for staging";
    session = stager->session;
  }

  StderrCapture err;
  // Both writes land below the offered end. The first gives the session up and is reported; the
  // second finds it already given up and must stay silent.
  for (uint64_t at : {uint64_t{0}, uint64_t{4096}}) {
    const Bytes bytes = pattern(31, at, 4096);
    ASSERT_TRUE(harness->write(*file, at, bytes).ok());
    model.write(at, bytes);
  }
  EXPECT_EQ(err.count(fmt::format("pelkos-smb: staging session {:#x} will not reuse its staged prefix: a write at byte 0 "
                                  "landed below the 67108864 bytes already offered; the commit reads the whole file",
                                  session)),
            1u)
      << err.text();
  // The shorter text would also match a line about byte 4096, which the full line above would
  // miss.
  EXPECT_EQ(err.count("will not reuse its staged prefix"), 1u);
  EXPECT_FALSE(file->scratch()->stager()->lock()->usable);

  ASSERT_TRUE(harness->close(std::move(file)).ok());
  // The drive is compared once the save has landed, not merely once the handle is closed.
  harness->await_landed(id);
  EXPECT_TRUE(drive_bytes(id) == model.bytes);
}

TEST_F(FileWrites, ATruncationToNothingStopsTheSaveStillLandingAndFetchesNothing) {
  proxied();
  const auto [id, v1] = saved("moot.bin", pattern(40, 0, kMiB));
  StderrCapture err;
  auto landing = landing_that_waits(id, v1, "moot.bin", pattern(41, 0, 2 * kMiB), err);
  ASSERT_NE(landing, nullptr);
  // The open, and later the commit, have to reach the daemon again.
  ASSERT_TRUE(proxy->refuse_connections(false).ok());
  auto opened = harness->open(id, OpenAs::Write);
  ASSERT_TRUE(opened.ok()) << opened.error().display();
  std::unique_ptr<File> file = std::move(opened).value();
  // The new handle is tied to the very landing that waits, which is how the truncation can stop
  // it.
  EXPECT_EQ(file->scratch()->earlier_landing, landing);

  // With size 0 nothing of the earlier content is needed, neither from the landing nor from the
  // drive, so the landing can be stopped and the new content starts empty.
  ASSERT_TRUE(harness->truncate(*file, 0).ok());
  EXPECT_TRUE(landing->stopping());
  // An empty result means no version was landed; a landing that succeeds answers with its version,
  // as in the next test.
  EXPECT_EQ(harness->run(landing->over()), std::nullopt) << "the stopped landing ended without landing";
  const Bytes mine = bytes_of("a fresh start");
  ASSERT_TRUE(harness->write(*file, 0, mine).ok());
  ASSERT_TRUE(harness->close(std::move(file)).ok());

  EXPECT_EQ(proxy->requests(kOpRead), 0u);
  EXPECT_TRUE(drive_bytes(id) == mine);
  // A single name shows that the two saves did not end up as two files.
  EXPECT_EQ(drive_names(), std::vector<std::string>{"moot.bin"});
  EXPECT_TRUE(eventually([&] { return scratch_empty(); })) << ::testing::PrintToString(names_in(folder()));
}

TEST_F(FileWrites, TheFirstWriteStartsFromTheSaveStillLandingAndCommitsOnTheVersionItLands) {
  proxied();
  const auto [id, v1] = saved("grow.bin", pattern(50, 0, kMiB));
  StderrCapture err;
  const Bytes landing_bytes = pattern(51, 0, 2 * kMiB);
  auto landing = landing_that_waits(id, v1, "grow.bin", landing_bytes, err);
  ASSERT_NE(landing, nullptr);
  ASSERT_TRUE(proxy->refuse_connections(false).ok());
  auto opened = harness->open(id, OpenAs::Write);
  ASSERT_TRUE(opened.ok()) << opened.error().display();
  std::unique_ptr<File> file = std::move(opened).value();

  // The offset is exactly the length of the save still landing, so the tail appends to it: 2 MiB
  // plus 4096 bytes. Measured against the 1 MiB on the drive it would leave a gap.
  const Bytes tail = pattern(52, 2 * kMiB, 4096);
  ASSERT_TRUE(harness->write(*file, 2 * kMiB, tail).ok());
  EXPECT_EQ(err.count("pelkos-smb: the first write to grow.bin starts from its save still landing, "), 1u) << err.text();
  auto head = harness->read(*file, 0, 64);
  ASSERT_TRUE(head.ok());
  // The head must carry the landing's pattern (seed 51), not that of the drive's version (seed
  // 50).
  EXPECT_TRUE(*head == Bytes(landing_bytes.begin(), landing_bytes.begin() + 64));
  EXPECT_TRUE(with_extension(folder(), {".clone"}).empty());

  // The earlier save lands; the CLOSE commits on the version it landed at.
  clock->advance(1s);
  const std::optional<uint64_t> landed = harness->run(landing->over());
  ASSERT_TRUE(landed.has_value()) << err.text();
  ASSERT_TRUE(harness->close(std::move(file)).ok());
  Model model{landing_bytes};
  model.write(2 * kMiB, tail);
  EXPECT_TRUE(drive_bytes(id) == model.bytes);
  // The CLOSE made a further version on top of the landed one, and the single name below shows it
  // went onto the same file.
  EXPECT_NE(version_of(id), *landed);
  EXPECT_EQ(drive_names(), std::vector<std::string>{"grow.bin"});
  EXPECT_EQ(proxy->requests(kOpRead), 0u) << "the copy came from the save landing, not from the drive";
}

TEST_F(FileWrites, ContentTimesTakeTheWriteTimeAloneAndNeverWrapBefore1970) {
  relayed();
  constexpr uint64_t kMillis = 1'700'000'000'123ull;
  const uint64_t in_2023 = filetime_of_millis(kMillis);
  // File times count units of 100 nanoseconds, hence 10,000,000 to the second; this lies
  // 14,182,940 seconds before 1970. Unsigned milliseconds since 1970 cannot express it.
  const uint64_t in_1969 = kUnixEpochAsFiletime - 14'182'940ull * 10'000'000;
  struct Case {
    std::string name;
    // The order is creation, access, write, change, as the cases and their lines show.
    FileTimes times;
    bool owed;                        // the handle wrote before it set the times
    std::string line;                 // a dropped-times line, when one is said
    size_t set_before_close;          // op 37 requests sent by set_times itself
    std::optional<uint64_t> mtime;    // the drive's time after the CLOSE; none: as it was
  };
  // 0, all ones and one below that set nothing and are not reported. When a write is owed,
  // set_times sends no request and the time reaches the drive with the CLOSE; otherwise it sends
  // one at once. The 1969 time is stored as 0.
  const Case cases[] = {
      {"creation.txt", {in_2023, {}, {}, {}}, false, "dropped the creation time(s) on creation.txt", 0, {}},
      {"access.txt", {{}, in_2023, {}, in_2023}, false, "dropped the access and change time(s) on access.txt", 0, {}},
      {"ignored.txt", {0, kAllOnes, 0, kAllOnes - 1}, false, "", 0, {}},
      {"all-ones.txt", {{}, {}, kAllOnes, {}}, false, "", 0, {}},
      {"owed.txt", {{}, {}, in_2023, {}}, true, "", 0, kMillis},
      {"set.txt", {{}, {}, in_2023, {}}, false, "", 1, kMillis},
      {"moon.txt", {{}, {}, in_1969, {}}, false, "", 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto [id, v1] = saved(c.name, bytes_of("content"));
    const uint64_t before = item_of(id).mtime;
    auto opened = harness->open(id, OpenAs::Write);
    ASSERT_TRUE(opened.ok());
    std::unique_ptr<File> file = std::move(opened).value();
    if (c.owed) {
      ASSERT_TRUE(harness->write(*file, 0, bytes_of("C")).ok());
    }
    // Counted after the optional write, so the difference belongs to set_times alone.
    const size_t sets = relay->count(kOpSetTime);
    StderrCapture err;
    ASSERT_TRUE(harness->set_times(*file, c.times).ok());
    EXPECT_EQ(relay->count(kOpSetTime) - sets, c.set_before_close);
    if (c.line.empty()) {
      EXPECT_EQ(err.count("dropped the"), 0u) << err.text();
    } else {
      EXPECT_EQ(err.count("pelkos-smb: " + c.line + ": files has a column for the content time only"), 1u) << err.text();
    }
    ASSERT_TRUE(harness->close(std::move(file)).ok());
    // For a dropped or ignored time the CLOSE must leave the drive's time as it was before the
    // open.
    EXPECT_EQ(item_of(id).mtime, c.mtime.value_or(before));
  }
}

TEST_F(FileWrites, AServerSideCopyGoesOntoAFreshEmptyFileAndTheNextWriteFetchesTheCopy) {
  relayed();
  const Bytes source_bytes = pattern(60, 0, 200 * 1024);
  const auto [source, source_version] = saved("source.bin", source_bytes);
  auto made = harness->create(0, "copy.bin");
  ASSERT_TRUE(made.ok());
  std::unique_ptr<File> file = std::move(made).value();
  const uint64_t id = *file->identity();
  // Taken before the copy, because the clone request has to name the version the destination had
  // then.
  const uint64_t base = file->scratch()->base_version.load();

  auto copied = harness->run(file->copy_from(source));
  // The outer optional tells declined (empty) from answered; the inner result then tells success
  // from an error. Later checks rely on the difference: a refusal has a value that is an error.
  ASSERT_TRUE(copied.has_value()) << "declined";
  ASSERT_TRUE(copied->ok()) << copied->error().display();
  const auto clones = relay->bodies(kOpCloneOnto);
  // The request's first three words are the source, the destination and the destination's base
  // version.
  ASSERT_EQ(clones.size(), 1u);
  EXPECT_EQ(u64_at(clones[0], 0), source);
  EXPECT_EQ(u64_at(clones[0], 1), id);
  EXPECT_EQ(u64_at(clones[0], 2), base);
  EXPECT_TRUE(drive_bytes(id) == source_bytes);

  StderrCapture err;
  const size_t reads = relay->count(kOpRead);
  ASSERT_TRUE(harness->write(*file, 0, bytes_of("X")).ok());
  // The clone happened on the drive, so the first write has to fetch those bytes before changing
  // one of them. 200 * 1024 is the 204800 of the line below.
  EXPECT_GT(relay->count(kOpRead), reads) << "the copied bytes were not fetched";
  EXPECT_EQ(err.count("pelkos-smb: staged 204800 bytes of copy.bin for its first write"), 1u) << err.text();

  auto again = harness->run(file->copy_from(source));
  ASSERT_TRUE(again.has_value());
  ASSERT_FALSE(again->ok());
  EXPECT_EQ(again->error().kind(), SmbError::Sharing);
  EXPECT_EQ(err.count("pelkos-smb: refused a server-side copy onto copy.bin: this handle has written to it, so it is "
                      "not an empty copy destination"),
            1u);
  // Still the one request from before: the refusal is decided without asking the daemon.
  EXPECT_EQ(relay->count(kOpCloneOnto), 1u);
  ASSERT_TRUE(harness->close(std::move(file)).ok());
  Model model{source_bytes};
  model.write(0, bytes_of("X"));
  EXPECT_TRUE(drive_bytes(id) == model.bytes);
  EXPECT_TRUE(drive_bytes(source) == source_bytes);
}

TEST_F(FileWrites, WithoutTheDaemonsCloneAServerSideCopyIsDeclinedAndTheCoreCopiesByReadsAndWrites) {
  const uint64_t word = harness->share()->capabilities;
  // If the daemon lacked the bit anyway, clearing it would prove nothing.
  ASSERT_NE(word & kDaemonClonesOnto, 0u);
  capabilities = word & ~kDaemonClonesOnto;
  relayed();
  const Bytes source_bytes = pattern(61, 0, 300 * 1024);
  const auto [source, source_version] = saved("source.bin", source_bytes);
  auto made = harness->create(0, "copy.bin");
  ASSERT_TRUE(made.ok());
  std::unique_ptr<File> file = std::move(made).value();
  const uint64_t id = *file->identity();

  auto copied = harness->run(file->copy_from(source));
  // An empty optional, not an error: this is what sends the core to copy by reading.
  EXPECT_FALSE(copied.has_value()) << "not declined";
  EXPECT_EQ(relay->count(kOpCloneOnto), 0u);
  copy_by_reading(source, *file);
  ASSERT_TRUE(harness->close(std::move(file)).ok());
  EXPECT_TRUE(drive_bytes(id) == source_bytes);
  // Checked again, since the writes and the CLOSE could have sent a clone too.
  EXPECT_EQ(relay->count(kOpCloneOnto), 0u);
}

TEST_F(FileWrites, AServerSideCopyFromASaveStillLandingIsDeclinedAndTheCoreCopiesTheLandingBytes) {
  relayed(true);
  const auto [source, v1] = saved("source.bin", pattern(62, 0, 100 * 1024));
  StderrCapture err;
  // The source's newer save waits for its retry: the drive does not hold those bytes yet.
  const Bytes landing_bytes = pattern(63, 0, 250 * 1024);
  // The new save differs from the drive's version in length (250 against 100 KiB) and in seed, so
  // a copy of the wrong one cannot pass.
  auto landing = landing_that_waits(source, v1, "source.bin", landing_bytes, err);
  ASSERT_NE(landing, nullptr);
  ASSERT_TRUE(proxy->refuse_connections(false).ok());
  auto made = harness->create(0, "copy.bin");
  ASSERT_TRUE(made.ok()) << made.error().display();
  std::unique_ptr<File> file = std::move(made).value();
  const uint64_t id = *file->identity();

  auto copied = harness->run(file->copy_from(source));
  EXPECT_FALSE(copied.has_value()) << "not declined";
  EXPECT_EQ(err.count(fmt::format("pelkos-smb: declined a server-side copy of item {} onto copy.bin: its save is "
                                  "still landing, so the client copies it by reading",
                                  source)),
            1u)
      << err.text();
  EXPECT_EQ(proxy->requests(kOpCloneOnto), 0u);
  // Opening the source by its id has to give the bytes of the save still landing, which the
  // comparison below confirms.
  copy_by_reading(source, *file);
  ASSERT_TRUE(harness->close(std::move(file)).ok());
  EXPECT_TRUE(drive_bytes(id) == landing_bytes) << "the copy holds the drive's older bytes, not the save landing";

  clock->advance(1s);
  // The decline and the copy must leave the source's own save able to land.
  harness->await_landed(source);
  EXPECT_TRUE(drive_bytes(source) == landing_bytes);
}

}  // namespace
}  // namespace pelk::smb::adapter::testing
