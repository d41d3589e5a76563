// The alert column's decision and its lines as tables over the inputs that matter (which reaches
// are passed on, which inputs show the column whatever the disk and the extension say, the refusal
// hidden behind an open question, the session-ended line dropped under a reach that asks for
// sign-in), and the safeguard card made from each kind of question.
#include <gtest/gtest.h>

#include "app/views/main-window/model/alert_column.h"
#include "app/views/main-window/model/safeguard_confirm.h"

namespace pelk::app::views {
namespace {

using A = spine::Safeguard::Action;

// Each reach built here carries the same reason text, so two of them compare unequal only through
// their state or their refusal. States that are not denied keep the default refusal, other.
Reach reach(Reach::State state, Reach::Refusal refusal = Reach::Refusal::other) {
  Reach r;
  r.state = state;
  r.refusal = refusal;
  r.reason = "403 from the service";
  return r;
}

const Reach kExpired = reach(Reach::State::denied, Reach::Refusal::sessionExpired);
const Reach kRevoked = reach(Reach::State::denied, Reach::Refusal::deviceRevoked);
const Reach kNotThisOrg = reach(Reach::State::denied, Reach::Refusal::notThisOrg);
// Denied like the three above it, so the state alone cannot tell it apart. It is isTrouble that
// has to turn this one away in alertColumn.
const Reach kSignedOut = reach(Reach::State::denied, Reach::Refusal::signedOut);
const Reach kUnreachable = reach(Reach::State::unreachable);
const Reach kUnconfigured = reach(Reach::State::unconfigured);
const Reach kOnline = reach(Reach::State::online);

TEST(AlertColumn, OnlyADriveDeniedForTroubleIsPassedOnAndShowsTheColumnByItself) {
  const struct {
    const char* name;
    std::optional<Reach> current;
    std::optional<Reach> passed;
  } cases[] = {
      {"session expired", kExpired, kExpired},
      {"device revoked", kRevoked, kRevoked},
      {"not this organisation", kNotThisOrg, kNotThisOrg},
      {"denied for having signed out", kSignedOut, std::nullopt},
      {"unreachable", kUnreachable, std::nullopt},
      {"unconfigured", kUnconfigured, std::nullopt},
      {"online", kOnline, std::nullopt},
      {"no drive or no reach", std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    AlertInputs in;
    in.currentReach = c.current;
    const std::optional<AlertLines> column = alertColumn(in);
    // The passed value is used twice: whether it is set says whether there should be a column at
    // all, and its content is the reach that column must hold. Since no other input is set, the
    // reach alone decides in each row.
    EXPECT_EQ(column.has_value(), c.passed.has_value()) << c.name;
    if (column) {
      EXPECT_EQ(column->reach, c.passed) << c.name;
    }
  }
}

TEST(AlertColumn, WhatShowsTheColumnAndWhichLinesItHolds) {
  // The braces stop before agents, which therefore keeps its default of none. The rows with an
  // agent down have to spell out AlertLines in full.
  const auto lines = [](std::optional<Reach> r, bool ended, std::optional<std::string> refusal) {
    return std::optional<AlertLines>(AlertLines{std::move(r), ended, std::move(refusal)});
  };
  // No column and a column with empty lines are different results here. The disk-room and
  // extension rows expect lines(nullopt, false, nullopt), a column that is present but has nothing
  // in its own four fields, while the quiet rows expect nullopt.
  const struct {
    const char* name;
    AlertInputs in;
    std::optional<AlertLines> column;
  } cases[] = {
      {"nothing to say", {}, std::nullopt},
      {"the extension's status unknown or on", {.extensionOff = false}, std::nullopt},
      {"a refusal behind an open question", {.questionOpen = true, .refusal = "Type Studio exactly to continue."},
       std::nullopt},
      {"an open question without a refusal", {.questionOpen = true}, std::nullopt},
      {"the disk running out of room", {.roomMessage = "Studio is almost full."}, lines(std::nullopt, false, std::nullopt)},
      {"the extension switched off", {.extensionOff = true}, lines(std::nullopt, false, std::nullopt)},
      {"the session ended", {.sessionEnded = true}, lines(std::nullopt, true, std::nullopt)},
      {"a refusal with no question open", {.refusal = "This button asked the wrong question."},
       lines(std::nullopt, false, "This button asked the wrong question.")},
      {"the session ended, the disk and extension quiet", {.sessionEnded = true, .roomMessage = std::nullopt,
                                                            .extensionOff = false},
       lines(std::nullopt, true, std::nullopt)},
      {"a passed reach, the disk and extension quiet", {.currentReach = kRevoked}, lines(kRevoked, false, std::nullopt)},
      {"everything at once",
       {.sessionEnded = true, .refusal = "Nope.", .currentReach = kNotThisOrg, .roomMessage = "Full.", .extensionOff = true},
       lines(kNotThisOrg, true, "Nope.")},
      {"a reach asking for sign-in over an ended session", {.sessionEnded = true, .currentReach = kExpired},
       lines(kExpired, false, std::nullopt)},
      {"a reach kept back leaves the session-ended line", {.sessionEnded = true, .currentReach = kSignedOut},
       lines(std::nullopt, true, std::nullopt)},
      {"an agent down", {.agentsDown = "Not connected"},
       AlertLines{std::nullopt, false, std::nullopt, "Not connected"}},
      {"an agent down beside a refusal", {.refusal = "Nope.", .agentsDown = "Not connected"},
       AlertLines{std::nullopt, false, "Nope.", "Not connected"}},
  };
  for (const auto& c : cases) {
    // Whole values are compared, so a line that turns up uninvited fails a row just as a lost one
    // does. An ended session stays true beside kNotThisOrg, which does not ask for sign-in, but
    // becomes false beside kExpired, which does.
    EXPECT_EQ(alertColumn(c.in), c.column) << c.name;
  }
}

// Calls alertLines directly, without the filter and the nothing-to-say check of alertColumn, so
// the live-session and no-reach rows also yield lines to look at.
TEST(AlertLines, TheSessionEndedLineGivesWayToAReachThatAsksForSignIn) {
  const struct {
    const char* name;
    std::optional<Reach> reach;
    bool ended;
    bool endedLine;
  } cases[] = {
      {"expired reach, ended session: the reach line only", kExpired, true, false},
      {"revoked reach, ended session: the reach line only", kRevoked, true, false},
      {"another organisation's drive does not ask for sign-in", kNotThisOrg, true, true},
      {"no reach, ended session", std::nullopt, true, true},
      {"expired reach, live session", kExpired, false, false},
  };
  for (const auto& c : cases) {
    const AlertLines l = alertLines(c.reach, c.ended, std::nullopt);
    // For kRevoked with an ended session the expression is true && !true, hence false; for
    // kNotThisOrg it is true && !false, hence true. With a live session the first operand is false
    // and the reach does not matter.
    EXPECT_EQ(l.sessionEnded, c.endedLine) << c.name;
    // The giving way goes in one direction: the reach is handed through unchanged in each row,
    // whatever becomes of the ended line.
    EXPECT_EQ(l.reach, c.reach) << c.name;
  }
}

// Title, cost and verb speak of deleting a drive whatever action is passed, so a test that checks
// wording overwrites them first. The name is set for each action, including those whose card must
// not ask for it.
SafeguardQuestion question(A action) {
  SafeguardQuestion q;
  q.action = action;
  q.title = "Delete Design Team?";
  q.cost = "Its 1,204 files leave every computer of the team.";
  q.verb = "Delete Drive";
  q.name = "Design Team";
  return q;
}

// Without a question the refusal has no card to sit on, so even a refusal with text yields
// nothing.
TEST(SafeguardConfirm, NoQuestionNoCard) { EXPECT_EQ(safeguardConfirm(std::nullopt, "A refusal."), std::nullopt); }

TEST(SafeguardConfirm, TheQuestionBecomesADestructiveCardWithItsRefusalAsAWarning) {
  SafeguardQuestion q = question(A::ejectWithFilesOpen);
  q.title = "Eject Design Team?";
  q.cost = "3 files are open in tail, gedit.";
  q.verb = "Eject Anyway";
  q.alternate = "Wait";
  SettingsConfirm want;
  want.title = "Eject Design Team?";
  want.body = "3 files are open in tail, gedit.";
  want.verb = "Eject Anyway";
  // No field set on the question carries this word; the card gets it from safeguardConfirm.
  want.cancel = "Cancel";
  want.alternate = "Wait";
  want.destructive = true;
  EXPECT_EQ(safeguardConfirm(q, ""), want);

  // The same expected card is used again with one field changed, so a refusal may add its line and
  // alter nothing else. The empty refusal above stands for none and must not add an empty line.
  want.extra = {"Type Design Team exactly to continue."};
  EXPECT_EQ(safeguardConfirm(q, "Type Design Team exactly to continue."), want);
}

TEST(SafeguardConfirm, AQuestionWithoutAVerbShowsItsTitleOnTheMainButton) {
  SafeguardQuestion q = question(A::ejectWithFilesOpen);
  q.title = "Eject Studio?";
  // Removes the verb that question() filled in. An absent verb is the case here, not an empty one.
  q.verb.reset();
  const auto c = safeguardConfirm(q, "");
  // Stops the test when there is no card, because the lines below dereference it.
  ASSERT_TRUE(c);
  EXPECT_EQ(c->verb, "Eject Studio?");
  EXPECT_EQ(c->alternate, std::nullopt);
}

TEST(SafeguardConfirm, OnlyDeletingADriveAndGraverActionsAskForTheName) {
  const struct {
    A action;
    bool typed;
  } cases[] = {
      {A::mount, false},          {A::clearCache, false},    {A::ejectWithFilesOpen, false},
      {A::removeMacFromOrg, false}, {A::deleteDrive, true},  {A::removeMember, true},
      {A::deleteOrg, true},       {A::billing, true},
  };
  // The question is the same in each row but for its action, so a change in the result can come
  // only from the action.
  for (const auto& c : cases) {
    const auto confirm = safeguardConfirm(question(c.action), "");
    ASSERT_TRUE(confirm);
    // A card that asks for typing must carry the exact name to type, here "Design Team" from
    // question(), and the others must carry none. The optional is spelled out because the two arms
    // of the conditional need a common type.
    EXPECT_EQ(confirm->typeName, c.typed ? std::optional<std::string>("Design Team") : std::nullopt)
        << spine::Safeguard::rawValue(c.action);
  }
}

}  // namespace
}  // namespace pelk::app::views
