// What a person's card offers the viewer: whether they may manage the member, which roles the
// rail lets them pick and why a refused one is refused, the notes, the guest section, the keys and
// the card's menu. Everything is decided from the viewer's role word, the member's role word and
// `you` flag, and the page's phase.
//
// Thread-safety: pure.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app/services/settings/live/live_settings_team.h"

namespace pelk::app::views {

// The viewer runs the team, the member is someone else and not the Owner, an Admin only for the
// Owner, and the roster is current (`ready`).
bool canManage(const TeamPeopleModel& model, const TeamMember& member);
// A role word the rail lets the viewer pick for the member.
bool roleAllowed(const TeamPeopleModel& model, const TeamMember& member, const std::string& role);
// Why the rail refuses a segment, the cause that holds: the viewer's own card; a roster that is not
// current; else that only the Owner makes or changes Admins.
std::string roleWhy(const TeamPeopleModel& model, const TeamMember& member);

struct RoleChoice {
  std::string role;
  std::string label;
  bool allowed = false;
  bool operator==(const RoleChoice&) const = default;
};
// ("guest", "Guest"), ("member", "Member"), ("admin", "Admin"), each with whether it may be picked.
std::vector<RoleChoice> roleChoices(const TeamPeopleModel& model, const TeamMember& member);

// One entry of the card's context menu. `action` is "copyEmail", "role:<word>", "allowLinks",
// "stopLinks", "suspend", "undoSuspend" or "remove"; a menu "Change role" holds `entries`.
struct CardMenuEntry {
  std::string title;
  std::string symbol;
  std::string action;
  bool enabled = true;
  bool destructive = false;
  bool divider = false;  // a divider stands before it
  std::vector<CardMenuEntry> entries;
  bool operator==(const CardMenuEntry&) const = default;
};

struct CardControls {
  bool rail = false;       // the role rail; else the role mark
  std::vector<RoleChoice> choices;
  std::string why;  // the refused segments' reason; empty when none is refused
  bool adminNote = false;  // "Making someone an Admin asks you to sign in again."
  bool drivesNote = false; // "Change what someone opens on the drive itself, under Access."
  bool guest = false;      // the guest section
  std::string linksLine;
  bool linksSwitch = false;  // the share-link switch may be moved
  bool keys = false;         // Suspend / Undo suspend and Remove from
  std::string suspendKey;
  std::string removeKey;
  bool onlyOwnerChangesAdmin = false;  // "Only the Owner changes an Admin."
  std::vector<CardMenuEntry> menu;
  bool operator==(const CardControls&) const = default;
};

CardControls cardControls(const TeamPeopleModel& model, const TeamMember& member);

}  // namespace pelk::app::views
