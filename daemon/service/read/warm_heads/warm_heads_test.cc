// A browsed folder reaches the drive's warm-heads thread and its warm is logged.
#include <gtest/gtest.h>

#include <thread>

#include "daemon/core/cache/cache.h"
#include "daemon/core/fetch/opening/opening_config.h"
#include "daemon/core/fetch/reach/reach.h"
#include "daemon/service/testing/cold_blocks.h"
#include "daemon/service/testing/served_drive.h"
#include "daemon/service/read/warm_heads/warm_heads_worker.h"
#include "testing/eventually.h"

namespace pelk::warm_heads {
namespace {

using testing::BodyOf;
using testing::ServedDrive;

constexpr uint8_t kList = 3;
constexpr uint8_t kBrowse = 1;

// The drive's warm-heads thread, ended by closing its queue.
struct RunningWorker {
  std::shared_ptr<FolderQueue> queue;
  std::thread thread;

  explicit RunningWorker(ServedDrive& d) : queue(install_sender(d.drive())) {
    auto own = index::Index::open(d.drive().cache->index_path());
    // Thrown before the thread exists, since a throwing constructor runs no destructor that could
    // join it.
    if (!queue || !own.ok()) throw std::runtime_error("the warm-heads worker could not start");
    auto drive = d.drive().shared_from_this();
    // The thread holds its own references to the drive and queue, and an index opened for it
    // alone.
    thread = std::thread([drive, q = queue, ix = std::make_shared<index::Index>(std::move(own).value())]() mutable {
      warm_heads_worker(drive, std::move(*ix), q, opening::OpeningConfig{});
    });
  }
  ~RunningWorker() {
    // The close must come before the join, or a worker waiting in next would never wake and the
    // join would hang.
    queue->close();
    thread.join();
  }
};

TEST(WarmHeads, ABrowsedFolderIsWarmedAndSaysWhyNothingIsFetchedWhileTheStoreIsUnreachable) {
  struct Case {
    const char* what;
    bool unreachable;
    const char* line;
  };
  // The first line stops at "files=", leaving the counts open; the second is matched whole, zeros
  // and reason included.
  for (const Case& c : {Case{"store not heard from yet", false, ": warm-heads: folder=/Shoot files="},
                        Case{"store unreachable", true,
                             ": warm-heads: folder=/Shoot files=0 bytes=0 ms=0 skipped=0 failed=0 WARNING: nothing "
                             "fetched: the drive's backend is Unreachable"}}) {
    SCOPED_TRACE(c.what);
    ServedDrive d;
    int64_t shoot = d.folder(0, "Shoot");
    int64_t clip = d.file(shoot, "clip.mov");
    testing::give_cold_blocks(d, clip, 1);
    // The test drive has no credential; it is given a store that is not heard from yet.
    d.drive().reach = reach::Reach::configured();
    // The fault is set before the worker starts, so its first warm already sees it.
    if (c.unreachable) d.drive().reach->fail(reach::Fault::Unreachable, 0, "connection refused");
    // Declared after the drive, so it is destroyed first and the thread has ended before the drive
    // goes.
    RunningWorker worker(d);

    ASSERT_TRUE(d.ask(kList, BodyOf().u64(static_cast<uint64_t>(shoot)).u8(kBrowse)).ok());
    // The line comes from the worker's thread, some time after the request was answered.
    EXPECT_TRUE(testing::eventually([&] { return d.log.text().find(c.line) != std::string::npos; })) << d.log.text();
  }
}

TEST(WarmHeads, ASenderIsInstalledOncePerDrive) {
  ServedDrive d;
  RunningWorker worker(d);
  // The running worker already holds the one sender, so a second request gets null.
  EXPECT_EQ(install_sender(d.drive()), nullptr);
}

}  // namespace
}  // namespace pelk::warm_heads
