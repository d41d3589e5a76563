#include "daemon/core/durability/snapshot/retention.h"

#include <gtest/gtest.h>

namespace pelk::snapshot {
namespace {

constexpr uint64_t kDay = 86'400;
constexpr uint64_t kNow = 20'000 * kDay + 50'000;  // mid-afternoon of a day

// Generations 1..times.size(), taken at the given times; the last one is the new generation.
std::vector<Generation> taken_at(const std::vector<uint64_t>& times) {
  std::vector<Generation> out;
  for (size_t i = 0; i < times.size(); ++i) {
    Generation g;
    g.generation = i + 1;
    g.at = times[i];
    out.push_back(g);
  }
  return out;
}

TEST(Retention, KeepsTheEightNewestAndTheNewestOfEachRecentDay) {
  struct Case {
    const char* name;
    std::vector<uint64_t> times;  // oldest first
    std::set<uint64_t> expired;
  };
  std::vector<uint64_t> nine_today, eight_today_one_yesterday;
  for (uint64_t i = 0; i < 9; ++i) nine_today.push_back(kNow - 9 * 60 + i * 60);
  eight_today_one_yesterday = nine_today;
  eight_today_one_yesterday[0] = kNow - kDay;
  auto with_oldest = [&](uint64_t at) {
    auto t = nine_today;
    t[0] = at;
    return t;
  };
  auto among_newest = [&](uint64_t at) {
    auto t = nine_today;
    t.erase(t.begin());
    t[0] = at;  // position 7 of 8: among the eight newest
    return t;
  };
  const Case cases[] = {
      {"nine taken in one day", nine_today, {1}},
      {"eight today and one yesterday", eight_today_one_yesterday, {}},
      {"the ninth 31 days old", with_oldest(kNow - 31 * kDay), {1}},
      {"the ninth exactly 30 days old", with_oldest(kNow - 30 * kDay), {1}},
      {"the ninth a second under 30 days old", with_oldest(kNow - 30 * kDay + 1), {}},
      {"the ninth two days ahead", with_oldest(kNow + 2 * kDay), {1}},
      {"the ninth exactly a day ahead", with_oldest(kNow + kDay), {}},
      {"31 days old among the eight newest", among_newest(kNow - 31 * kDay), {}},
      {"two days ahead among the eight newest", among_newest(kNow + 2 * kDay), {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto list = taken_at(c.times);
    EXPECT_EQ(expired(list, kNow, list.back().generation), c.expired);
  }
}

TEST(Retention, OrdersByGenerationNotByTime) {
  // Nine in one day, the oldest by number dated newest: it is still the one beyond the eight.
  std::vector<uint64_t> times;
  for (uint64_t i = 0; i < 9; ++i) times.push_back(kNow - 9 * 60 + i * 60);
  times[0] = kNow;
  auto list = taken_at(times);
  EXPECT_EQ(expired(list, kNow, 9), (std::set<uint64_t>{1}));
}

}  // namespace
}  // namespace pelk::snapshot
