// The lock files beside an index: who may open it at all, and what a refused opener is told.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "daemon/core/index/locks.h"
#include "daemon/core/index/test_support.h"
#include "platform/files.h"

namespace pelk::index {
namespace {

using test::Drive;

TEST(WriterLockHolder, DescribesTheHolderLineOrPointsAtLsof) {
  const uint64_t now = 1'000'000;
  struct Case {
    std::string contents;
    std::string description;
  } cases[] = {
      {"42 pelkos-daemon 1000000\n", "pid 42 (pelkos-daemon), since 0s ago"},
      {"42 pelkos-daemon 999941\n", "pid 42 (pelkos-daemon), since 59s ago"},
      {"42 pelkos-daemon 999940\n", "pid 42 (pelkos-daemon), since 1m0s ago"},
      {"42 pelkos-daemon 996401\n", "pid 42 (pelkos-daemon), since 59m59s ago"},
      {"42 pelkos-daemon 996400\n", "pid 42 (pelkos-daemon), since 1h0m ago"},
      {"7 d 992678", "pid 7 (d), since 2h2m ago"},
      {"42 pelkos-daemon 1000500\n", "pid 42 (pelkos-daemon), since 0s ago"},  // clock behind the line
      {"", "it did not record which (try: lsof /x/index.sqlite.writer-lock)"},
      {"garbage", "it did not record which (try: lsof /x/index.sqlite.writer-lock)"},
      {"42 pelkos daemon 999990\n", "it did not record which (try: lsof /x/index.sqlite.writer-lock)"},
      {"-1 pelkos-daemon 999990\n", "it did not record which (try: lsof /x/index.sqlite.writer-lock)"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(holder_description("/x/index.sqlite.writer-lock", c.contents, now), c.description) << c.contents;
  }
}

// A second process holding the index: refused with its own holder line.
TEST(IndexLocks, SecondProcessIsRefusedWithTheHolderText) {
  Drive d;
  int ready[2], done[2];
  ASSERT_EQ(::pipe(ready), 0);
  ASSERT_EQ(::pipe(done), 0);
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    auto ix = Index::open(d.path);
    char ok = ix ? 'y' : 'n';
    (void)!::write(ready[1], &ok, 1);
    char c;
    (void)!::read(done[0], &c, 1);
    ::_exit(0);
  }
  char ok = 0;
  ASSERT_EQ(::read(ready[0], &ok, 1), 1);
  ASSERT_EQ(ok, 'y');

  auto r = Index::open(d.path);
  char go = 'x';
  (void)!::write(done[1], &go, 1);
  int status = 0;
  ::waitpid(child, &status, 0);
  ASSERT_FALSE(r.ok());
  ASSERT_TRUE(r.error().is<IndexError::InUse>()) << r.error().debug();
  std::string prefix = d.path + ": another process is writing this index: pid " + std::to_string(child) + " (";
  EXPECT_EQ(r.error().display().substr(0, prefix.size()), prefix);
  EXPECT_NE(r.error().display().find("core_index_test"), std::string::npos) << r.error().display();
  EXPECT_NE(r.error().display().find("s ago. Stop it, or point this at another drive."), std::string::npos);

  // Once the other process is gone, this one may open it.
  EXPECT_TRUE(Index::open(d.path).ok());
  for (int fd : {ready[0], ready[1], done[0], done[1]}) ::close(fd);
}

TEST(IndexLocks, RestoreKeepsOpenersOutAndOpenIndexKeepsRestoreOut) {
  Drive d;
  {
    auto restore = lifecycle_lock(d.path, true);
    ASSERT_TRUE(restore.ok());
    auto r = Index::open(d.path);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().display(), d.path + ": a restore is installing this index");
    // Its hold turns shared in place once the restored file is in: openers come in again.
    ASSERT_TRUE(restore->make_shared().ok());
    EXPECT_TRUE(Index::open(d.path).ok());
  }
  Index open = d.open();
  auto restore = lifecycle_lock(d.path, true);
  ASSERT_FALSE(restore.ok());
  EXPECT_EQ(restore.error().display(), d.path + ": the index is open (is the daemon running?)");
}

TEST(IndexLocks, HandlesOfOneProcessShareOneWriterHold) {
  Drive d;
  std::string lock = writer_lock_path(d.path);
  auto outsider = [&] {
    return platform::FileLock::acquire(lock, platform::LockMode::exclusive, platform::Wait::try_once).ok();
  };
  {
    Index a = d.open();
    {
      Index b = d.open();
      EXPECT_EQ(writer_shares(lock), 2);
    }
    EXPECT_EQ(writer_shares(lock), 1);
    EXPECT_FALSE(outsider());
    // A second spelling of the same file shares the same hold.
    auto other = writer_lock(d.dir.path() + "/./index.sqlite");
    ASSERT_TRUE(other.ok());
    EXPECT_EQ(writer_shares(lock), 2);
  }
  EXPECT_EQ(writer_shares(lock), 0);
  EXPECT_TRUE(outsider());
  // The holder line stays behind, naming this process.
  auto line = platform::read_file(lock);
  ASSERT_TRUE(line.ok());
  EXPECT_EQ(line->substr(0, std::to_string(::getpid()).size() + 1), std::to_string(::getpid()) + " ");
}

}  // namespace
}  // namespace pelk::index
