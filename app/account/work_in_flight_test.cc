#include "app/account/work_in_flight.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace pelk::app::account {
namespace {

// Closing cancels what runs and returns only once it has given its ticket back; what comes after
// is refused, its token cancelled.
TEST(WorkInFlight, CloseCancelsWaitsForTheWorkAndRefusesMore) {
  WorkInFlight work;
  CancelToken call;
  WorkInFlight::Ticket ticket = work.enter(call);
  ASSERT_TRUE(ticket);
  EXPECT_EQ(work.running(), 1);
  std::atomic<bool> finished{false};
  std::thread worker([&, ticket = std::move(ticket)]() mutable {
    // Runs until cancelled: only the close ends it.
    while (call.sleepFor(3600)) {
    }
    finished = true;
    ticket.reset();
  });
  work.close();
  EXPECT_TRUE(finished) << "close returned before the work had ended";
  EXPECT_TRUE(call.cancelled());
  EXPECT_EQ(work.running(), 0);
  worker.join();

  CancelToken late;
  EXPECT_FALSE(work.enter(late));
  EXPECT_TRUE(late.cancelled());
  EXPECT_TRUE(work.closed());
}

// A ticket is given back when its last copy goes; work that ended before the close is not waited
// for, and closing with nothing in flight returns at once.
TEST(WorkInFlight, TheLastCopyOfATicketEndsItsWork) {
  WorkInFlight work;
  CancelToken kept, ended;
  WorkInFlight::Ticket a = work.enter(kept);
  WorkInFlight::Ticket copy = a;
  WorkInFlight::Ticket b = work.enter(ended);
  b.reset();
  EXPECT_EQ(work.running(), 1);
  a.reset();
  EXPECT_EQ(work.running(), 1);
  copy.reset();
  EXPECT_EQ(work.running(), 0);
  work.close();
  EXPECT_FALSE(kept.cancelled()) << "work that had ended is not cancelled";
}

}  // namespace
}  // namespace pelk::app::account
