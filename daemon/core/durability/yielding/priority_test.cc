/*
 * Checks that lowering affects only the thread that asks for it, and that repeated refusals give
 * one log line. Both tests do the lowering on short-lived threads, so the test runner's own thread
 * keeps its priority.
 */
#include "daemon/core/durability/yielding/priority.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <thread>

#include "platform/threads.h"
#include "testing/log_capture.h"
#include "testing/thread_priority.h"

namespace pelk::yielding {
namespace {

using Priority = testing::ThreadPriority;
using testing::kIoClassIdle;
Priority of_this_thread() { return testing::priority_of_this_thread(); }

// Runs lower_thread_priority on a thread of its own, answering that thread's priority before and after.
std::pair<Priority, Priority> lowered_on_a_thread() {
  std::pair<Priority, Priority> seen;
  // The immediate join keeps seen alive while the lambda writes to it by reference, and makes both
  // values visible before the return.
  std::thread([&] {
    seen.first = of_this_thread();
    lower_thread_priority();
    seen.second = of_this_thread();
  }).join();
  return seen;
}

TEST(LowerThreadPriority, MovesTheCallingThreadToNice10AndIdleIo) {
  testing::StderrCapture err;
  const Priority caller = of_this_thread();
  const auto [before, after] = lowered_on_a_thread();
  EXPECT_EQ(after.nice, 10);
  EXPECT_EQ(after.io_class, kIoClassIdle);
  EXPECT_EQ(of_this_thread().nice, caller.nice);  // the calling thread only
  EXPECT_EQ(of_this_thread().io_class, caller.io_class);
  EXPECT_EQ(err.text(), "");
}

TEST(LowerThreadPriority, ARefusalIsReportedOncePerProcess) {
  platform::set_background_refusal([] { return std::optional<int>(EPERM); });
  testing::StderrCapture err;
  const auto [before, after] = lowered_on_a_thread();
  // A second refused thread, whose report must not appear.
  lowered_on_a_thread();
  // An empty hook ends the forced refusal, so that it does not carry over into later tests.
  platform::set_background_refusal({});
  EXPECT_EQ(after.nice, before.nice);  // the thread goes on at its normal priority
  // EPERM is 1 on Linux, hence "error 1".
  EXPECT_EQ(err.lines(), std::vector<std::string>{
                             "pelkos: cannot move upload threads to utility QoS (error 1); they stay at normal priority"});
}

}  // namespace
}  // namespace pelk::yielding
