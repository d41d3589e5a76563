#include "app/updates/live/take_over_question.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include "app/account/testing/qt_loop.h"
#include "app/spine/tokens/safeguards.h"
#include "app/updates/testing/manual_update_clock.h"
#include "app/updates/update_controller.h"

namespace pelk::app::updates {
namespace {

// Every stage answers ok at once; the ones that ran are kept in order.
struct PassingWorld {
  std::vector<SwapStage> ran;
  Stage stage(SwapStage s) {
    return {s, [this, s](std::function<void(StageOutcome)> done) {
              ran.push_back(s);
              done(StageOutcome::ok(std::string(stageName(s)) + " fine"));
            }};
  }
  SwapWorld world() {
    SwapWorld w;
    w.preparationStages = [this] {
      std::vector<Stage> out;
      for (auto s : kPreparationOrder) out.push_back(stage(s));
      return out;
    };
    w.restoreStage = [this](SwapStage s) { return stage(s); };
    return w;
  }
};

class TakeOverQuestionTest : public ::testing::Test {
 public:
  TakeOverQuestionTest() { account::testing::guiApp(); }
  std::unique_ptr<UpdateController> controller() {
    UpdateControllerServices s;
    s.clock = std::make_shared<testing::ManualUpdateClock>();
    s.world = world.world();
    s.copy = "/home/a/.local/opt/pelkDrive";
    s.checkTakeOver = takeOverAnswerChecks;
    return std::make_unique<UpdateController>(std::move(s));
  }
  static void settle() {
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
  }

  PassingWorld world;
  spine::Safeguards safeguards;
};

// With bytes owed the person reads what stays behind and answers; the answer's token checks out
// where the controller spends it, and the drives are switched over. The question comes once a run.
TEST_F(TakeOverQuestionTest, WithBytesOwedThePersonAnswersOnceARun) {
  auto updates = controller();
  Takeover::Trigger trigger;
  askTakeOver(safeguards, *updates, trigger, 1'500'000'000, false);
  ASSERT_TRUE(safeguards.pending().has_value());
  EXPECT_EQ(safeguards.pending()->action, spine::Safeguard::Action::reconnectWithBytesOwed);
  EXPECT_EQ(safeguards.pending()->question.cost, Takeover::explanation(1'500'000'000));
  EXPECT_TRUE(world.ran.empty());
  safeguards.confirm(false);
  settle();
  EXPECT_EQ(updates->takeOverNote(), "Your drives now run from this copy of PELK DRIVE.");
  EXPECT_EQ(world.ran.size(), 8u);  // the gate, the four preparation stages, the three finishing ones
  EXPECT_TRUE(trigger.offered);
  askTakeOver(safeguards, *updates, trigger, 1'500'000'000, false);
  EXPECT_FALSE(safeguards.pending().has_value());
}

// The card is titled as the Storage page's button that put it.
TEST_F(TakeOverQuestionTest, TheTitleSaysWhetherTheAgentsBelongToAnotherCopyOrToThisOneBeforeItMoved) {
  for (const auto& [moved, title] : {std::pair{false, "Use this copy"}, std::pair{true, "Reconnect from here"}}) {
    SCOPED_TRACE(title);
    auto updates = controller();
    Takeover::Trigger trigger;
    askTakeOver(safeguards, *updates, trigger, 2'000, moved);
    ASSERT_TRUE(safeguards.pending().has_value());
    EXPECT_EQ(safeguards.pending()->question.title, title);
    safeguards.cancel();
  }
}

TEST_F(TakeOverQuestionTest, WithNothingOwedItRunsWithoutAPrompt) {
  auto updates = controller();
  Takeover::Trigger trigger;
  askTakeOver(safeguards, *updates, trigger, 0, false);
  EXPECT_FALSE(safeguards.pending().has_value());
  settle();
  EXPECT_EQ(updates->takeOverNote(), "Your drives now run from this copy of PELK DRIVE.");
  EXPECT_EQ(world.ran.front(), SwapStage::cancelInstaller);
}

}  // namespace
}  // namespace pelk::app::updates
