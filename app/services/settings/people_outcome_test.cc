#include "app/services/settings/people_outcome.h"

#include <gtest/gtest.h>

namespace pelk::app::views {
namespace {

using account::PeopleWire::Answer;
using account::PeopleWire::DriveRow;

TEST(PeopleOutcome, EveryAnswerEndsInItsSentence) {
  const std::string access = "Nobody\u2019s access changed.", added = "Nobody was added.";
  const struct {
    Answer answer;
    std::string tail;
    SettingsOutcome outcome;
  } rows[] = {
      {{Answer::Ok{"{}"}}, access, SettingsOutcome::done("Saved.")},
      {{Answer::Conflict{DriveRow{"id", {}, {}, {}, {}, "r", {}, {}, {}, {}, {}, {}, {}, {}}}}, access,
       SettingsOutcome::conflict("Someone changed this just now. Here\u2019s where it stands; check it, then save again.")},
      {{Answer::Conflict{std::nullopt}}, added,
       SettingsOutcome::conflict("Someone changed this just now. Here\u2019s where it stands; check it, then save again.")},
      {{Answer::Refused{"Only owners can."}}, access, SettingsOutcome::failed("Only owners can. Nobody\u2019s access changed.")},
      {{Answer::Failed{422}}, added, SettingsOutcome::failed("Something went wrong on our side. Nobody was added.")},
      {{Answer::Failed{0}}, access, SettingsOutcome::failed("Something went wrong on our side. Nobody\u2019s access changed.")},
      {{Answer::Bare::offline}, added,
       SettingsOutcome::offline(
           "You\u2019re offline. Nobody was added. What you picked is kept, so try again when you\u2019re back.")},
      {{Answer::Bare::signIn}, access, SettingsOutcome::failed("Sign in again to save. Nobody\u2019s access changed.")},
      {{Answer::Bare::freshSignIn}, added,
       SettingsOutcome::failed("That needs a sign-in from the last 10 minutes. Nobody was added.")},
      {{Answer::Bare::unavailable}, added,
       SettingsOutcome::notAvailableYet(
           "Who can open this drive arrives in a later version of PELK DRIVE. Nobody\u2019s access changed.")},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.answer.logToken());
    EXPECT_EQ(answerOutcome(r.answer, "Saved.", r.tail), r.outcome);
  }
}

}  // namespace
}  // namespace pelk::app::views
