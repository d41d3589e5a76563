#include "smb/server/dispatch/request_watch.h"

#include <gtest/gtest.h>

#include <asio/experimental/awaitable_operators.hpp>
#include <asio/steady_timer.hpp>
#include <asio/this_coro.hpp>
#include <asio/use_awaitable.hpp>

#include "smb/server/testing/log_capture.h"
#include "smb/server/testing/run_awaitable.h"

namespace pelk::smb {
namespace {

using namespace std::chrono_literals;
using namespace asio::experimental::awaitable_operators;

Smb2Header close_request() {
  Smb2Header h;
  h.command = Command::Close;
  h.message_id = 12;
  return h;
}

TEST(NoteRequestTime, SlowRequestsAreWarnedOfAndTheRestOnlyWhenTimingIsOn) {
  struct Case {
    const char* what;
    std::chrono::nanoseconds elapsed;
    bool timing;
    const char* line;  // none: nothing is logged
  };
  const Case cases[] = {
      {"just under the bound", 249ms, false, nullptr},
      {"at the bound", 250ms, false, "WARN slow request cmd=Close mid=12 status=0xc0000128 elapsed_ms=250"},
      {"fast with timing on", 3ms, true, "WARN request cmd=Close mid=12 status=0xc0000128 elapsed_ms=3"},
      {"slow with timing on", 900ms, true, "WARN slow request cmd=Close mid=12 status=0xc0000128 elapsed_ms=900"},
  };
  for (const auto& c : cases) {
    testing::LogCapture log;
    note_request_time(LogContext{}, close_request(), 0xC0000128, c.elapsed, c.timing);
    const auto lines = log.lines();
    if (!c.line) {
      EXPECT_TRUE(lines.empty()) << c.what;
      continue;
    }
    ASSERT_EQ(lines.size(), 1u) << c.what;
    EXPECT_NE(lines[0].find(c.line), std::string::npos) << c.what << ": " << lines[0];
  }
}

// A handler taking `takes`, raced against a watchdog of period `after`; the handler's answer.
int race(std::chrono::milliseconds takes, std::chrono::nanoseconds after) {
  auto handler = [](std::chrono::milliseconds takes) -> asio::awaitable<int> {
    asio::steady_timer t(co_await asio::this_coro::executor);
    t.expires_after(takes);
    co_await t.async_wait(asio::use_awaitable);
    co_return 7;
  };
  auto raced = testing::run_awaitable([&]() -> asio::awaitable<std::variant<int, std::monostate>> {
    co_return co_await (handler(takes) || in_flight_watchdog(LogContext{}, close_request(), after));
  }());
  return std::get<0>(raced);
}

// A handler that outlasts the watchdog's period gets one warning; one that finishes first, none.
TEST(InFlightWatchdog, WarnsOnceWhileTheHandlerOutlastsItAndStopsWithIt) {
  {
    testing::LogCapture log;
    EXPECT_EQ(race(200ms, 1ms), 7);
    EXPECT_EQ(log.count("WARN request still in flight after 5s cmd=Close mid=12"), 1u);
  }
  {
    testing::LogCapture log;
    EXPECT_EQ(race(1ms, 1h), 7);
    EXPECT_EQ(log.count("still in flight"), 0u);
  }
}

}  // namespace
}  // namespace pelk::smb
