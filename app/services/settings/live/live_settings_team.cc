/*
 * Turns control-plane answers into the team page's state, and settings actions into requests whose
 * answers become worded outcomes. State changes copy `team_`, edit the copy and hand it to
 * setTeam, which stores it and emits `changed`. Requests about people go through people(), which
 * drops an answer once the object is gone; the guest device limit goes through `pieces_.own()` and
 * guards itself. The setters don't touch `team_`: runTeamAction wraps such an action, puts its
 * outcome on the page and then reloads the roster. loadOrganization also ends in loadTeam, because
 * it takes the Admins from the members that load leaves behind.
 */
#include "app/services/settings/live/live_settings_team.h"

#include <QPointer>

#include <map>
#include <memory>

#include "app/account/gateway_dispatch.h"
#include "app/design/labels/role_mark.h"
#include "app/services/settings/people/drive_people.h"
#include "app/services/settings/people/people_bodies.h"
#include "app/services/settings/people_outcome.h"

namespace pelk::app::views {
namespace {

using account::ControlAnswer;
using account::PeopleWire::Answer;

}  // namespace

LiveTeam::LiveTeam(LiveControlPieces pieces, SignOutPieces signOut, QObject* parent)
    : QObject(parent), pieces_(std::move(pieces)), signOut_(std::move(signOut)) {
  if (!pieces_.context) pieces_.context = this;
}

// Emits without comparing old and new, so a write that changes nothing still signals. Callers pass
// a full model: a field they did not copy from `team_` would be lost.
void LiveTeam::setTeam(TeamPeopleModel team) {
  team_ = std::move(team);
  emit changed();
}

void LiveTeam::clearOutcome() {
  TeamPeopleModel next = team_;
  next.outcome.reset();
  setTeam(std::move(next));
}

// Selection and outcome change in one write, so listeners never see the new member beside the old
// member's outcome.
void LiveTeam::select(std::optional<std::string> id) {
  TeamPeopleModel next = team_;
  next.selected = std::move(id);
  next.outcome.reset();
  setTeam(std::move(next));
}

void LiveTeam::deselect() {
  TeamPeopleModel next = team_;
  next.selected.reset();
  setTeam(std::move(next));
}

// For answers known without a request. Posting keeps their timing like a network answer's: the
// caller's code after the call runs before the reply does.
void LiveTeam::later(Reply answer, SettingsOutcome outcome) {
  account::postTo(this, [answer = std::move(answer), outcome = std::move(outcome)] { answer(outcome); });
}

// The one way to the people endpoints. Because `done` is skipped when the object has gone,
// callbacks passed here may capture a plain `this`; callbacks handed to anything else need their
// own QPointer.
void LiveTeam::people(const std::string& method, const std::string& path, const std::optional<nlohmann::json>& body,
                      const std::string& purpose, std::function<void(const Answer&)> done) {
  QPointer<LiveTeam> self(this);
  account::sendPeopleRequest(pieces_.peopleSide(), method, path, body, {}, kNotOnTeam, purpose,
                             [self, done = std::move(done)](Answer answer) {
                               if (self) done(answer);
                             });
}

void LiveTeam::loadTeam(std::function<void()> done) {
  // An unset `signedIn` counts as signed out.
  const std::optional<account::SignedIn> record = pieces_.signedIn ? pieces_.signedIn() : std::nullopt;
  if (!record) {
    // Only phase and sentence change, so members from an earlier load stay in the model.
    TeamPeopleModel next = team_;
    next.phase = SharePhase::failed;
    next.sentence = "Sign in to see your team.";
    setTeam(std::move(next));
    if (done) account::postTo(this, std::move(done));
    return;
  }
  // The name and role from the sign-in record show at once. The phase is left alone, so a reload
  // does not throw the page back to loading.
  TeamPeopleModel started = team_;
  started.org = record->orgName;
  started.viewer = record->role;
  setTeam(std::move(started));

  // Taken before any request goes out. If load 4 starts while load 3 waits, `loads_` is 4 and load
  // 3 fails the comparison in settle, so it writes nothing.
  const uint64_t number = ++loads_;
  const std::vector<ListedDrive> drives = pieces_.drives ? pieces_.drives() : std::vector<ListedDrive>{};
  struct Gathered {
    size_t waiting = 0;
    std::optional<Answer> team;
    std::map<std::string, account::PeopleWire::DrivePage> pages;
  };
  auto gathered = std::make_shared<Gathered>();
  // One answer per drive plus the team page: 3 drives make 4. The full count is set before the
  // first request, so no early answer can bring it to zero.
  gathered->waiting = drives.size() + 1;
  // The callbacks hold copies of this lambda, but the copies share one Gathered through the
  // pointer, so they count down the same number.
  auto settle = [this, gathered, number, drives, orgName = record->orgName, done = std::move(done)] {
    if (--gathered->waiting > 0) return;
    if (number == loads_) {
      // Copied now and not when the load began, so a member selected or an outcome shown while the
      // requests were out is kept.
      TeamPeopleModel next = team_;
      // Safe to dereference: the count includes the team request, whose callback stores its answer
      // before it calls settle.
      const Answer& answer = *gathered->team;
      const std::string unread = "Who is on " + orgName + " couldn\u2019t be read. Nobody\u2019s access changed.";
      if (const auto* ok = std::get_if<Answer::Ok>(&answer.value)) {
        if (const auto page = account::PeopleWire::readOrgPage(ok->body)) {
          // A failed or unreadable drive page costs detail but not the load: with 5 drives and 3
          // pages the log says 2 and the team still becomes ready.
          if (gathered->pages.size() < drives.size()) {
            pieces_.log.error("%ld drives' people could not be read, so those drives show each person by role alone",
                              static_cast<long>(drives.size() - gathered->pages.size()));
          }
          // The role in the page just read replaces the one from the sign-in record.
          next.viewer = page->you.role;
          next.members = teamMembersWithGrants(*page, gathered->pages);
          next.drives.clear();
          for (const ListedDrive& d : drives) {
            const auto found = gathered->pages.find(d.id);
            // A drive without a page gives false here, the same as a drive whose page says
            // anything other than "added".
            const bool added = found != gathered->pages.end() && found->second.whoCanOpen == "added";
            next.drives.push_back(TeamDrive{d.id, d.name, std::nullopt, kDriveColour, !added});
          }
          next.phase = SharePhase::ready;
          // Otherwise the sentence of an earlier failure would stay beside a ready team.
          next.sentence.clear();
        } else {
          pieces_.log.error("GET org people answered %ld bytes that do not parse", static_cast<long>(ok->body.size()));
          next.phase = SharePhase::failed;
          next.sentence = unread;
        }
      } else if (const auto* refused = std::get_if<Answer::Refused>(&answer.value)) {
        next.phase = SharePhase::denied;
        next.sentence = refused->sentence;
      } else if (answer == Answer{Answer::Bare::offline}) {
        // What is shown stays; with nothing shown the page says why it is empty.
        if (!next.members.empty()) {
          next.phase = SharePhase::offline;
          next.sentence.clear();
        } else {
          next.phase = SharePhase::failed;
          next.sentence = "You\u2019re offline, so the team can\u2019t be read. It shows again when you\u2019re back.";
        }
      } else if (answer == Answer{Answer::Bare::unavailable}) {
        next.phase = SharePhase::unavailable;
        next.sentence.clear();
      } else {
        next.phase = SharePhase::failed;
        next.sentence = unread + " Try again.";
      }
      setTeam(std::move(next));
    }
    // Outside the number check, so a caller waiting on an overtaken load still hears back.
    if (done) done();
  };
  people("GET", "/v1/orgs/" + segment(record->orgID) + "/people", std::nullopt, "read the team",
         [gathered, settle](const Answer& a) {
           gathered->team = a;
           settle();
         });
  for (const ListedDrive& d : drives) {
    // The id is captured by value because `d` refers into a local list that is gone when the
    // answer comes.
    people("GET", "/v1/drives/" + segment(d.id) + "/people", std::nullopt, "read a drive's people",
           [gathered, settle, id = d.id](const Answer& a) {
             // A drive whose page cannot be had shows each person by role alone.
             if (const auto* ok = std::get_if<Answer::Ok>(&a.value)) {
               if (auto page = account::PeopleWire::readDrivePage(ok->body)) gathered->pages.emplace(id, std::move(*page));
             }
             // Runs for failures as well; a drive that skipped it would keep the count above zero
             // and the load would never finish.
             settle();
           });
  }
}

// The outcome is written before the reload starts, and loadTeam carries it along because it edits
// copies of `team_`. The reload runs after a failed action too.
void LiveTeam::runTeamAction(std::function<void(Reply)> action, std::function<void()> done) {
  QPointer<LiveTeam> self(this);
  // The action must answer once: `done` is moved out on the first answer, so a second would reload
  // with nothing to call.
  action([self, done = std::move(done)](const SettingsOutcome& outcome) mutable {
    if (!self) return;
    TeamPeopleModel next = self->team_;
    next.outcome = outcome;
    self->setTeam(std::move(next));
    self->loadTeam(std::move(done));
  });
}

// Sends the change once, and a second time only when the answer asks for a fresh sign-in and that
// yields a token. Whatever the second request answers is final, so there is no loop of prompts.
void LiveTeam::setRole(const std::string& identity, const std::string& name, TeamRole role, Reply answer) {
  const std::optional<std::string> org = pieces_.orgID();
  if (!org) return later(std::move(answer), SettingsOutcome::failed("Sign in again to save. Nobody\u2019s role changed."));
  const std::string path = "/v1/orgs/" + segment(*org) + "/people/" + segment(identity);
  const bool admin = role == TeamRole::admin;
  const std::string succeeded = "Saved. " + name + " is " + (admin ? "an" : "a") + " " +
                                design::roleTitle(rawValue(role)) + " now.";
  const char* const tail = "Nobody\u2019s role changed.";
  // Only making an Admin carries the proof of a fresh sign-in; no other change sends the token.
  const std::optional<std::string> held = admin && pieces_.fresh ? pieces_.fresh->heldToken() : std::nullopt;
  // The sign-in object is not owned here and may go while the first request is out, hence the
  // tracked pointer and the check on it below.
  QPointer<account::FreshSignIn> fresh(pieces_.fresh);
  people("PATCH", path, roleBody(role, held), "change someone's role",
         [this, path, role, admin, name, succeeded, tail, fresh, answer = std::move(answer)](const Answer& first) {
           if (first != Answer{Answer::Bare::freshSignIn} || !fresh) return answer(answerOutcome(first, succeeded, tail));
           // The token callback does not pass through people(), so it needs its own guard before
           // it sends again.
           QPointer<LiveTeam> self(this);
           fresh->token("Sign in again to make " + name + " an Admin",
                        [self, path, role, admin, first, succeeded, tail, answer](std::optional<std::string> token) {
                          if (!self) return;
                          // No token means nothing more was sent, so the first refusal is what
                          // gets reported.
                          if (!token) return answer(answerOutcome(first, succeeded, tail));
                          self->people("PATCH", path, roleBody(role, admin ? token : std::nullopt),
                                       "change someone's role", [succeeded, tail, answer](const Answer& second) {
                                         answer(answerOutcome(second, succeeded, tail));
                                       });
                        });
         });
}

// Sends just the one flag, for example {"can_make_links": true}, so the request says nothing about
// the person's role.
void LiveTeam::setMakesLinks(const std::string& identity, const std::string& name, bool on, Reply answer) {
  const std::optional<std::string> org = pieces_.orgID();
  if (!org) return later(std::move(answer), SettingsOutcome::failed("Sign in again to save. Nothing changed."));
  const std::string first = firstName(name);
  people("PATCH", "/v1/orgs/" + segment(*org) + "/people/" + segment(identity), nlohmann::json{{"can_make_links", on}},
         "change a Guest's share links", [first, on, answer = std::move(answer)](const Answer& a) {
           answer(answerOutcome(a, on ? "Saved. " + first + " can make share links." : "Saved. " + first + " can\u2019t make share links.",
                                "Nothing changed."));
         });
}

// `lift` picks the address, the purpose and the success text together: false posts to
// ".../suspend", true to ".../unsuspend". The failure text fits both directions, since either way
// access stays as it was.
void LiveTeam::setSuspended(const std::string& identity, const std::string& name, bool lift, Reply answer) {
  const std::optional<std::string> org = pieces_.orgID();
  if (!org) return later(std::move(answer), SettingsOutcome::failed("Sign in again to save. Nobody\u2019s access changed."));
  const std::string first = firstName(name);
  const std::string succeeded =
      lift ? name + " is back. " + first + " opens every drive " + first + " had before."
           : "Suspended " + name + ". " + first + " can\u2019t open anything on the team until you undo it.";
  people("POST", "/v1/orgs/" + segment(*org) + "/people/" + segment(identity) + (lift ? "/unsuspend" : "/suspend"),
         std::nullopt, lift ? "lift a suspension" : "suspend someone",
         [succeeded, answer = std::move(answer)](const Answer& a) {
           answer(answerOutcome(a, succeeded, "Nobody\u2019s access changed."));
         });
}

// Goes to the "/members/.../revoke" address and not under "/people/" like the other member
// actions, and sends an empty JSON object where suspending sends no body.
void LiveTeam::removeMember(const std::string& identity, const std::string& name, Reply answer) {
  const std::optional<std::string> org = pieces_.orgID();
  if (!org) return later(std::move(answer), SettingsOutcome::failed("Sign in again to save. Nobody was removed."));
  const std::string succeeded =
      "Removed " + name + " from the team. " + firstName(name) + "\u2019s devices are signed out of it.";
  people("POST", "/v1/orgs/" + segment(*org) + "/members/" + segment(identity) + "/revoke", nlohmann::json::object(),
         "remove someone from the team", [succeeded, answer = std::move(answer)](const Answer& a) {
           answer(answerOutcome(a, succeeded, "Nobody was removed."));
         });
}

// Runs in two steps, the limit and then the roster, and `loaded` is called after the second. An
// unreadable limit does not fail the page; only a missing sign-in gives the Failed state.
void LiveTeam::loadOrganization(std::function<void(const OrgState&)> loaded) {
  const std::optional<account::SignedIn> record = pieces_.signedIn ? pieces_.signedIn() : std::nullopt;
  if (!record) {
    account::postTo(this, [loaded = std::move(loaded)] {
      loaded(OrgState{OrgState::Failed{"Sign in to see your organization\u2019s settings."}});
    });
    return;
  }
  QPointer<LiveTeam> self(this);
  pieces_.own().request(
      "GET", "/v1/orgs/" + segment(record->orgID) + "/guest-mac-limit", std::nullopt, "read the guest device limit",
      [self, name = record->orgName, loaded = std::move(loaded)](const ControlAnswer& answer) {
        if (!self) return;
        std::optional<int64_t> limit;
        if (answer.kind == ControlAnswer::Kind::ok) {
          // With exceptions turned off, a malformed body parses to a discarded value, which is not
          // an object, so the next test rejects it.
          const nlohmann::json body = nlohmann::json::parse(answer.body, nullptr, false);
          // The order matters: indexing a const JSON object by a key it lacks is undefined, so
          // contains() comes first. A value such as "5" or 2.5 is not an integer and leaves the
          // limit unknown.
          if (body.is_object() && body.contains("guest_mac_limit") && body["guest_mac_limit"].is_number_integer()) {
            limit = body["guest_mac_limit"].get<int64_t>();
          }
        }
        if (!limit) self->pieces_.log.error("organization: the guest device limit could not be read, so it shows as unknown");
        OrgSettings settings;
        settings.name = name;
        settings.defaults = OrgDefaults{WhoCanOpen::everyone, std::nullopt, 90};
        settings.guestDevices = limit;
        settings.policy = LinkPolicy{true, LinkAudience::anyone, 30, false, false};
        settings.plan = "Team";
        // The Admins are the roster's: read it afresh, so the Plan tab never asks for an Admin the
        // team already has.
        self->loadTeam([self, settings = std::move(settings), loaded]() mutable {
          if (!self) return;
          // Reads whatever members the model holds once the load is done. A load that fails keeps
          // the earlier members, and the Admins then come from those.
          for (const TeamMember& m : self->team_.members) {
            if (teamRoleFromText(m.role) == TeamRole::admin) settings.admins.push_back(m.name);
          }
          loaded(OrgState{OrgState::Loaded{std::move(settings)}});
        });
      });
}

// Unlike the people actions, this maps the answer kinds to sentences itself. One device reads "1
// device", three read "3 devices".
void LiveTeam::setGuestDeviceLimit(int64_t devices, Reply answer) {
  const std::optional<account::SignedIn> record = pieces_.signedIn ? pieces_.signedIn() : std::nullopt;
  if (!record) return later(std::move(answer), SettingsOutcome::failed("Sign in again to save. Your choice is kept."));
  QPointer<LiveTeam> self(this);
  pieces_.own().request(
      "PUT", "/v1/orgs/" + segment(record->orgID) + "/guest-mac-limit", nlohmann::json{{"limit", devices}},
      "set the guest device limit", [self, devices, answer = std::move(answer)](const ControlAnswer& a) {
        if (!self) return;
        switch (a.kind) {
          case ControlAnswer::Kind::ok:
            return answer(SettingsOutcome::done("Saved. A Guest may use " + std::to_string(devices) + " device" +
                                                (devices == 1 ? "" : "s") + "."));
          case ControlAnswer::Kind::offline:
            return answer(SettingsOutcome::offline("Not saved. You\u2019re offline. Your choice is kept."));
          case ControlAnswer::Kind::answered:
            // The server's own wording is preferred when shownError yields one; the fixed sentence
            // is the fallback.
            if (a.status == 422) {
              return answer(SettingsOutcome::failed(shownError(a.error).value_or("That number can\u2019t be used. Nothing changed.")));
            }
            if (a.status == 403) {
              return answer(SettingsOutcome::failed(
                  "Only the Owner, on a device approved in this organization, changes this. Nothing changed."));
            }
            // Other statuses, a 500 for instance, leave the switch and share the general sentence
            // with the failed kind.
            break;
          case ControlAnswer::Kind::failed:
            break;
        }
        answer(SettingsOutcome::failed("Not saved. Nothing changed."));
      });
}

// Answers with a started outcome and does not wait for the sign-out to finish.
void LiveTeam::signOutThisDevice(Reply answer) {
  const std::optional<account::ControlPlane::Device> device = signOut_.thisDevice ? signOut_.thisDevice() : std::nullopt;
  if (!device) {
    return later(std::move(answer),
                 SettingsOutcome::failed("This device isn\u2019t listed yet. Sign out from Account, under My devices."));
  }
  const spine::Safeguard::Action action = spine::Safeguard::Action::signOutThisMac;
  // The unprompted step comes before the sign-out itself, and both are given the same action.
  if (signOut_.unprompted) signOut_.unprompted(action);
  // The answer is minted for this action and this device's id, the same device that is passed
  // beside it.
  if (signOut_.signOut) signOut_.signOut(*device, spine::mintAnswer(spine::Safeguard::Kind::SignOut, action, device->id));
  // With no `online` function the device is taken to be online. The result only chooses the
  // sentence; the sign-out has already been asked for.
  const bool online = !signOut_.online || signOut_.online();
  later(std::move(answer),
        SettingsOutcome::started(online ? "Signing out\u2026"
                                        : "You were offline, so the web may still list this device. Remove it from "
                                          "your devices when you\u2019re back."));
}

}  // namespace pelk::app::views
