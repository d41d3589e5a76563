#include "daemon/service/workers/upkeep/worker_thread.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <future>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <memory>
#include <stdexcept>
#include <vector>

#include "platform/files.h"
#include "platform/threads.h"
#include "testing/eventually.h"
#include "testing/log_capture.h"
#include "testing/thread_priority.h"
#include "testing/thread_refusal.h"

namespace pelk::service {
namespace {

using Priority = testing::ThreadPriority;
using testing::kIoClassIdle;
Priority of_this_thread() { return testing::priority_of_this_thread(); }

template <typename T>
T within_a_minute(std::future<T>& seen) {
  EXPECT_EQ(seen.wait_for(std::chrono::minutes(1)), std::future_status::ready);
  return seen.get();
}

TEST(WorkerThread, RunsItsBodyAtBackgroundPriorityAndLeavesTheCallerAlone) {
  const Priority caller = of_this_thread();
  auto ran = std::make_shared<std::promise<Priority>>();
  auto seen = ran->get_future();
  start_worker("Drive A", "snapshot", [ran] { ran->set_value(of_this_thread()); });
  const Priority worker = within_a_minute(seen);
  EXPECT_EQ(worker.nice, 10);
  EXPECT_EQ(worker.io_class, kIoClassIdle);
  EXPECT_EQ(of_this_thread().nice, caller.nice);
  EXPECT_EQ(of_this_thread().io_class, caller.io_class);
}

// Each worker's thread as the kernel shows it in /proc/self/task/{tid}/stat: the feed and presence
// workers at the process's own priority (nice 0 unless the daemon was started niced), so uploads
// cannot hold back other Macs' changes; every other at nice 10.
TEST(WorkerThread, FeedAndPresenceRunAtNormalPriorityAndTheOthersInTheBackground) {
  errno = 0;
  const int normal = ::getpriority(PRIO_PROCESS, 0);
  ASSERT_EQ(errno, 0);
  const std::vector<std::pair<std::string, int>> cases = {
      {"feed", normal}, {"presence", normal}, {"upload", 10}, {"snapshot", 10}, {"compaction", 10},
      {"retention", 10}, {"readiness", 10}, {"reach", 10}, {"warm-heads", 10}, {"free-space count", 10}};
  for (const auto& [worker, nice] : cases) {
    auto tid = std::make_shared<std::promise<pid_t>>();
    auto release = std::make_shared<std::promise<void>>();
    auto seen = tid->get_future();
    start_worker("Drive A", worker, [tid, held = release->get_future().share()] {
      tid->set_value(::gettid());
      held.wait();
    });
    const pid_t thread = within_a_minute(seen);
    auto stat = platform::read_file("/proc/self/task/" + std::to_string(thread) + "/stat");
    release->set_value();
    ASSERT_TRUE(stat.ok()) << worker;
    // The fields after the command's closing parenthesis, the third of them being field 3.
    std::istringstream fields(stat->substr(stat->rfind(')') + 2));
    std::vector<std::string> after(17);
    for (std::string& f : after) fields >> f;
    EXPECT_EQ(after[16], std::to_string(nice)) << worker;  // field 19, nice
  }
}

// A refused move is said once per drive and thread, naming both.
TEST(WorkerThread, ARefusedBackgroundMoveIsSaidForThatDriveAndThread) {
  platform::set_background_refusal([] { return std::optional<int>(EPERM); });
  testing::StderrCapture err;
  auto ran = std::make_shared<std::promise<void>>();
  auto seen = ran->get_future();
  start_worker("Drive A", "upload", [ran] { ran->set_value(); });
  within_a_minute(seen);
  platform::set_background_refusal({});
  EXPECT_EQ(err.lines(), std::vector<std::string>{"pelkos-daemon: Drive A: the upload thread could not enter the "
                                                  "background band (Operation not permitted); it runs at normal "
                                                  "priority"});
}

// A failing step is one line naming the drive and the worker, and the next step still runs: three
// steps of which the middle one throws, each kind of exception with its own text.
TEST(WorkerThread, AFailedStepIsLoggedAndTheLoopCarriesOn) {
  struct Case {
    std::function<void()> fail;
    std::string line;
  };
  const std::vector<Case> cases = {
      {[] { throw std::runtime_error("index is locked"); }, "pelkos-daemon: Drive A: retention worker: index is locked"},
      {[] { throw std::runtime_error(""); }, "pelkos-daemon: Drive A: retention worker: an exception with no text"},
      {[] { throw 7; }, "pelkos-daemon: Drive A: retention worker: an exception that is not a standard one"},
  };
  for (const Case& c : cases) {
    testing::StderrCapture err;
    std::vector<bool> clean;
    int steps = 0;
    for (int i = 0; i < 3; ++i) {
      clean.push_back(run_step("Drive A", "retention", [&] {
        ++steps;
        if (i == 1) c.fail();
      }));
    }
    EXPECT_EQ(steps, 3);
    EXPECT_EQ(clean, (std::vector<bool>{true, false, true}));
    EXPECT_EQ(err.lines(), std::vector<std::string>{c.line});
  }
}

TEST(WorkerThread, ABodyThatThrowsEndsOnlyItsThreadWithOneLine) {
  testing::StderrCapture err;
  auto thrown = std::make_shared<std::promise<void>>();
  auto seen = thrown->get_future();
  start_worker("Drive B", "compaction", [thrown] {
    struct Signal {
      std::promise<void>& p;
      ~Signal() { p.set_value(); }
    } signal{*thrown};
    throw std::runtime_error("store is gone");
  });
  within_a_minute(seen);
  // The line is written after the body unwound.
  EXPECT_TRUE(testing::eventually([&] { return err.count("compaction worker") > 0; }));
  EXPECT_EQ(err.lines(), std::vector<std::string>{"pelkos-daemon: Drive B: compaction worker: store is gone"});
}

TEST(WorkerThread, AThreadTheSystemWillNotStartIsAFatalErrorOfTheCaller) {
  testing::RefusedThreadStarts refused;
  bool ran = false;
  try {
    start_worker("Drive C", "retention", [&ran] { ran = true; });
    ADD_FAILURE() << "no error";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "failed to spawn thread");
  }
  EXPECT_FALSE(ran);
}

}  // namespace
}  // namespace pelk::service
