/*
 * Builds the team page's model from plain values and turns the page's actions into calls on the
 * live team. teamModel copies the loaded model, adjusts its organization and phase, and rebuilds
 * the tiles through teamDrive. The actions that change a member go through teamRequest, which
 * queues a task and hands the request to runTeamAction, while selecting a member acts at once.
 * teamActions binds these and the window's own functions into one set of callbacks.
 */
#include "app/services/settings/live/places_team.h"

#include <QPointer>
#include <QString>

#include "app/account/gateway_dispatch.h"
#include "app/design/labels/drive_colour.h"
#include "app/spine/mounting/drive_colours.h"
#include "app/services/settings/model/team_role.h"

namespace pelk::app::views {
namespace {

constexpr const char* kNoTeam = "your team";

// A team request as a task of its own on the GUI thread: `request` gets the member and the reply
// runTeamAction waits for.
void teamRequest(LiveTeam& live, std::function<void(LiveTeam&, LiveTeam::Reply)> request) {
  // The task runs later, and a QPointer turns null once the live team is destroyed. It is tested
  // when the task starts and again when the request is called, since the first test says nothing
  // of a later moment.
  QPointer<LiveTeam> kept(&live);
  account::postTo(&live, [kept, request = std::move(request)] {
    if (!kept) return;
    LiveTeam& team = *kept;
    team.runTeamAction([kept, request](LiveTeam::Reply reply) {
      if (kept) request(*kept, std::move(reply));
    });
  });
}

// The role a text names in any case, or none: the shared reading takes any other text for a
// Member, which here would demote an Admin nobody meant to change.
std::optional<TeamRole> namedRole(const std::string& text) {
  std::string lower = text;
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  const TeamRole read = teamRoleFromText(lower);
  // Comparing the role's raw value with the text proves the match: "boss" reads as Member, whose
  // "member" differs from "boss", so no role is named. Only case is folded, so "admin " with its
  // trailing space names none either.
  if (rawValue(read) != lower) return std::nullopt;
  return read;
}

}  // namespace

TeamDrive teamDrive(const TeamMount& mount, const std::vector<TeamDrive>& known) {
  TeamDrive drive;
  drive.id = mount.id;
  drive.name = mount.name;
  if (const auto art = mounting::driveColourArtName(QString::fromStdString(mount.colour)))
    drive.image = "image://drivecolour/" + art->toStdString();
  // Decided apart from the picture: "Burnt-Copper" keeps its own spelling here while its picture
  // is burntcopper, and "mauve" gets the fallback colour and no picture.
  drive.colour = design::driveColour(mount.colour) ? mount.colour : LiveTeam::kDriveColour;
  drive.everyone = true;
  // Only the access flag comes from the loaded team; the name and colour stay the mount's.
  for (const TeamDrive& k : known) {
    if (k.id == mount.id) {
      drive.everyone = k.everyone;
      break;
    }
  }
  return drive;
}

TeamPeopleModel teamModel(const TeamPeopleModel& team, const std::optional<std::string>& sessionOrg, bool online,
                          const std::vector<TeamMount>& mounts) {
  TeamPeopleModel model = team;
  if (model.org.empty() || model.org == kPlaceholderOrg) model.org = sessionOrg.value_or(kNoTeam);
  // What was loaded is shown as offline; a failure or a refusal keeps its sentence.
  if (!online && model.phase == SharePhase::ready) model.phase = SharePhase::offline;
  // Access flags are looked up in team.drives, the untouched input, so emptying the copy first
  // loses nothing.
  model.drives.clear();
  for (const TeamMount& mount : mounts) model.drives.push_back(teamDrive(mount, team.drives));
  return model;
}

void selectMember(LiveTeam& live, const std::optional<std::string>& id) { live.select(id); }

void setMemberRole(LiveTeam& live, const TeamMember& member, const std::string& role) {
  // The id and name are copied because the caller's member may be gone when the task runs.
  teamRequest(live, [id = member.id, name = member.name, role](LiveTeam& team, LiveTeam::Reply reply) {
    const std::optional<TeamRole> named = namedRole(role);
    if (!named) {
      // Answered through reply, so runTeamAction still shows the failure and reloads.
      reply(SettingsOutcome::failed("Nobody\u2019s role changed."));
      return;
    }
    team.setRole(id, name, *named, std::move(reply));
  });
}

void setMemberLinks(LiveTeam& live, const TeamMember& member, bool on) {
  teamRequest(live, [id = member.id, name = member.name, on](LiveTeam& team, LiveTeam::Reply reply) {
    team.setMakesLinks(id, name, on, std::move(reply));
  });
}

void removeMember(LiveTeam& live, const TeamMember& member) {
  live.deselect();
  teamRequest(live, [id = member.id, name = member.name](LiveTeam& team, LiveTeam::Reply reply) {
    team.removeMember(id, name, std::move(reply));
  });
}

void suspendMember(LiveTeam& live, const TeamMember& member, bool on) {
  teamRequest(live, [id = member.id, name = member.name, on](LiveTeam& team, LiveTeam::Reply reply) {
    team.setSuspended(id, name, !on, std::move(reply));
  });
}

void retryTeam(LiveTeam& live) {
  QPointer<LiveTeam> kept(&live);
  // Calls loadTeam directly, not through runTeamAction, so the last action's outcome stays on
  // show.
  account::postTo(&live, [kept] {
    if (kept) kept->loadTeam();
  });
}

TeamActions teamActions(LiveTeam& live, TeamWindow window) {
  LiveTeam* team = &live;
  TeamActions act;
  // Each window function is copied into its callback and tested there, since calling an empty
  // std::function throws.
  act.invite = [invite = window.invite] {
    if (invite) invite();
  };
  act.select = [team](const std::optional<std::string>& id) { selectMember(*team, id); };
  act.setRole = [team](const TeamMember& m, const std::string& role) { setMemberRole(*team, m, role); };
  act.setLinks = [team](const TeamMember& m, bool on) { setMemberLinks(*team, m, on); };
  // Given an empty body, not left unset, so the page can call it like the others.
  act.askRemove = [](const std::optional<TeamMember>&) {};
  act.remove = [team](const TeamMember& m) { removeMember(*team, m); };
  act.suspend = [team](const TeamMember& m, bool on) { suspendMember(*team, m, on); };
  act.driveAccess = [openDrive = window.openDrive](const TeamDrive& drive) {
    if (openDrive) openDrive(drive.id, DriveTab::access);
  };
  act.transfer = [transfer = window.transfer] {
    if (transfer) transfer();
  };
  act.retry = [team] { retryTeam(*team); };
  return act;
}

void openPerson(SettingsNavigator* navigator, const std::string& id) {
  if (!navigator) return;
  // The tab and person are set before the ask, so a window acting on the ask finds both in place.
  navigator->setTeam(TeamTab::people);
  navigator->setPerson(id);
  navigator->ask(WindowAsk{WindowAsk::Person{id}});
}

}  // namespace pelk::app::views
