/*
 * Replays short lists of send and answer events into a fresh watch with a 20 second limit and asks
 * once whether it has expired. Times are made-up nanosecond values, so nothing here sleeps.
 */
#include "daemon/remote/gateway/answer_watch.h"

#include <gtest/gtest.h>

#include <vector>

namespace pelk::gateway {
namespace {

constexpr int64_t kSecond = 1'000'000'000;

TEST(AnswerWatch, CountsOnlyTheWaitingAfterTheRequestLeft) {
  struct Event {
    char kind;  // 's': the request left, 'h': part of the answer arrived
    int64_t at;
  };
  struct Case {
    const char* what;
    std::vector<Event> events;
    int64_t now;
    bool expired;
  };
  // A send at 3 s expires at exactly 23 s, one nanosecond earlier it has not. Had the repeated
  // send at 20 s counted, expiry would move to 40 s. An answer heard at 1 s, before the send at 3
  // s, does not shorten the wait to 21 s.
  const Case cases[] = {
      {"still sending, however long", {}, 1000 * kSecond, false},
      {"just under the limit after sending", {{'s', 3 * kSecond}}, 23 * kSecond - 1, false},
      {"the limit after sending", {{'s', 3 * kSecond}}, 23 * kSecond, true},
      {"a later report of the send changes nothing", {{'s', 3 * kSecond}, {'s', 20 * kSecond}}, 23 * kSecond,
       true},
      {"a pause in the answer, just under", {{'s', 3 * kSecond}, {'h', 10 * kSecond}}, 30 * kSecond - 1, false},
      {"a pause in the answer, the limit", {{'s', 3 * kSecond}, {'h', 10 * kSecond}}, 30 * kSecond, true},
      {"an answer begun while sending counts from the send", {{'h', 1 * kSecond}, {'s', 3 * kSecond}},
       23 * kSecond, true},
  };
  for (const Case& c : cases) {
    AnswerWatch watch(std::chrono::seconds(20));
    for (const Event& e : c.events) {
      if (e.kind == 's') watch.sent(e.at);
      else watch.heard(e.at);
    }
    EXPECT_EQ(watch.expired(c.now), c.expired) << c.what;
  }
}

}  // namespace
}  // namespace pelk::gateway
