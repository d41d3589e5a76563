// LiveTeam: the team page and the organization against the control plane. It keeps the team
// page's state (`team`): loaded from the team's people page and one people page per drive this
// device lists, so each member shows their level on every drive; and it carries out the team's
// actions (a member's role, a Guest's share links, a suspension, a removal), the organization's
// settings and guest device limit, and this device's sign-out.
//
// Team loads are numbered and only the latest one writes `team`: an earlier load that answers
// after it is dropped, so a slow page never puts back what a later action changed. A role change
// to Admin goes with the fresh sign-in's held token, and on a fresh-sign-in refusal asks for one
// sign-in and goes once more. The organization id is the signed-in record's; without one nothing
// is sent.
//
// Thread-safety: GUI thread only; answers come there, after the call has returned, and none come
// once the object has gone.
#pragma once

#include <QObject>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "app/account/control_plane.h"
#include "app/spine/tokens/action_token.h"
#include "app/services/settings/people/invite_fields.h"
#include "app/models/link_policy.h"
#include "app/models/share_phase.h"
#include "app/services/settings/people/team_member.h"
#include "app/services/settings/live/live_settings_gateway.h"
#include "app/services/settings/model/org_defaults.h"
#include "app/services/settings/model/org_state.h"
#include "app/services/settings/model/team_role.h"
#include "app/services/settings/settings_outcome.h"

namespace pelk::app::views {

// The team page's state. `sentence` goes with the failed and denied phases.
struct TeamPeopleModel {
  SharePhase phase = SharePhase::loading;
  std::string sentence;
  std::string org;     // the organization's name
  std::string viewer;  // the viewer's role word as the control plane spells it
  std::vector<TeamMember> members;
  std::vector<TeamDrive> drives;
  std::optional<std::string> selected;       // the member whose details are open
  std::optional<std::string> confirmRemove;  // the member a removal question is up for
  std::optional<SettingsOutcome> outcome;    // the last team action's
  bool operator==(const TeamPeopleModel&) const = default;
};

// What signing this device out needs of the devices model and the safeguards.
struct SignOutPieces {
  // This device as the devices list has it: none without a configuration, an id, or its row.
  std::function<std::optional<account::ControlPlane::Device>()> thisDevice;
  // The tier-0 step: its "tier 0, no prompt" line, the refusal cleared.
  std::function<void(spine::Safeguard::Action)> unprompted;
  std::function<void(const account::ControlPlane::Device&, const spine::SafeguardAnswer&)> signOut;
  std::function<bool()> online;
};

class LiveTeam : public QObject {
  Q_OBJECT

 public:
  using Reply = std::function<void(const SettingsOutcome&)>;
  // The colour of a drive the team page draws without its own.
  static constexpr const char* kDriveColour = "pitch";

  LiveTeam(LiveControlPieces pieces, SignOutPieces signOut, QObject* parent = nullptr);

  const TeamPeopleModel& team() const { return team_; }
  // Clears the last action's outcome (the page's close button).
  void clearOutcome();
  // Opens a member's details (none closes them) and clears the last outcome, which spoke of
  // whoever was open before.
  void select(std::optional<std::string> id);
  // Closes the member's details, the outcome kept (a removal's outcome is still to come).
  void deselect();

  // `done` runs once this load has written `team`, or was overtaken by a later one.
  void loadTeam(std::function<void()> done = {});
  // Runs the action, shows its outcome, then loads the team again.
  void runTeamAction(std::function<void(Reply)> action, std::function<void()> done = {});
  void setRole(const std::string& identity, const std::string& name, TeamRole role, Reply answer);
  void setMakesLinks(const std::string& identity, const std::string& name, bool on, Reply answer);
  // lift false suspends, true lifts the suspension.
  void setSuspended(const std::string& identity, const std::string& name, bool lift, Reply answer);
  void removeMember(const std::string& identity, const std::string& name, Reply answer);
  // The guest device limit read (unknown when it cannot be), and the Admins from a new roster read.
  void loadOrganization(std::function<void(const OrgState&)> loaded);
  void setGuestDeviceLimit(int64_t devices, Reply answer);
  void signOutThisDevice(Reply answer);

 signals:
  void changed();

 private:
  void setTeam(TeamPeopleModel team);
  void people(const std::string& method, const std::string& path, const std::optional<nlohmann::json>& body,
              const std::string& purpose, std::function<void(const account::PeopleWire::Answer&)> done);
  void later(Reply answer, SettingsOutcome outcome);

  LiveControlPieces pieces_;
  SignOutPieces signOut_;
  TeamPeopleModel team_;
  uint64_t loads_ = 0;
};

}  // namespace pelk::app::views
