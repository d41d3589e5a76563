#include "app/services/settings/people_outcome.h"

namespace pelk::app::views {

SettingsOutcome answerOutcome(const account::PeopleWire::Answer& answer, const std::string& succeeded,
                              const std::string& tail) {
  using Answer = account::PeopleWire::Answer;
  struct Sentence {
    const std::string& succeeded;
    const std::string& tail;
    SettingsOutcome operator()(const Answer::Ok&) const { return SettingsOutcome::done(succeeded); }
    SettingsOutcome operator()(const Answer::Conflict&) const {
      return SettingsOutcome::conflict("Someone changed this just now. Here\u2019s where it stands; check it, then save again.");
    }
    SettingsOutcome operator()(const Answer::Refused& r) const { return SettingsOutcome::failed(r.sentence + " " + tail); }
    SettingsOutcome operator()(const Answer::Failed&) const {
      return SettingsOutcome::failed("Something went wrong on our side. " + tail);
    }
    SettingsOutcome operator()(Answer::Bare b) const {
      switch (b) {
        case Answer::Bare::offline:
          return SettingsOutcome::offline("You\u2019re offline. " + tail +
                                          " What you picked is kept, so try again when you\u2019re back.");
        case Answer::Bare::signIn: return SettingsOutcome::failed("Sign in again to save. " + tail);
        case Answer::Bare::freshSignIn:
          return SettingsOutcome::failed("That needs a sign-in from the last 10 minutes. " + tail);
        case Answer::Bare::unavailable: break;
      }
      return SettingsOutcome::notAvailableYet(
          "Who can open this drive arrives in a later version of PELK DRIVE. Nobody\u2019s access changed.");
    }
  };
  return std::visit(Sentence{succeeded, tail}, answer.value);
}

SettingsOutcome changedAccessOutcome(const account::PeopleWire::Answer& answer, const std::string& firstName,
                                     DriveAccess level, const std::string& driveName) {
  const std::string saved =
      "Saved. " + firstName + " has " + std::string(driveAccessTitle(level)) + " on " + driveName + ".";
  return answerOutcome(answer, saved, "Nobody\u2019s access changed.");
}

}  // namespace pelk::app::views
