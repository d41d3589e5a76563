// The Recovery Kit entry's model on the GUI thread of a test program, over attempts the test holds
// and lets go and waits it moves by hand.
#include "app/models/recover_model.h"

#include <gtest/gtest.h>

#include <optional>

#include "app/account/testing/qt_loop.h"
#include "app/account/testing/scripted_requester.h"
#include "app/models/recover_drives.h"
#include "app/models/testing/held_attempts.h"
#include "app/models/testing/manual_waits.h"

namespace pelk::app::models {
namespace {

using account::testing::guiApp;
using account::testing::spinUntil;
using models::testing::HeldAttempts;
using models::testing::ManualWaits;
using ms = std::chrono::milliseconds;
using Phase = RecoverModel::Phase;
using DR = DriveRecovery::Refusal;

// Each test gets a fresh model over held attempts and hand-moved waits, so the test decides when a
// recovery ends and when time passes. A failed ASSERT inside a helper returns from the helper, not
// from the test that called it.
class RecoverModelTest : public ::testing::Test {
 protected:
  // Results are applied through the GUI thread's event loop, so the application must exist before
  // a model opens anything.
  void SetUp() override { guiApp(); }

  // Types, opens, and waits for the attempt to be on its worker.
  void openWith(const QString& typed, size_t nth = 1) {
    model.setTyped(typed);
    model.open();
    // `open` sets the phase before it returns, so this needs no loop; the worker's start is what
    // has to be waited for.
    ASSERT_EQ(model.phase(), Phase::Opening);
    // `nth` counts attempts over the whole test, so a test's second opening passes 2.
    ASSERT_TRUE(held->started(nth));
  }
  // Ends the attempt and runs the loop until its result is applied.
  void endWith(RecoverAttemptResult result) {
    held->end(std::move(result));
    // The result comes from the worker and is applied on this thread, so the loop has to run. The
    // wait ends at any phase other than Opening, so it waits for nothing if the model has already
    // left that phase.
    ASSERT_TRUE(spinUntil([&] { return model.phase() != Phase::Opening; }));
  }

  // The order of these members matters: the model is built from the first two, so they come before
  // it and are destroyed after it.
  std::shared_ptr<HeldAttempts> held = std::make_shared<HeldAttempts>();
  ManualWaits waits;
  RecoverModel model{held->attempt(), waits.factory()};
};

TEST_F(RecoverModelTest, EachResultGivesItsPhaseAndSentence) {
  struct Case {
    std::string what;
    RecoverAttemptResult result;
    Phase phase;
    std::string sentence;
    std::string opened;
    std::string closed;
  } cases[] = {
      {"two opened", DriveRecovery::Outcome{2, 0}, Phase::Opened, "",
       "You're back in. Your files weren't touched. 2 drives are open on this device.", ""},
      {"one opened, one still closed", DriveRecovery::Outcome{1, 1}, Phase::Opened, "",
       "You're back in. Your files weren't touched. 1 drive is open on this device.",
       "1 drive on this device is closed. They need a different key."},
      {"three still closed", DriveRecovery::Outcome{1, 3}, Phase::Opened, "",
       "You're back in. Your files weren't touched. 1 drive is open on this device.",
       "3 drives on this device are closed. They need a different key."},
      {"the letter U", Err(RecoverAttemptError{RecoveryKey::Refusal{RecoveryKey::Refusal::Character{"U", 1}}}),
       Phase::Refused, "The letter U isn't used in a Recovery Kit key. Check that character.", "", ""},
      {"a key that opens nothing", Err(RecoverAttemptError{DR{DR::OpensNoDrive{}}}), Phase::Refused,
       "That key doesn't open the drives on this device. If you made a newer Recovery Kit, use that one. Your files "
       "weren't touched.", "", ""},
      {"a recovery that failed", Err(RecoverAttemptError{DR{DR::Failed{"notConnected"}}}), Phase::Refused,
       "Recovery didn't start. Nothing changed. Your files weren't touched. Try again in a minute.", "", ""},
      {"no daemon client", Err(RecoverAttemptError{DaemonError{DaemonError::notConnected}}), Phase::Unreachable, "", "",
       ""},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    // The attempt is scripted, so the key need not be whole. The count of attempts runs on across
    // the cases, hence i + 1.
    openWith("2000Y-00000", i + 1);
    endWith(c.result);
    EXPECT_EQ(model.phase(), c.phase) << c.what;
    EXPECT_EQ(model.sentence().toStdString(), c.sentence) << c.what;
    EXPECT_EQ(model.openedLine().toStdString(), c.opened) << c.what;
    EXPECT_EQ(model.stillClosedLine().toStdString(), c.closed) << c.what;
    // Read before `retype`, so it is the result and not the return to typing that emptied the
    // field.
    EXPECT_EQ(model.typed(), QString()) << c.what << ": what was typed is cleared after every attempt";
    // The attempt got the text as typed, hyphen included: separators are left out of the count,
    // not out of the text handed over.
    EXPECT_EQ(held->given().back(), "2000Y-00000");
    model.retype();
    EXPECT_EQ(model.phase(), Phase::Typing);
  }
  EXPECT_EQ(model.silentLine().toStdString(),
            "PELK DRIVE's helper isn't answering, so nothing was tried. Your files weren't touched. Quit and reopen "
            "PELK DRIVE, then try again.");
}

// The count goes by characters as seen, not by code units: e with a combining accent, then x,
// gives 2, and the emoji, two UTF-16 units, gives 1. In "abc de-f" the space and the hyphen drop
// out of 8 characters, leaving 6.
TEST_F(RecoverModelTest, CountsCharactersLessWhiteSpaceAndHyphens) {
  const std::pair<QString, int> cases[] = {
      {QStringLiteral("abc de-f"), 6},
      {QStringLiteral(" - -\t\n"), 0},
      {QStringLiteral("ab\u00a0cd"), 4},
      {QStringLiteral("a\r\nb"), 2},
      {QStringLiteral("e\u0301x"), 2},
      {QStringLiteral("\U0001F511-"), 1},
      {QString(), 0},
  };
  for (const auto& [typed, count] : cases) {
    model.setTyped(typed);
    EXPECT_EQ(model.typedCount(), count) << typed.toStdString();
    // The phase stays Typing through the loop, so `canOpen` turns on the count alone.
    EXPECT_EQ(model.canOpen(), count > 0) << typed.toStdString();
  }
}

TEST_F(RecoverModelTest, NothingCountedOpensNothing) {
  model.setTyped(QStringLiteral(" -- - "));
  model.open();
  EXPECT_EQ(model.phase(), Phase::Typing);
  // Neither a slow mark nor an attempt was started, so `open` stopped before both.
  EXPECT_TRUE(waits.running().empty());
  EXPECT_TRUE(held->given().empty());
}

TEST_F(RecoverModelTest, ARecoveryPastThreeSecondsIsMarkedSlow) {
  openWith(QStringLiteral("2000Y"));
  EXPECT_FALSE(model.canOpen());
  // Opening again while it opens does nothing.
  model.open();
  // One short of the default 3000 ms; the single millisecond after it reaches the limit, which
  // pins the mark to its exact time.
  waits.advance(ms(2999));
  EXPECT_FALSE(model.slow());
  waits.advance(ms(1));
  EXPECT_EQ(model.phase(), Phase::Opening);
  EXPECT_TRUE(model.slow());
  endWith(DriveRecovery::Outcome{1, 0});
  EXPECT_FALSE(model.slow());
  // The second `open` above handed nothing over, so there is still one text.
  EXPECT_EQ(held->given().size(), 1u);

  // One that ends sooner is never marked.
  model.retype();
  openWith(QStringLiteral("2000Y"), 2);
  waits.advance(ms(1000));
  endWith(DriveRecovery::Outcome{1, 0});
  // The wait ended with its attempt. Were it still running, 1000 + 5000 ms would carry it past
  // 3000 and it could mark a finished recovery slow.
  EXPECT_TRUE(waits.running().empty());
  waits.advance(ms(5000));
  EXPECT_EQ(model.phase(), Phase::Opened);
  EXPECT_FALSE(model.slow());
}

TEST_F(RecoverModelTest, ClosingDuringARecoveryLetsItEndAndShowItsResult) {
  openWith(QStringLiteral("first key"));
  model.retype();  // the host's close
  // The first attempt is still held, but the phase no longer bars `open`, so a second can start.
  EXPECT_EQ(model.phase(), Phase::Typing);
  // Opened again and typed again: a second recovery beside the first.
  openWith(QStringLiteral("second key"), 2);
  endWith(Err(RecoverAttemptError{DR{DR::NothingWaiting{}}}));
  EXPECT_EQ(model.sentence().toStdString(), "No drive on this device is waiting for a key. Your files weren't touched.");
  // The phase is already Refused here, so the wait in `endWith` would return at once; the test
  // waits for Opened itself.
  held->end(DriveRecovery::Outcome{1, 0});
  ASSERT_TRUE(spinUntil([&] { return model.phase() == Phase::Opened; }));
  // The order is fixed because the first attempt had started before the second was opened.
  EXPECT_EQ(held->given(), (std::vector<std::string>{"first key", "second key"}));
}

TEST_F(RecoverModelTest, AModelThatGoesDropsItsResult) {
  // Separate from the fixture's, so this model can be destroyed while its attempt is still held.
  auto own = std::make_shared<HeldAttempts>();
  auto gone = std::make_unique<RecoverModel>(own->attempt(), waits.factory());
  gone->setTyped(QStringLiteral("2000Y"));
  gone->open();
  ASSERT_TRUE(own->started(1));
  gone.reset();
  // Its slow mark went with it, and its result is posted to a model that is no longer there.
  EXPECT_TRUE(waits.running().empty());
  waits.advance(ms(5000));
  // Lets the held attempt finish after the model is gone; the loop then runs whatever has been
  // posted.
  own->end(DriveRecovery::Outcome{1, 0});
  QCoreApplication::processEvents();
}

// The recovery itself, with a key that is refused before any daemon is asked.
TEST(RecoverModelRecovering, TheLetterURefusesAndEmptiesTheField) {
  guiApp();
  // Declared before the model because the attempt keeps a reference to it.
  account::testing::ScriptedRequester daemon;
  ManualWaits waits;
  RecoverModel model(
      [&daemon](const std::string& typed) -> RecoverAttemptResult {
        auto r = DaemonDriveKeys::recover(typed, daemon);
        if (r.ok()) return *r;
        // The error is a variant of its own; visiting it rebuilds whichever refusal it holds as
        // the model's error type.
        return Err(std::visit([](const auto& e) { return RecoverAttemptError{e}; }, r.error()));
      },
      waits.factory());
  model.setTyped(QStringLiteral("U"));
  model.open();
  ASSERT_TRUE(spinUntil([&] { return model.phase() != Phase::Opening; }));
  EXPECT_EQ(model.phase(), Phase::Refused);
  EXPECT_EQ(model.sentence().toStdString(), "The letter U isn't used in a Recovery Kit key. Check that character.");
  EXPECT_EQ(model.typed(), QString());
  // The key was refused while being read, so no request went out.
  EXPECT_TRUE(daemon.sent.empty());

  // A non-breaking space is left out of the count but is a bad character for the key.
  model.setTyped(QStringLiteral("2000Y\u00a000000"));
  EXPECT_EQ(model.typedCount(), 10);
  model.open();
  ASSERT_TRUE(spinUntil([&] { return model.phase() != Phase::Opening; }));
  // Five characters come before the space, so the parser puts it in group 5 / 5 + 1 = 2.
  EXPECT_EQ(model.sentence().toStdString(),
            "Group 2 has a character that isn't used in a Recovery Kit key. Check it against your Recovery Kit.");
}

}  // namespace
}  // namespace pelk::app::models
