/*
 * Turns each action on a drive's Access tab into one HTTP request, or two for a load, and turns
 * what comes back into a PeopleState or a SettingsOutcome sentence for the tab. The public methods
 * build a path and a body and hand them to send, which passes a reply on only while the object
 * lives, so the reply handlers can use this. A load joins its two replies in a shared Pair, and
 * drivePeopleState makes one state of them. started_ and answered_ carry the order of loads from
 * one call to the next.
 */
#include "app/services/settings/live/live_settings_people.h"

#include <QPointer>

#include <memory>

#include "app/account/gateway_dispatch.h"
#include "app/services/settings/people/people_bodies.h"
#include "app/services/settings/people_outcome.h"

namespace pelk::app::views {
namespace {

using account::PeopleWire::Answer;

const char* const kNobodysAccess = "Nobody\u2019s access changed.";

std::string levelWord(DriveAccess level) { return std::string(driveAccessTitle(level)); }

}  // namespace

LiveDrivePeople::LiveDrivePeople(LiveControlPieces pieces, QObject* parent)
    : QObject(parent), pieces_(std::move(pieces)) {
  // With no context from the caller this object stands in, so the pieces carry one from here on.
  if (!pieces_.context) pieces_.context = this;
}

void LiveDrivePeople::send(const std::string& method, const std::string& path, const std::optional<nlohmann::json>& body,
                           const account::QueryItems& query, const std::string& purpose,
                           std::function<void(const Answer&)> done) {
  // The reply can come after this object is destroyed. The QPointer is null by then and the check
  // in the callback drops the reply; the handlers passed in as done capture a plain this and rely
  // on that check.
  QPointer<LiveDrivePeople> self(this);
  account::sendPeopleRequest(pieces_.peopleSide(), method, path, body, query, kNotOnTeam, purpose,
                             [self, done = std::move(done)](Answer answer) {
                               if (self) done(answer);
                             });
}

void LiveDrivePeople::loadDrivePeople(const std::string& drive, std::function<void(const PeopleState&)> loaded) {
  const std::optional<std::string> org = pieces_.orgID();
  if (!org) {
    // Posted rather than called here, so the caller hears back after this method has returned, as
    // it does when requests are sent. This path takes no load number and leaves the order of other
    // loads alone.
    account::postTo(this, [loaded = std::move(loaded)] {
      loaded(PeopleState{PeopleState::Failed{"Sign in to see who can open this drive."}});
    });
    return;
  }
  // Numbers start at 1 for each drive, so a fresh Answered entry, whose number is 0, cannot
  // outrank a real load.
  const uint64_t number = ++started_[drive];
  // Both pages are asked at once; the answer waits for both.
  struct Pair {
    std::optional<Answer> drive, team;
  };
  // Shared by both reply handlers, since they run after this method has returned and either may
  // come first.
  auto pair = std::make_shared<Pair>();
  auto settle = [this, pair, drive, number, loaded = std::move(loaded)] {
    // Runs once per reply. The first one finds the other half empty and stops here, so loaded is
    // called on the second.
    if (!pair->drive || !pair->team) return;
    Answered& latest = answered_[drive];
    // With loads 1 and 2 under way and 2 settled first, latest.number is 2; when 1 settles, 2 > 1
    // holds and its caller gets the state of load 2. In the other order the state of 1 is stored,
    // then replaced by that of 2.
    if (latest.number > number) return loaded(latest.state);  // a later load answered first
    // A Failed state is stored like any other, so an older load that settles afterwards is
    // answered with that failure too.
    latest = {number, drivePeopleState(drive, *pair->drive, *pair->team)};
    loaded(latest.state);
  };
  send("GET", "/v1/drives/" + segment(drive) + "/people", std::nullopt, {}, "read who can open a drive",
       [pair, settle](const Answer& a) {
         pair->drive = a;
         settle();
       });
  send("GET", "/v1/orgs/" + segment(*org) + "/people", std::nullopt, {}, "read the team",
       [pair, settle](const Answer& a) {
         pair->team = a;
         settle();
       });
}

// The drive's reply alone decides between Loaded, Failed and Unavailable. The team's reply only
// fills the roster, so a failed team request still gives a Loaded state.
PeopleState LiveDrivePeople::drivePeopleState(const std::string& drive, const Answer& driveAnswer,
                                              const Answer& teamAnswer) const {
  const std::string name = pieces_.driveName(drive);
  const std::string unread = "Who can open " + name + " couldn\u2019t be read. Nobody\u2019s access changed.";
  // A refusal brings its own sentence, which is shown as it is.
  if (const auto* refused = std::get_if<Answer::Refused>(&driveAnswer.value)) {
    return {PeopleState::Failed{refused->sentence}};
  }
  if (const auto* bare = std::get_if<Answer::Bare>(&driveAnswer.value)) {
    switch (*bare) {
      case Answer::Bare::offline:
        return {PeopleState::Failed{"You\u2019re offline, so who can open " + name +
                                    " can\u2019t be read. It shows again when you\u2019re back."}};
      case Answer::Bare::signIn:
        return {PeopleState::Failed{"Sign in again to see who can open " + name + "."}};
      case Answer::Bare::unavailable:
        return {PeopleState::Unavailable{
            "Who can open this drive arrives in a later version of PELK DRIVE. Nobody\u2019s access changed."}};
      case Answer::Bare::freshSignIn:
        return {PeopleState::Failed{unread}};
    }
  }
  const auto* ok = std::get_if<Answer::Ok>(&driveAnswer.value);
  if (!ok) return {PeopleState::Failed{unread}};  // a conflict or a failure
  const std::optional<account::PeopleWire::DrivePage> page = account::PeopleWire::readDrivePage(ok->body);
  if (!page) {
    pieces_.log.error("GET drive people answered %ld bytes that do not parse", static_cast<long>(ok->body.size()));
    return {PeopleState::Failed{unread}};
  }
  DrivePeople people = DrivePeople::fromPage(*page, pieces_.now());
  const auto* teamOk = std::get_if<Answer::Ok>(&teamAnswer.value);
  // Empty both when the team request failed and when its body does not parse. The log line below
  // tells the two apart: it says ok for a body that arrived but could not be read.
  const std::optional<account::PeopleWire::OrgPage> team =
      teamOk ? account::PeopleWire::readOrgPage(teamOk->body) : std::nullopt;
  // Without a team page the roster stays as fromPage left it. For a guest view that passes
  // silently; otherwise it is logged.
  if (team) {
    people.roster = teamMembers(*team);
  } else if (!people.guestView) {
    pieces_.log.error(
        "the team list could not be read (%{public}s), so Add people has nobody to pick and Who can open names nobody",
        teamOk ? std::string("ok") : teamAnswer.logToken());
  }
  return {PeopleState::Loaded{std::move(people)}};
}

void LiveDrivePeople::changeAccess(const PersonAccess& person, const std::string& drive, DriveAccess level,
                                   std::optional<PeopleDate> ends, Reply answer) {
  // The first name is copied into the handler now, because person is a reference to the caller's
  // object and may be gone when the reply comes.
  send("PATCH", "/v1/drives/" + segment(drive) + "/people/" + segment(person.id),
       changeAccessBody(level, ends, person.grantID), {}, "change someone's access",
       [this, first = person.firstName(), drive, level, answer = std::move(answer)](const Answer& a) {
         answer(changedAccessOutcome(a, first, level, pieces_.driveName(drive)));
       });
}

void LiveDrivePeople::addPeople(const std::vector<TeamMember>& people, const std::string& drive, DriveAccess level,
                                std::optional<PeopleDate> ends, Reply answer) {
  std::vector<std::string> ids;
  for (const TeamMember& m : people) ids.push_back(m.id);
  // One person is named, several are counted: three give "3 people". people[0] is read only when
  // the size is exactly one.
  const std::string who = people.size() == 1 ? people[0].name : std::to_string(people.size()) + " people";
  send("POST", "/v1/drives/" + segment(drive) + "/people", addPeopleBody(ids, level, ends), {}, "add people to a drive",
       [this, who, drive, level, answer = std::move(answer)](const Answer& a) {
         answer(answerOutcome(a, "Added. " + who + " can open " + pieces_.driveName(drive) + " at " + levelWord(level) + ".",
                              "Nobody was added."));
       });
}

void LiveDrivePeople::removeFromDrive(const PersonAccess& person, const std::string& drive, Reply answer) {
  account::QueryItems query;
  // The grant the caller knows of goes along as a query item. With no grant the query stays empty
  // and the request names only the drive and the person.
  if (person.grantID) query.emplace_back("expect_grant_id", *person.grantID);
  send("DELETE", "/v1/drives/" + segment(drive) + "/people/" + segment(person.id), std::nullopt, query,
       "remove someone's access", [this, first = person.firstName(), drive, answer = std::move(answer)](const Answer& a) {
         const std::string name = pieces_.driveName(drive);
         if (const auto* ok = std::get_if<Answer::Ok>(&a.value)) {
           // The row as it stands after the removal: a level left means the team still opens it.
           const auto row = account::PeopleWire::readDriveRow(ok->body);
           // A row that does not parse and a level that levelFromWire does not map both give
           // nullopt, and control falls through to the plain removal sentence below. When a level
           // is left, that sentence would be untrue, since the person can still open the drive.
           if (const std::optional<DriveAccess> left = row ? levelFromWire(row->level) : std::nullopt) {
             return answer(SettingsOutcome::done("Removed what you added. " + first + " still opens " + name + " at " +
                                                 levelWord(*left) + ", as part of the team."));
           }
         }
         // Reached by an Ok reply with no level left and by every reply that is not Ok, so both
         // the success and the failure text are handed over.
         answer(answerOutcome(a, "Removed. " + first + " can\u2019t open " + name + " any more.", kNobodysAccess));
       });
}

void LiveDrivePeople::setWhoCanOpen(const std::string& drive, WhoCanOpen who, Reply answer) {
  // The handler keeps who because the success sentence depends on the choice that was sent:
  // everyone gives the sentence about the team, and any other value the one about people you add.
  send("PUT", "/v1/drives/" + segment(drive) + "/who-can-open", whoCanOpenBody(who), {}, "change who can open a drive",
       [this, drive, who, answer = std::move(answer)](const Answer& a) {
         const std::string name = pieces_.driveName(drive);
         answer(answerOutcome(a,
                              who == WhoCanOpen::everyone ? "Saved. Everyone on the team can open " + name + " now."
                                                          : "Saved. Only people you add can open " + name + " now.",
                              kNobodysAccess));
       });
}

}  // namespace pelk::app::views
