/*
 * Tests staging at two levels: whole operations called on a SaveDrive, and the path checks called
 * directly on temporary folders. The operation tests compare the answer with what is left behind
 * in the session table, the index and the log captured from stderr. The scheduling tests also use
 * a process-wide hook and the calling thread's own class, both of which have to be put back before
 * the next test runs.
 */
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <mutex>
#include <string>
#include <vector>

#include "daemon/service/write/save/commit_file_op.h"
#include "daemon/service/write/save/commit_op.h"
#include "daemon/service/write/save/priority.h"
#include "daemon/service/write/save/session.h"
#include "daemon/service/write/save/stage_op.h"
#include "daemon/service/write/save/stage_path.h"
#include "daemon/service/testing/save_drive.h"
#include "daemon/service/serve/wire/body.h"
#include "platform/text.h"
#include "testing/log_capture.h"
#include "testing/temp_dir.h"

namespace pelk::service {
namespace {

using testing::SaveDrive;

uint64_t end_in(const wire::OpResult& r) { return testing::staged_end_in(r); }

// A success becomes a text of its own, so comparing with an expected refusal fails readably and
// does not read an error that is not there.
std::string error_of(const wire::OpResult& r) { return r.ok() ? "(succeeded)" : wire::text_of(r.error()); }

// Takes the session table's lock itself, so the caller must not hold it.
size_t sessions_of(const Daemon& d) {
  std::lock_guard hold(d.sessions->lock);
  return d.sessions->sessions.size();
}

TEST(Stage, SessionsAreMadeByTheFirstStageThatBringsBytesAndGrowOnlyFromTheirStagedEnd) {
  SaveDrive d;
  const std::string file = d.staged("movie.mov");
  // 8 MiB has to be cut into at least two chunks, or the stage below would hold back everything
  // and answer 0.
  testing::write_pattern(file, 8 << 20);

  // Nothing to stage yet: no session.
  EXPECT_EQ(end_in(d.call(stage, SaveDrive::stage_body(7, 0, 0, file))), 0u);
  EXPECT_EQ(sessions_of(*d.drive), 0u);
  EXPECT_EQ(error_of(d.call(stage, SaveDrive::stage_body(7, 5, 9, file))),
            "staging session 0x7 is unknown: committed, idle-swept, or from before a restart");

  // The last chunk of a range that is not final is held back.
  const uint64_t end = end_in(d.call(stage, SaveDrive::stage_body(7, 0, 8 << 20, file)));
  // Above zero shows that something was staged before the held-back chunk; below 8388608 shows
  // that the tail was kept out.
  EXPECT_GT(end, 0u);
  EXPECT_LT(end, uint64_t{8} << 20);
  EXPECT_EQ(sessions_of(*d.drive), 1u);

  // from = to answers the staged end whatever from is; a wrong from is refused.
  EXPECT_EQ(end_in(d.call(stage, SaveDrive::stage_body(7, 3, 3, file))), end);
  EXPECT_EQ(error_of(d.call(stage, SaveDrive::stage_body(7, 1, 8 << 20, file))),
            "staging session 0x7 is staged to " + std::to_string(end) + ", not 1");
  // Again from the end: the held-back chunk is still held back.
  EXPECT_EQ(end_in(d.call(stage, SaveDrive::stage_body(7, end, 8 << 20, file))), end);

  // The index holds the session's map as its pending rows.
  std::lock_guard hold(d.drive->cache->mu);
  auto staged = d.drive->cache->index.staged_blocks(7);
  ASSERT_TRUE(staged.ok()) << staged.error().display();
  ASSERT_FALSE(staged->empty());
  // The first row must start the file and the last must end where the stage answered, so the index
  // and the answer agree on the staged end.
  EXPECT_EQ(staged->front().offset, 0u);
  EXPECT_EQ(staged->back().offset + staged->back().len, end);
}

TEST(Stage, ARangeOfOneChunkThatIsNotFinalStagesNothingAndAToBeyondTheFileStopsAtItsSize) {
  SaveDrive d;
  const std::string file = d.staged("note.txt");
  testing::write_pattern(file, 100000);
  EXPECT_EQ(end_in(d.call(stage, SaveDrive::stage_body(1, 0, 100000, file))), 0u);
  // The staged end is still 0, so from = 0 is right again. The range is cut to the file's 100000
  // bytes, which leaves the same single chunk to hold back.
  EXPECT_EQ(end_in(d.call(stage, SaveDrive::stage_body(1, 0, 1 << 30, file))), 0u);
  // A range that has bytes makes the session even when all of them are held back, unlike the empty
  // range 0 to 0 in the test above.
  EXPECT_EQ(sessions_of(*d.drive), 1u);
}

TEST(Stage, ShortBodiesAndBadTextsAreRefused) {
  SaveDrive d;
  wire::Bytes body = SaveDrive::stage_body(1, 0, 0, "/x");
  // The cuts at 23 and 25 bytes fall on either side of byte 24, and both must give the same
  // answer.
  EXPECT_EQ(error_of(d.call(stage, wire::Bytes(body.begin(), body.begin() + 23))), "short body");
  EXPECT_EQ(error_of(d.call(stage, wire::Bytes(body.begin(), body.begin() + 25))), "short body");
  wire::Bytes bad = SaveDrive::stage_body(1, 0, 0, "/x");
  // The body ends with the path's text, and 0xFF occurs in no UTF-8 sequence.
  bad.back() = 0xFF;
  EXPECT_EQ(error_of(d.call(stage, bad)), "not utf-8");
}

TEST(StagedPath, WhatTheStagingAreaAccepts) {
  testing::TempDir area, outside;
  // The root is used as it stands, without stage_roots, so the accepted cases rely on the
  // temporary folder's path being canonical.
  std::vector<std::string> roots = {area.path()};
  area.write("real/file.bin", "bytes");
  outside.write("secret.bin", "bytes");
  // Three links for three outcomes: a linked parent that stays inside is accepted, a link as the
  // last component is refused even though its target is inside, and a linked parent that leads out
  // is refused by its resolved path.
  ASSERT_EQ(::symlink((area.path() + "/real").c_str(), (area.path() + "/linked").c_str()), 0);
  ASSERT_EQ(::symlink((area.path() + "/real/file.bin").c_str(), (area.path() + "/last-link.bin").c_str()), 0);
  ASSERT_EQ(::symlink(outside.path().c_str(), (area.path() + "/out").c_str()), 0);
  const std::string canonical = area.path() + "/real/file.bin";
  struct Case {
    std::string path;
    std::string reason;  // empty: accepted as `canonical`
  };
  for (const Case& c : std::vector<Case>{
           {canonical, ""},
           {area.path() + "/linked/file.bin", ""},
           {"real/file.bin", "it is not absolute"},
           // Cut at the NUL, this names a file that is there: what is named is refused whole.
           {canonical + std::string("\0whatever", 9), "it holds a NUL byte"},
           {area.path() + "/last-link.bin", "it is a symlink"},
           {area.path() + "/real", "it is not a regular file"},
           {area.path() + "/missing.bin", "it cannot be stat'd: No such file or directory"},
           {area.path() + "/out/secret.bin",
            "it resolves to " + outside.path() + "/secret.bin, which is outside the staging area"}}) {
    // A fresh capture for each case, so the counts below belong to one path.
    testing::StderrCapture err;
    auto got = staged_path(roots, c.path);
    if (c.reason.empty()) {
      ASSERT_TRUE(got.ok()) << c.path << ": " << got.error();
      EXPECT_EQ(*got, canonical);
      EXPECT_EQ(err.count("REFUSED"), 0u);
    } else {
      ASSERT_FALSE(got.ok()) << c.path;
      EXPECT_EQ(got.error(), "refused staged path " + platform::quoted(c.path) + ": " + c.reason);
      EXPECT_EQ(err.count("pelkos-daemon: REFUSED staged path " + platform::quoted(c.path) + ": " + c.reason +
                          "; staging area: " + area.path()),
                1u)
          << err.text();
    }
  }
}

// The folders made for staging hold people's bytes before they are sealed: owner only, whatever
// the umask, parents included; a folder that was there already keeps its mode.
TEST(StagedPath, StageFoldersAreMadeForTheOwnerOnly) {
  ::umask(022);
  testing::TempDir drive, support, extra;
  // Made beforehand with a wider mode, to show that mkdir answering EEXIST leaves the mode alone.
  ASSERT_EQ(::mkdir(drive.join("stage").c_str(), 0755), 0);
  // Neither "a" nor "a/b" exists yet, so the parent's mode is tested too.
  const std::string listed = extra.join("a/b");
  auto roots = stage_roots(drive.path(), StageRootPlaces{.support_dir = support.path(), .stage_dirs = listed,
                                                         .home = extra.path()});
  auto mode = [](const std::string& path) {
    struct stat st {};
    // A missing folder reads as mode 0, which matches none of the expected modes.
    return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 0777 : 0u;
  };
  EXPECT_EQ(mode(support.join("stage")), 0700u);
  EXPECT_EQ(mode(extra.join("a")), 0700u);
  EXPECT_EQ(mode(listed), 0700u);
  EXPECT_EQ(mode(drive.join("stage")), 0755u);
  // Four candidates give three roots: the file-provider folder does not exist under this home and
  // is not created, so it is dropped.
  EXPECT_EQ(roots.size(), 3u);
}

TEST(StagedPath, AParentSwappedForALinkAfterTheCheckDoesNotBringInAFileFromOutside) {
  testing::TempDir area, outside;
  std::vector<std::string> roots = {area.path()};
  area.write("saves/doc.bin", "inside");
  outside.write("doc.bin", "outside");
  auto checked = staged_path(roots, area.path() + "/saves/doc.bin");
  ASSERT_TRUE(checked.ok()) << checked.error();
  // Between the check and the open, the folder becomes a link to a folder outside the area.
  ASSERT_EQ(::rename((area.path() + "/saves").c_str(), (area.path() + "/moved").c_str()), 0);
  ASSERT_EQ(::symlink(outside.path().c_str(), (area.path() + "/saves").c_str()), 0);
  testing::StderrCapture err;
  // The open itself succeeds, because O_NOFOLLOW looks at the last component alone and doc.bin
  // exists in the outside folder too. The refusal comes from the kernel's name for the open
  // descriptor.
  auto opened = open_staged(roots, area.path() + "/saves/doc.bin", *checked);
  ASSERT_FALSE(opened.ok());
  EXPECT_EQ(opened.error(), "refused staged path \"" + area.path() + "/saves/doc.bin\": it resolves to " +
                                outside.path() + "/doc.bin, which is outside the staging area");
  EXPECT_EQ(err.count("REFUSED staged path"), 1u);
  // A last component swapped for a link is refused as one.
  ASSERT_EQ(::unlink((area.path() + "/saves").c_str()), 0);
  // The real folder goes back first, so that the last component is the one thing wrong in the
  // second half.
  ASSERT_EQ(::rename((area.path() + "/moved").c_str(), (area.path() + "/saves").c_str()), 0);
  ASSERT_EQ(::unlink(checked->c_str()), 0);
  ASSERT_EQ(::symlink((outside.path() + "/doc.bin").c_str(), checked->c_str()), 0);
  auto linked = open_staged(roots, *checked, *checked);
  ASSERT_FALSE(linked.ok());
  EXPECT_EQ(linked.error(), "refused staged path \"" + *checked + "\": it is a symlink");
}

TEST(Stage, AStagedFileOutsideTheAreaIsAnErrorAndStagesNothing) {
  SaveDrive d;
  testing::TempDir outside;
  outside.write("f.bin", std::string(300000, 'x'));
  testing::StderrCapture err;
  auto r = d.call(stage, SaveDrive::stage_body(2, 0, 300000, outside.join("f.bin")));
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(wire::kind_of(r.error()), 0xFF);
  EXPECT_NE(wire::text_of(r.error()).find("which is outside the staging area"), std::string::npos);
  EXPECT_EQ(err.count("REFUSED staged path"), 1u);
  // The range 0 to 300000 has bytes and would make a session for an accepted path; the refused one
  // must leave none.
  EXPECT_EQ(sessions_of(*d.drive), 0u);
}

// "real.bin\0whatever" would be staged and committed as real.bin if the path were cut at its NUL:
// every operation that takes a staged path refuses it whole, and nothing is staged or committed.
TEST(StagedPath, APathHoldingANulIsRefusedByTheStageAndBothCommitsAndNothingLands) {
  SaveDrive d;
  const std::string file = d.staged("real.bin");
  testing::write_pattern(file, 300000);
  // Gives the first commit an existing item to aim at; its version is read now to show later that
  // nothing was committed to it.
  const int64_t item = d.make_file("/target.bin");
  const uint64_t version = d.version_of(item);
  int64_t folder = -1;
  {
    // The braces end the hold on the cache lock before the operations below run on this same
    // thread and may want it.
    std::lock_guard hold(d.drive->cache->mu);
    folder = d.drive->cache->index.entry(item).value()->parent;
  }
  // The length 9 counts the NUL and the eight letters; without it the string would stop at the NUL
  // and add nothing to the path.
  const std::string named = file + std::string("\0whatever", 9);
  const std::string refusal = "refused staged path " + platform::quoted(named) + ": it holds a NUL byte";
  // The body for commit_file: the folder, the name the new file would get there, then the staged
  // path.
  wire::Bytes whole_file;
  wire::put_u64(whole_file, static_cast<uint64_t>(folder));
  wire::put_text(whole_file, "real.bin");
  wire::put_text(whole_file, named);

  testing::StderrCapture err;
  const wire::OpResult answers[] = {
      d.call(stage, SaveDrive::stage_body(3, 0, 300000, named)),
      d.call(commit_to_reporting, SaveDrive::commit_body({item, version, named})),
      d.call(commit_file, whole_file),
  };
  for (const wire::OpResult& r : answers) EXPECT_EQ(error_of(r), refusal);
  // One log line for each of the three operations.
  EXPECT_EQ(err.count("pelkos-daemon: REFUSED staged path " + platform::quoted(named) + ": it holds a NUL byte"), 3u)
      << err.text();
  EXPECT_EQ(sessions_of(*d.drive), 0u);
  EXPECT_EQ(d.version_of(item), version);
  std::lock_guard hold(d.drive->cache->mu);
  auto children = d.drive->cache->index.children(folder);
  ASSERT_TRUE(children.ok());
  // Had commit_file read the path up to its NUL, a second child named real.bin would be here.
  ASSERT_EQ(children->size(), 1u);
  EXPECT_EQ(children->front().name, "target.bin");
}

// Grants every class a staging pass asks the system for, and records it, while it lives.
class ClassesAsked {
 public:
  // The hook answers no errno, which means not refused. It records under a lock because a pass has
  // threads of its own that may ask as well.
  ClassesAsked() {
    set_class_refusal([this](int policy) -> std::optional<int> {
      std::lock_guard hold(lock_);
      asked_.push_back(policy);
      return std::nullopt;
    });
  }
  // The hook holds a pointer to this object, so it must be taken out before the members go.
  ~ClassesAsked() { set_class_refusal({}); }
  std::vector<int> asked() const {
    std::lock_guard hold(lock_);
    return asked_;
  }

 private:
  mutable std::mutex lock_;
  std::vector<int> asked_;
};

TEST(Stage, ABackgroundStageRunsAtTheUtilityClassAndPutsTheThreadsClassBack) {
  SaveDrive d;
  const std::string file = d.staged("bg.bin");
  testing::write_pattern(file, 4 << 20);
  sched_param p{};
  // Starts from a class that is neither of the two looked for below, so a stage that merely left
  // the thread at the default class would be caught.
  ASSERT_EQ(::sched_setscheduler(0, SCHED_IDLE, &p), 0);
  std::vector<int> asked;
  {
    ClassesAsked classes;
    EXPECT_GT(end_in(d.call(stage, SaveDrive::stage_body(3, 0, 4 << 20, file, 1))), 0u);
    // Copied out while the recorder is alive; the checks come after it is gone.
    asked = classes.asked();
  }
  EXPECT_EQ(thread_class(), SCHED_IDLE);
  // Puts the thread back to the ordinary class for the tests that follow.
  ASSERT_EQ(::sched_setscheduler(0, SCHED_OTHER, &p), 0);
  EXPECT_NE(std::find(asked.begin(), asked.end(), SCHED_BATCH), asked.end());
  EXPECT_NE(std::find(asked.begin(), asked.end(), SCHED_OTHER), asked.end()) << "lifted under the cache lock";
}

// The mount sends 1 as the last byte while a save lands after its close was answered; a stage
// without that byte, or with 0, runs at the connection's own class.
TEST(Stage, OnlyALastByteOfOneLowersTheStage) {
  for (const std::optional<uint8_t> last : {std::optional<uint8_t>{}, std::optional<uint8_t>{0}}) {
    SCOPED_TRACE(last ? "0" : "absent");
    // A new drive each time round, so session 3 starts from offset 0 in both cases.
    SaveDrive d;
    const std::string file = d.staged("fg.bin");
    testing::write_pattern(file, 4 << 20);
    ClassesAsked classes;
    EXPECT_GT(end_in(d.call(stage, SaveDrive::stage_body(3, 0, 4 << 20, file, last))), 0u);
    // An empty record means no class is asked for at all, neither a lowering nor a lift under the
    // cache lock.
    EXPECT_EQ(classes.asked(), std::vector<int>{});
  }
}

TEST(Stage, AClassTheSystemRefusesIsSaidAndTheStageGoesOn) {
  SaveDrive d;
  const std::string file = d.staged("bg.bin");
  testing::write_pattern(file, 4 << 20);
  // Refuses every class with EPERM. No object removes this hook, so the line after the stage has
  // to, and the check between them must not be one that leaves the test early.
  set_class_refusal([](int) -> std::optional<int> { return EPERM; });
  testing::StderrCapture err;
  EXPECT_GT(end_in(d.call(stage, SaveDrive::stage_body(3, 0, 4 << 20, file, 1))), 0u);
  set_class_refusal({});
  // At least one and not exactly one, since a pass may ask for a class more than once and each
  // refusal may be logged.
  EXPECT_GE(err.count("pelkos-daemon: a landing's staging runs at full priority: setting utility QoS failed (errno " +
                      std::to_string(EPERM) + ")"),
            1u)
      << err.text();
}

}  // namespace
}  // namespace pelk::service
