/*
 * Runs commit_to_reporting against a real drive fixture and judges each save by three things: the
 * reply or refusal, the log lines, and the bytes the drive reads back. Most tests stage a prefix
 * under a chosen session id, commit it, and then look at the session table and the item's version.
 * Others make the progress writer fail to play a caller that leaves, fill a small disk, or commit
 * from many threads at once. Log texts are compared literally, so rewording a message in the
 * commit code breaks tests here.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <thread>
#include <vector>

#include "daemon/service/write/save/commit_op.h"
#include "daemon/service/write/save/save_index.h"
#include "daemon/service/write/save/session.h"
#include "daemon/service/write/save/stage_op.h"
#include "daemon/service/testing/save_drive.h"
#include "daemon/service/serve/wire/body.h"
#include "platform/fault_point.h"
#include "testing/log_capture.h"
#include "testing/loop_disk.h"

namespace pelk::service {
namespace {

using testing::SaveDrive;
// The operation keeps its own constants private to its source file, so these bits must be kept
// equal to them by hand.
constexpr uint8_t kLanding = 1, kKnowsDiskFull = 2, kFrames = 4;

struct Reply {
  int64_t item = 0;
  uint64_t size = 0;
  uint64_t version = 0;
};

// A good reply is three u64, 24 bytes. A failure is recorded and zeros are returned, so the
// calling test runs on and its own checks fail as well.
Reply reply_of(const wire::OpResult& r) {
  EXPECT_TRUE(r.ok()) << (r.ok() ? "" : wire::text_of(r.error()));
  if (!r.ok() || r->size() != 24) return {};
  wire::Body b(*r);
  // The braces matter: list initialisation evaluates from left to right, so the three reads follow
  // the wire order.
  return {static_cast<int64_t>(*b.u64()), *b.u64(), *b.u64()};
}

uint64_t end_in(const wire::OpResult& r) { return testing::staged_end_in(r); }

// A commit takes its session out of the table and may put it back when the caller leaves, so
// presence here tells a kept session from a finished one.
bool in_table(const Daemon& d, uint64_t id) {
  std::lock_guard hold(d.sessions->lock);
  return d.sessions->sessions.count(id) != 0;
}

TEST(Commit, AGibibyteStagedWhileItWasWrittenIsCommittedReusingItsBlocksAndReadsBackIdentical) {
  testing::TempDir parent;
  // The stage folder gets a memory disk of 1200 MB, enough for the 1 GiB copy.
  auto disk = testing::MountedDisk::make(testing::MountedDisk::Kind::tmpfs, parent.path(), "stage", 1200ull << 20);
  SaveDrive d(disk.path());
  const int64_t item = d.make_file("/big.bin");
  const uint64_t base = d.version_of(item);
  const std::string file = d.staged("big.bin");
  const uint64_t size = uint64_t{1} << 30;
  testing::write_pattern(file, size);
  const uint64_t end = end_in(d.call(stage, SaveDrive::stage_body(0x51, 0, size, file)));
  // The stage may leave a tail of less than 8 MB unstaged, which the commit then has to read
  // itself. A larger gap would mean the reuse saved less than intended.
  ASSERT_GT(end, size - (8u << 20));
  testing::StderrCapture err;
  const Reply r = reply_of(d.call(commit_to_reporting, SaveDrive::commit_body({item, base, file, 0x51, 1, kFrames})));
  EXPECT_EQ(r.item, item);
  EXPECT_EQ(r.size, size);
  EXPECT_EQ(r.version, d.version_of(item));
  EXPECT_GT(r.version, base);
  EXPECT_EQ(err.count("Photos: /big.bin reused "), 1u) << err.text();
  EXPECT_EQ(err.count(" MB) staged by session 0x51; read only the rest"), 1u);
  EXPECT_EQ(d.differs(item, file), "");
  // The session was used up by the install and must not return to the table.
  EXPECT_FALSE(in_table(*d.drive, 0x51));
  // Progress: the staged prefix first, the whole file once staged, then the install.
  ASSERT_FALSE(d.frames.empty());
  // The first frame credits the prefix that was staged before the commit began, ahead of any new
  // reading.
  EXPECT_EQ(d.frames.front(), std::make_pair(end, uint8_t{0}));
  EXPECT_NE(std::find(d.frames.begin(), d.frames.end(), std::make_pair(size, uint8_t{0})), d.frames.end());
  EXPECT_NE(std::find(d.frames.begin(), d.frames.end(), std::make_pair(uint64_t{0}, uint8_t{2})), d.frames.end());
}

// The index's log is flushed by a small save's install alone: the claim of the blocks its commit
// staged goes to the device with the one flush after the install's commit. A claim made ahead of a
// commit, by the stage operation, is flushed before it answers, since no install may follow it.
TEST(Commit, ASmallSaveFlushesTheIndexLogOnlyWithItsInstall) {
#if !defined(PELK_FAULT_POINTS)
  // Without the fault points compiled in there is no counter to read, so the test cannot say
  // anything.
  GTEST_SKIP() << "counts the log's own flushes at its fault point";
#endif
  SaveDrive d;
  fault::start_counting();
  auto flushes = [] { return fault::counts()["index.wal_flushed"]; };
  const int64_t item = d.make_file("/note.bin");
  const std::string file = d.staged("note.bin");
  testing::write_pattern(file, 2 << 20, 3);

  // Read after the item and its copy were made, so that flushes of the setup do not count.
  uint64_t before = flushes();
  ASSERT_GT(end_in(d.call(stage, SaveDrive::stage_body(0x61, 0, 2 << 20, file))), 0u);
  EXPECT_EQ(flushes(), before + 1) << "a claim ahead of its commit";

  const std::string other = d.staged("other.bin");
  testing::write_pattern(other, 64 << 10, 4);
  before = flushes();
  // No session is named, so the commit stages the 64 KB itself and its claim and install fall into
  // one call.
  const Reply r = reply_of(d.call(commit_to_reporting, SaveDrive::commit_body({item, d.version_of(item), other})));
  EXPECT_EQ(r.size, 64u << 10);
  EXPECT_EQ(flushes(), before + 1) << "the commit's own claim goes with its install's flush";
  EXPECT_EQ(d.differs(item, other), "");
}

// Three saves start from the same outdated version and end differently: refused without the
// landing flag, kept as a copy with it, and answered as a success when the item already holds the
// same bytes.
TEST(Commit, ASaveFromAnOlderVersionIsRefusedKeptAsACopyOrFoundAlreadyThere) {
  SaveDrive d;
  const int64_t item = d.make_file("/doc.bin");
  const uint64_t base = d.version_of(item);
  const std::string first = d.staged("first.bin"), second = d.staged("second.bin");
  testing::write_pattern(first, 3 << 20, 1);
  testing::write_pattern(second, 3 << 20, 2);
  // Another save moves the item on.
  const uint64_t moved = reply_of(d.call(commit_to_reporting, SaveDrive::commit_body({item, base, first}))).version;
  ASSERT_GT(moved, base);
  const std::string why = "item " + std::to_string(item) + " is at content version " + std::to_string(moved) +
                          ", not the " + std::to_string(base) + " this write started from";

  // Session 9 does not exist and is not vouched for, so the commit does not mention it. Without
  // the landing flag the refusal comes before any staging.
  auto plain = d.call(commit_to_reporting, SaveDrive::commit_body({item, base, second, 9, 0, 0}));
  ASSERT_FALSE(plain.ok());
  EXPECT_EQ(wire::kind_of(plain.error()), 0xFE);
  EXPECT_EQ(wire::text_of(plain.error()), why);

  // The same request with the landing flag is still an error to the caller, but 0xFB says that the
  // bytes were kept.
  auto landed = d.call(commit_to_reporting, SaveDrive::commit_body({item, base, second, 9, 0, kLanding}));
  ASSERT_FALSE(landed.ok());
  EXPECT_EQ(wire::kind_of(landed.error()), 0xFB);
  const std::string text = wire::text_of(landed.error());
  ASSERT_EQ(text.rfind(why + "; kept as /doc", 0), 0u) << text;
  EXPECT_EQ(d.version_of(item), moved) << "the original is untouched";
  std::optional<int64_t> copy;
  {
    // The copy's id is not in the reply, so it is looked up as the one other file in the item's
    // folder.
    std::lock_guard hold(d.drive->cache->mu);
    auto found = d.drive->cache->index.conn().query_int(
        "SELECT id FROM files WHERE parent = (SELECT parent FROM files WHERE id = ?1) AND id != ?1 AND dir = 0", item);
    ASSERT_TRUE(found.ok());
    copy = *found;
  }
  ASSERT_TRUE(copy);
  EXPECT_EQ(d.differs(*copy, second), "");

  // The same bytes as the item holds now: nothing to keep.
  const Reply same = reply_of(d.call(commit_to_reporting, SaveDrive::commit_body({item, base, first, 9, 0, kLanding})));
  EXPECT_EQ(same.item, item);
  EXPECT_EQ(same.version, moved);
  EXPECT_EQ(d.version_of(item), moved);
}

TEST(Commit, ASaveLandedOntoADeletedItemIsKeptInRetention) {
  SaveDrive d;
  const int64_t item = d.make_file("/gone.bin");
  const uint64_t base = d.version_of(item);
  {
    std::lock_guard hold(d.drive->cache->mu);
    // The item is removed but retained, which leaves the origin record that a landing save needs;
    // without one it would be refused even with the flag.
    auto removed = d.drive->cache->index.remove_retaining(item, false, retain::Actor{"Mac"});
    ASSERT_TRUE(removed.ok()) << removed.error().display();
  }
  const std::string file = d.staged("gone.bin");
  testing::write_pattern(file, 2 << 20);
  const std::string why =
      "no live item " + std::to_string(item) + ": it was deleted or replaced while the write was open";
  // Without the landing flag a deleted item is simply refused, and nothing is kept.
  auto plain = d.call(commit_to_reporting, SaveDrive::commit_body({item, base, file}));
  ASSERT_FALSE(plain.ok());
  EXPECT_EQ(wire::kind_of(plain.error()), 0xFE);
  EXPECT_EQ(wire::text_of(plain.error()), why);

  // The save joins the retained generations of the deleted file under an id of its own, and the
  // refusal names the path the file last had.
  auto landed = d.call(commit_to_reporting, SaveDrive::commit_body({item, base, file, 0, 0, kLanding}));
  ASSERT_FALSE(landed.ok());
  EXPECT_EQ(wire::kind_of(landed.error()), 0xFB);
  const std::string text = wire::text_of(landed.error());
  ASSERT_EQ(text.rfind(why + "; kept in retention as item ", 0), 0u) << text;
  EXPECT_NE(text.find(", a later generation of /gone.bin"), std::string::npos) << text;
}

TEST(Commit, ACallerThatLeavesAfterTheFirstFrameGetsNothingInstalledAndTheRetryReusesItsSession) {
  SaveDrive d;
  const int64_t item = d.make_file("/movie.mov");
  const uint64_t base = d.version_of(item);
  const std::string file = d.staged("movie.mov");
  testing::write_pattern(file, 16 << 20);
  const uint64_t end = end_in(d.call(stage, SaveDrive::stage_body(0x77, 0, 12 << 20, file)));
  ASSERT_GT(end, 0u);
  testing::StderrCapture err;
  size_t written = 0;
  // The writer succeeds once and fails from then on. The first frame is the one for the staged
  // prefix, so the caller is found gone at a later frame.
  auto left = d.call(commit_to_reporting, SaveDrive::commit_body({item, base, file, 0x77, 1, kFrames}),
                     [&](uint64_t, uint8_t) { return written++ == 0; });
  ASSERT_FALSE(left.ok());
  EXPECT_EQ(wire::kind_of(left.error()), 0xFE);
  EXPECT_EQ(wire::text_of(left.error()), file + ": the caller is gone; nothing was installed");
  EXPECT_EQ(d.version_of(item), base);
  // The session is back in the table under the id the adapter knows, which is what lets the retry
  // name it again.
  EXPECT_TRUE(in_table(*d.drive, 0x77));
  EXPECT_EQ(err.count("Photos: staging session 0x77 kept ("), 1u) << err.text();

  const Reply r = reply_of(d.call(commit_to_reporting, SaveDrive::commit_body({item, base, file, 0x77, 1, kFrames})));
  EXPECT_EQ(r.size, uint64_t{16} << 20);
  // The log capture spans both commits, so a count of one shows that only the retry completed with
  // reuse.
  EXPECT_EQ(err.count("Photos: /movie.mov reused "), 1u) << err.text();
  EXPECT_EQ(d.differs(item, file), "");
}

// A copy reached through a folder whose name is not UTF-8 stages as any other, but its session has
// no path the index could record: when its commit's caller leaves, it is released, not kept.
TEST(Commit, ASessionWhosePathIsNotUtf8IsReleasedWhenItsCommitsCallerLeaves) {
  // The drive is given the link, whose name is plain ASCII. The path resolves to the folder behind
  // it, so the canonical path of the copy holds the byte 0xFF and is not valid UTF-8.
  testing::TempDir top;
  const std::string folder = top.join("stage-\xff");
  ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
  const std::string link = top.join("stage");
  ASSERT_EQ(::symlink(folder.c_str(), link.c_str()), 0);
  SaveDrive d(link);
  const int64_t item = d.make_file("/movie.mov");
  const uint64_t base = d.version_of(item);
  const std::string file = d.staged("movie.mov");
  testing::write_pattern(file, 16 << 20);
  ASSERT_GT(end_in(d.call(stage, SaveDrive::stage_body(0x78, 0, 12 << 20, file))), 0u);
  testing::StderrCapture err;
  size_t written = 0;
  auto left = d.call(commit_to_reporting, SaveDrive::commit_body({item, base, file, 0x78, 1, kFrames}),
                     [&](uint64_t, uint8_t) { return written++ == 0; });
  ASSERT_FALSE(left.ok());
  // The refusal shows the resolved path and not the link, which confirms that the commit worked on
  // the name that is not UTF-8.
  EXPECT_EQ(wire::text_of(left.error()), folder + "/movie.mov: the caller is gone; nothing was installed");
  EXPECT_FALSE(in_table(*d.drive, 0x78));
  EXPECT_EQ(err.count("kept ("), 0u) << err.text();
  {
    std::lock_guard hold(d.drive->cache->mu);
    // An empty pending table shows that no claim of the released session was left in the index.
    EXPECT_EQ(d.drive->cache->index.conn().query_int("SELECT count(*) FROM pending").value().value_or(-1), int64_t{0})
        << "nothing of the session is held";
  }
  // The id is now unknown, so the retry stages the whole copy again instead of failing.
  const Reply r = reply_of(d.call(commit_to_reporting, SaveDrive::commit_body({item, base, file, 0x78, 1, kFrames})));
  EXPECT_EQ(r.size, uint64_t{16} << 20);
  EXPECT_EQ(d.differs(item, file), "");
}

// The same failure is run for a caller that knows 0xF8 and for one that does not; only the status
// may differ, while the text starts alike.
TEST(Commit, AFullDiskAnswersDiskFullOnlyToACallerThatUnderstandsIt) {
  for (const bool knows : {false, true}) {
    testing::TempDir parent;
    auto disk = testing::MountedDisk::make(testing::MountedDisk::Kind::tmpfs, parent.path(), "stage", 64ull << 20);
    // The drive's own disk is small; the copy lies on another.
    auto small = testing::MountedDisk::make(testing::MountedDisk::Kind::tmpfs, parent.path(), "drive", 24ull << 20);
    // A 40 MB copy fits the 64 MB stage disk but not the 24 MB drive, so the shortage arises on
    // the drive's side and not while the copy is written.
    SaveDrive d(disk.path(), small.path());
    const int64_t item = d.make_file("/large.bin");
    const std::string file = d.staged("large.bin");
    testing::write_pattern(file, 40 << 20);
    auto r = d.call(commit_to_reporting,
                    SaveDrive::commit_body({item, d.version_of(item), file, 0, 0,
                                            static_cast<uint8_t>(knows ? kKnowsDiskFull : 0)}));
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(wire::kind_of(r.error()), knows ? 0xF8 : 0xFE) << wire::text_of(r.error());
    EXPECT_EQ(wire::text_of(r.error()).rfind("commit of /large.bin from " + file + ": ", 0), 0u)
        << wire::text_of(r.error());
  }
}

// Each row breaks one condition for reuse: the id is unknown, the adapter does not vouch, or the
// file shrank. None of them is an error; the commit says why and stages everything.
TEST(Commit, ASessionThatCannotBeReusedIsSaidAndTheWholeFileIsCommitted) {
  struct Case {
    const char* what;
    bool stage_first;
    uint8_t vouched;
    bool truncate;
    std::string said;
  };
  for (const Case& c : std::vector<Case>{
           {"unknown", false, 1, false, "Photos: staging session 0x33 is unknown; committing the whole file"},
           {"not vouched", true, 0, false,
            "the adapter could not vouch for every stage; committing the whole file"},
           {"truncated", true, 1, true,
            "the staged file is now shorter than the prefix the session staged; committing the whole file"},
       }) {
    SaveDrive d;
    const int64_t item = d.make_file("/x.bin");
    const std::string file = d.staged("x.bin");
    testing::write_pattern(file, 9 << 20);
    if (c.stage_first) {
      ASSERT_GT(end_in(d.call(stage, SaveDrive::stage_body(0x33, 0, 9 << 20, file))), 0u) << c.what;
    }
    if (c.truncate) {
      // The stage covered nearly 9 MB, so a cut to 1 MB leaves the session's map reaching past the
      // end. The commit must then land the 1 MB file and not the old blocks.
      ASSERT_EQ(::truncate(file.c_str(), 1 << 20), 0);
    }
    testing::StderrCapture err;
    const Reply r = reply_of(
        d.call(commit_to_reporting, SaveDrive::commit_body({item, d.version_of(item), file, 0x33, c.vouched})));
    EXPECT_EQ(r.item, item) << c.what;
    EXPECT_EQ(err.count(c.said), 1u) << c.what << "\n" << err.text();
    EXPECT_EQ(err.count(" reused "), 0u) << c.what;
    EXPECT_EQ(d.differs(item, file), "") << c.what;
    // A rejected session must not linger either, since the commit already took it out of the
    // table.
    EXPECT_FALSE(in_table(*d.drive, 0x33)) << c.what;
  }
}

TEST(Commit, AStageOfASessionACommitTookIsRefused) {
  SaveDrive d;
  const std::string file = d.staged("y.bin");
  testing::write_pattern(file, 4 << 20);
  const uint64_t end = end_in(d.call(stage, SaveDrive::stage_body(0x34, 0, 4 << 20, file)));
  {
    // The table's lock is taken before the session's, so the session cannot be removed while it is
    // looked up.
    std::lock_guard table(d.drive->sessions->lock);
    std::lock_guard hold(d.drive->sessions->sessions.at(0x34)->lock);
    // What a commit does the moment it takes the session, while a stage waits for its lock.
    d.drive->sessions->sessions.at(0x34)->state.retired = true;
  }
  // The session is still in the table, so the stage finds it and must be stopped by the retired
  // flag alone.
  auto r = d.call(stage, SaveDrive::stage_body(0x34, end, 4 << 20, file));
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(wire::text_of(r.error()), "staging session 0x34 was already committed");
}

// Nobody names a session here: the second commit has to find the one left by the first through its
// path and stamp. The run with a touched copy shows that a changed time is enough to start over.
TEST(Commit, AWholeFileCommitStoppedWhileStagingIsTakenUpByTheNextCommitOfTheSameCopy) {
  for (const bool touched : {false, true}) {
    SaveDrive d;
    const int64_t item = d.make_file("/long.bin");
    const uint64_t base = d.version_of(item);
    const std::string file = d.staged("long.bin");
    // The copy is large enough for staging to report progress before it is done, so the caller can
    // be lost with blocks already staged.
    testing::write_pattern(file, 400 << 20);
    testing::StderrCapture err;
    // Frames are asked for, and the first one of the staging cannot be written.
    auto left = d.call(commit_to_reporting, SaveDrive::commit_body({item, base, file, 0, 0, kFrames}),
                       [](uint64_t, uint8_t) { return false; });
    ASSERT_FALSE(left.ok());
    EXPECT_EQ(wire::text_of(left.error()), file + ": the caller is gone; nothing was installed");
    // No prefix was staged beforehand, so no frame is sent ahead of the pass and the loss is
    // noticed inside it.
    EXPECT_EQ(err.count("(while it was staged); nothing was installed"), 1u) << err.text();
    if (touched) {
      // The access time is left alone and only the modification time moves. Size and bytes stay
      // the same, so the stamp's time is the one thing that differs.
      struct timespec later[2] = {{0, UTIME_OMIT}, {2000000000, 0}};
      ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), later, 0), 0);
    }
    // The retry asks for no frames and names no session, so the whole of the reuse rests on the
    // stopped commit's session.
    const Reply r = reply_of(d.call(commit_to_reporting, SaveDrive::commit_body({item, base, file})));
    EXPECT_EQ(r.size, uint64_t{400} << 20) << touched;
    EXPECT_EQ(err.count(" takes up the commit of " + file + " from byte "), touched ? 0u : 1u) << err.text();
    EXPECT_EQ(err.count("Photos: the commit of " + file +
                        " restarts from byte 0, not from its staging session"),
              touched ? 1u : 0u);
    // Said where it restarts, and again as the reason the session is retired.
    EXPECT_EQ(err.count("the copy changed since it was read: "), touched ? 2u : 0u);
    EXPECT_EQ(d.differs(item, file), "") << touched;
  }
}

// Savers that commit at once each get their own answer: every good save lands and reads back, a
// save from a stale base is refused with its own sentence and leaves the others alone, and the
// installs went through the drive's group commit on kept connections.
TEST(Commit, ConcurrentSavesEachLandAndOneStaleSaveIsRefusedAlone) {
  SaveDrive d;
  constexpr int kSavers = 12;
  constexpr int kStale = 5;
  std::vector<int64_t> items;
  std::vector<uint64_t> bases;
  std::vector<std::string> files;
  for (int i = 0; i < kSavers; ++i) {
    items.push_back(d.make_file("/many/f" + std::to_string(i)));
    bases.push_back(d.version_of(items.back()));
    files.push_back(d.staged("many" + std::to_string(i)));
    // Every copy gets its own length and seed, so a save that landed on another saver's item would
    // show up in the comparison.
    testing::write_pattern(files.back(), 300000 + static_cast<uint64_t>(i) * 4096, static_cast<uint64_t>(i) + 40);
  }
  // One slot is set up for each thread before any starts. Each thread writes only its own, so no
  // lock is needed, and the results are read after the join.
  std::vector<wire::OpResult> results(kSavers, wire::OpResult(wire::Bytes{}));
  std::vector<std::thread> savers;
  for (int i = 0; i < kSavers; ++i) {
    savers.emplace_back([&, i] {
      // The writer, the body and the request live on the thread's own stack until the commit
      // returns.
      wire::ProgressWriter writer = [](uint64_t, uint8_t) { return true; };
      wire::Request request;
      // The odd one out names a version five ahead of the real one. The commit tests for equality,
      // so this is refused just as an older base would be.
      const uint64_t base = i == kStale ? bases[static_cast<size_t>(i)] + 5 : bases[static_cast<size_t>(i)];
      const wire::Bytes body = SaveDrive::commit_body({items[static_cast<size_t>(i)], base, files[static_cast<size_t>(i)]});
      request.body = body;
      request.progress = &writer;
      results[static_cast<size_t>(i)] = commit_to_reporting(*d.drive, request);
    });
  }
  for (std::thread& t : savers) t.join();
  for (int i = 0; i < kSavers; ++i) {
    SCOPED_TRACE(i);
    const size_t k = static_cast<size_t>(i);
    if (i == kStale) {
      ASSERT_FALSE(results[k].ok());
      EXPECT_EQ(wire::text_of(results[k].error()),
                "item " + std::to_string(items[k]) + " is at content version " + std::to_string(bases[k]) +
                    ", not the " + std::to_string(bases[k] + 5) + " this write started from");
      // A refused save must leave its item at the version it had.
      EXPECT_EQ(d.version_of(items[k]), bases[k]);
      continue;
    }
    const Reply r = reply_of(results[k]);
    EXPECT_EQ(r.item, items[k]);
    EXPECT_EQ(r.version, d.version_of(items[k]));
    EXPECT_GT(r.version, bases[k]);
    EXPECT_EQ(d.differs(items[k], files[k]), "");
  }
  // Eleven of the twelve savers reach the group commit; the refused one stops at the checks and is
  // never counted.
  EXPECT_EQ(save_index(*d.drive).group.counts().installs, static_cast<uint64_t>(kSavers - 1));

  // Once warm, a save opens no index connection of its own.
  const size_t opened = save_index(*d.drive).connections.opened();
  for (int round = 0; round < 4; ++round) {
    const size_t k = static_cast<size_t>(round);
    testing::write_pattern(files[k], 200000, static_cast<uint64_t>(round) + 90);
    const Reply r = reply_of(
        d.call(commit_to_reporting, SaveDrive::commit_body({items[k], d.version_of(items[k]), files[k]})));
    EXPECT_EQ(d.differs(items[k], files[k]), "");
    EXPECT_GT(r.version, 0u);
  }
  EXPECT_EQ(save_index(*d.drive).connections.opened(), opened);
}

TEST(Commit, BodiesAndPathsAreCheckedFirst) {
  SaveDrive d;
  const std::string file = d.staged("f.bin");
  testing::write_pattern(file, 1000);
  wire::Bytes whole = SaveDrive::commit_body({1, 1, file, 5, 1});
  struct Case {
    wire::Bytes body;
    std::string text;
    uint8_t kind;
  };
  // The fixed part of a body is two u64, a two-byte length and the path. Four bytes more is too
  // little for the session id and the vouched byte, which need nine.
  const size_t head = 8 + 8 + 2 + file.size();
  for (const Case& c : std::vector<Case>{
           {wire::Bytes(whole.begin(), whole.begin() + 15), "short body", 0xFF},
           {wire::Bytes(whole.begin(), whole.begin() + head + 4), "short body", 0xFF},
           {SaveDrive::commit_body({1, 1, "relative"}), "refused staged path \"relative\": it is not absolute", 0xFE},
       }) {
    // Item 1 is never made. The cases must fail on the body or the path before any item is looked
    // up.
    auto r = d.call(commit_to_reporting, c.body);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(wire::text_of(r.error()), c.text);
    EXPECT_EQ(wire::kind_of(r.error()), c.kind);
  }
}

}  // namespace
}  // namespace pelk::service
