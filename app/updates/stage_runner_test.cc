/*
 * Runs runStages with stages that answer synchronously on a hand-driven clock, then checks the
 * verdict, the order of calls and the lines given to the sink. Stages and the finishing callback
 * append to one list, the sink to another, and both keep growing if a test runs more than once.
 */
#include "app/updates/stage_runner.h"

#include <gtest/gtest.h>

namespace pelk::app::updates {
namespace {

using S = SwapStage;

// Stages that answer at once with the outcome given, each taking `ms` on the test's clock.
class Runner : public ::testing::Test {
 protected:
  NamedStage stage(S name, StageOutcome outcome, int64_t ms = 0) {
    return {name, [this, name, outcome, ms](StageDone done) {
              ran.push_back(stageName(name));
              // With ms = 7 the clock moves 7,999,999 ns, which the division by 1,000,000 turns
              // into 7; rounding would report 8.
              nanos += ms * 1'000'000 + 999'999;  // a part of a millisecond is dropped
              done(outcome);
            }};
  }
  std::vector<NamedStage> preparation(std::optional<S> failing = std::nullopt) {
    std::vector<NamedStage> out;
    for (auto s : kPreparationOrder) {
      // An empty optional equals no stage, so without an argument all of them answer ok.
      out.push_back(stage(s, s == failing ? StageOutcome::failed("x is still mounted: busy") : StageOutcome::ok("fine"), 2));
    }
    return out;
  }
  StagesRun runAll(NamedStage gate, std::vector<NamedStage> prep) {
    // Stays empty unless the callback fires. The fallback below holds a default verdict, which is
    // ready, so the EXPECT is what reveals a run that never answered.
    std::optional<StagesRun> got;
    runStages(
        std::move(gate), std::move(prep),
        [this](std::function<void(std::vector<StageReport>)> finished) {
          ran.push_back("finishing");
          // This report is handed over directly rather than through runStage, so finishing leaves
          // an entry in ran but no line in lines.
          finished({{S::cancelInstaller, StageOutcome::ok("no staged build was waiting"), 0}});
        },
        [this] { return nanos; }, [this](const std::string& line) { lines.push_back(line); },
        [&](StagesRun r) { got = std::move(r); });
    EXPECT_TRUE(got.has_value()) << "the stages answer at once";
    return got.value_or(StagesRun{});
  }

  int64_t nanos = 5'000'000'000;
  std::vector<std::string> ran;
  std::vector<std::string> lines;
};

TEST_F(Runner, AGateThatFailsStopsEverythingBeforeItStarts) {
  const auto run = runAll(stage(S::cancelInstaller, StageOutcome::failed("a staged build is waiting"), 7), preparation());
  EXPECT_EQ(run.verdict, (SwapVerdict{SwapVerdict::Kind::stageFailed, S::cancelInstaller, "a staged build is waiting"}));
  EXPECT_TRUE(run.finishing.empty());
  EXPECT_EQ(ran, std::vector<std::string>{"cancelInstaller"});
  EXPECT_EQ(lines, std::vector<std::string>{"cancelInstaller: FAILED after 7 ms -- a staged build is waiting"});
}

TEST_F(Runner, AStopAfterEjectStillRunsTheFinishing) {
  const auto run = runAll(stage(S::cancelInstaller, StageOutcome::ok("no staged build was waiting")), preparation(S::eject));
  EXPECT_EQ(run.verdict, (SwapVerdict{SwapVerdict::Kind::stageFailed, S::eject, "x is still mounted: busy"}));
  EXPECT_EQ(ran, (std::vector<std::string>{"cancelInstaller", "quiesce", "eject", "finishing"}));
  ASSERT_EQ(run.finishing.size(), 1u);
  EXPECT_EQ(lines, (std::vector<std::string>{"cancelInstaller: ok after 0 ms -- no staged build was waiting",
                                             "quiesce: ok after 2 ms -- fine",
                                             "eject: FAILED after 2 ms -- x is still mounted: busy"}));
}

TEST_F(Runner, AllFourInOrderAreReadyAndAWrongOrderIsNot) {
  EXPECT_EQ(runAll(stage(S::cancelInstaller, StageOutcome::ok("")), preparation()).verdict, SwapVerdict{});
  auto swapped = preparation();
  // Puts stopAgents ahead of eject. Every outcome is still ok, so only the order check can turn
  // this run down.
  std::swap(swapped[1], swapped[2]);
  EXPECT_EQ(runAll(stage(S::cancelInstaller, StageOutcome::ok("")), std::move(swapped)).verdict.kind,
            SwapVerdict::Kind::wiredWrong);
  // An empty preparation ends its walk on the first step with no reports, and the judgement treats
  // that as wrong wiring, not as success.
  EXPECT_EQ(runAll(stage(S::cancelInstaller, StageOutcome::ok("")), {}).verdict.text,
            "expected quiesce -> eject -> stopAgents -> confirmStopped, got nothing");
}

}  // namespace
}  // namespace pelk::app::updates
