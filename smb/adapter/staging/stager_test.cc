// The staging record's rules: what a claim tells the commit about the staged prefix, how stage
// results move the staged end or give the prefix up, when the next range may go out, and that the
// "will not reuse" line is said once, only while the prefix was usable.
#include "smb/adapter/staging/stager.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "testing/log_capture.h"

namespace pelk::smb::adapter {
namespace {

constexpr uint64_t kSession = 0xabc123;
constexpr uint64_t kMiB = 1'048'576;
constexpr uint64_t kGiB = 1'073'741'824;

std::string will_not_reuse(const std::string& reason) {
  return fmt::format(
      "pelkos-smb: staging session {:#x} will not reuse its staged prefix: {}; the commit reads the whole file",
      kSession, reason);
}

TEST(StagerClaim, TheVerdictFollowsWhatWasStartedAndWhatCameBack) {
  struct Case {
    const char* name;
    bool started;
    bool usable;
    bool in_flight;
    uint64_t staged_end;
    StagingVerdict verdict;
    std::optional<std::string> reason;  // the "will not reuse" line's reason, when one is said
  };
  const Case cases[] = {
      {"staged and settled", true, true, false, 64 * kMiB, StagingVerdict::Reuse, std::nullopt},
      {"a stage still out", true, true, true, 64 * kMiB, StagingVerdict::DoNotReuse,
       "a stage was still in flight at the commit"},
      {"nothing back yet", true, true, false, 0, StagingVerdict::DoNotReuse, "no stage had come back yet"},
      // Both at once: the stage that is out is the reason.
      {"first stage still out", true, true, true, 0, StagingVerdict::DoNotReuse,
       "a stage was still in flight at the commit"},
      {"already given up", true, false, false, 64 * kMiB, StagingVerdict::DoNotReuse, std::nullopt},
      {"never started", false, true, false, 0, StagingVerdict::None, std::nullopt},
      {"never started, not usable", false, false, false, 0, StagingVerdict::None, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Stager stager(kSession);
    stager.started = c.started;
    stager.usable = c.usable;
    stager.given_up = !c.usable && c.started;
    stager.in_flight = c.in_flight;
    stager.staged_end = c.staged_end;
    stager.offered_end = 128 * kMiB;
    pelk::testing::StderrCapture err;
    EXPECT_EQ(stager.claim(), (StagingClaim{kSession, c.verdict}));
    EXPECT_FALSE(stager.started);
    EXPECT_FALSE(stager.usable);
    if (c.reason) {
      EXPECT_EQ(err.lines(), std::vector<std::string>{will_not_reuse(*c.reason)});
      EXPECT_TRUE(stager.given_up);
    } else {
      EXPECT_TRUE(err.lines().empty()) << err.text();
    }
    // Nothing was started since this claim: the next one carries no session to reuse.
    EXPECT_EQ(stager.claim().verdict, StagingVerdict::None);
    EXPECT_TRUE(err.lines().size() <= 1u) << err.text();
  }
}

TEST(StagerLanded, ResultsMoveTheStagedEndOrGiveThePrefixUp) {
  struct Result {
    bool ok;
    uint64_t end;
  };
  struct Case {
    const char* name;
    std::vector<Result> results;  // applied in turn, each after an offer up to byte 300
    uint64_t staged_end;          // afterwards
    std::optional<std::string> reason;
  };
  // Every case starts staged to 100 with byte 300 offered.
  const Case cases[] = {
      {"moves", {{true, 200}}, 200, std::nullopt},
      {"up to the offered end", {{true, 300}}, 300, std::nullopt},
      {"one offer staged nothing", {{true, 100}}, 100, std::nullopt},
      {"two in a row staged nothing", {{true, 100}, {true, 100}}, 100,
       "two offers in a row from byte 100 staged nothing"},
      {"a move in between forgives the first", {{true, 100}, {true, 150}, {true, 150}}, 150, std::nullopt},
      {"a move in between, then two", {{true, 100}, {true, 150}, {true, 150}, {true, 150}}, 150,
       "two offers in a row from byte 150 staged nothing"},
      {"past the offered end", {{true, 301}}, 100, "the daemon reported a staged end of 301, outside (100, 300]"},
      {"behind the staged end", {{true, 99}}, 100, "the daemon reported a staged end of 99, outside (100, 300]"},
      {"back to nothing", {{true, 0}}, 100, "the daemon reported a staged end of 0, outside (100, 300]"},
      {"failed", {{false, 0}}, 100, "a stage did not come back OK, and neither did the poll after it"},
      // Given up once, later results say nothing more and cannot make the prefix usable again.
      {"failed, then more", {{false, 0}, {false, 0}, {true, 400}, {true, 200}}, 200,
       "a stage did not come back OK, and neither did the poll after it"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Stager stager(kSession);
    stager.usable = true;
    stager.started = true;
    stager.staged_end = 100;
    stager.offered_end = 300;
    pelk::testing::StderrCapture err;
    for (const Result& r : c.results) {
      stager.in_flight = true;
      stager.landed(r.ok, r.end);
      EXPECT_FALSE(stager.in_flight);
    }
    EXPECT_EQ(stager.staged_end, c.staged_end);
    EXPECT_EQ(stager.usable, !c.reason);
    EXPECT_EQ(stager.given_up, c.reason.has_value());
    if (c.reason) {
      EXPECT_EQ(err.lines(), std::vector<std::string>{will_not_reuse(*c.reason)});
      // The claim that follows does not say it again.
      EXPECT_EQ(stager.claim().verdict, StagingVerdict::DoNotReuse);
      EXPECT_EQ(err.lines().size(), 1u) << err.text();
    } else {
      EXPECT_TRUE(err.lines().empty()) << err.text();
      EXPECT_EQ(stager.claim().verdict, StagingVerdict::Reuse);
    }
  }
}

TEST(StagerNextRange, ARangeGoesOutOnceAStepIsWrittenAndIsAtMostAGiB) {
  struct Case {
    const char* name;
    bool usable;
    bool in_flight;
    uint64_t staged_end;
    uint64_t offered_end;
    uint64_t written;
    std::optional<Stager::Range> range;
    uint64_t offered_after;
  };
  const Case cases[] = {
      {"less than a step written", true, false, 0, 0, kStageStep - 1, std::nullopt, 0},
      {"exactly a step", true, false, 0, 0, kStageStep, Stager::Range{0, kStageStep}, kStageStep},
      {"from the staged end", true, false, 100, 100, 100 + kStageStep, Stager::Range{100, 100 + kStageStep},
       100 + kStageStep},
      {"a long prefix is cut at a GiB", true, false, 5 * kMiB, 5 * kMiB, 3 * kGiB,
       Stager::Range{5 * kMiB, 5 * kMiB + kGiB}, 5 * kMiB + kGiB},
      // The daemon staged less than was offered: the offered end is never lowered.
      {"offered further before", true, false, 10 * kMiB, 900 * kMiB, 200 * kMiB,
       Stager::Range{10 * kMiB, 200 * kMiB}, 900 * kMiB},
      {"one in flight", true, true, 0, 64 * kMiB, kGiB, std::nullopt, 64 * kMiB},
      {"given up", false, false, 0, 0, kGiB, std::nullopt, 0},
      // A truncate lowered what is written below what is staged.
      {"written below the staged end", true, false, 100 * kMiB, 100 * kMiB, 50 * kMiB, std::nullopt, 100 * kMiB},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Stager stager(kSession);
    stager.usable = c.usable;
    stager.in_flight = c.in_flight;
    stager.staged_end = c.staged_end;
    stager.offered_end = c.offered_end;
    stager.written = c.written;
    EXPECT_EQ(stager.next_range(), c.range);
    EXPECT_EQ(stager.offered_end, c.offered_after);
    if (c.range) {
      EXPECT_TRUE(stager.in_flight);
      EXPECT_TRUE(stager.started);
      // Only one at a time.
      EXPECT_EQ(stager.next_range(), std::nullopt);
    } else {
      EXPECT_EQ(stager.in_flight, c.in_flight);
      EXPECT_FALSE(stager.started);
    }
  }
}

TEST(StagerGiveUp, TheLineIsSaidOnceAndOnlyWhileThePrefixWasUsable) {
  pelk::testing::StderrCapture err;
  Stager never_usable(kSession);
  never_usable.give_up("a write at byte 5 failed part-way: no room");
  EXPECT_TRUE(never_usable.given_up);
  EXPECT_TRUE(err.lines().empty()) << err.text();

  Stager stager(kSession);
  stager.usable = true;
  stager.give_up("a truncate to 10 bytes cut below the 20 bytes already offered");
  stager.give_up("a write at byte 5 failed part-way: no room");
  EXPECT_FALSE(stager.usable);
  EXPECT_TRUE(stager.given_up);
  EXPECT_EQ(err.lines(), std::vector<std::string>{will_not_reuse(
                             "a truncate to 10 bytes cut below the 20 bytes already offered")});
}

TEST(StagerNew, EachRecordHasItsOwnSessionAndStartsEmpty) {
  SharedStager a = new_stager();
  SharedStager b = new_stager();
  const uint64_t session = a->lock()->session;
  EXPECT_NE(session, b->lock()->session);
  auto fresh = a->lock();
  EXPECT_EQ(fresh->written, 0u);
  EXPECT_EQ(fresh->staged_end, 0u);
  EXPECT_FALSE(fresh->usable || fresh->given_up || fresh->started || fresh->in_flight || fresh->closing);
  EXPECT_EQ(fresh->claim(), (StagingClaim{session, StagingVerdict::None}));
}

}  // namespace
}  // namespace pelk::smb::adapter
