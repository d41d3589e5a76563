/*
 * Answers each lookup about an action or a kind from two constant tables, with one row for each
 * enum value. Both row functions use the enum value itself as the index, so a table must follow
 * its enum's order. The kinds' rows point at the small action sets declared above them, and allows
 * searches those sets.
 */
#include "app/spine/tokens/safeguard.h"

#include <algorithm>

namespace pelk::spine::Safeguard {
namespace {

struct ActionRow {
  Action action;
  std::string_view raw;
  int tier;
};

// Row n must describe enum value n: clearCache is 6 and sits in the seventh row. The compiler
// rejects a row too many, but not two swapped rows, which would give each action the other's name
// and tier.
constexpr std::array<ActionRow, kActionCount> kActions{{
    {Action::mount, "mount", 0},
    {Action::ejectIdleDrive, "ejectIdleDrive", 0},
    {Action::reconnectIdle, "reconnectIdle", 0},
    {Action::collectDiagnostics, "collectDiagnostics", 0},
    {Action::signOutThisMac, "signOutThisMac", 0},
    {Action::installUpdate, "installUpdate", 0},
    {Action::clearCache, "clearCache", 1},
    {Action::reconnectWithBytesOwed, "reconnectWithBytesOwed", 1},
    {Action::ejectWithFilesOpen, "ejectWithFilesOpen", 1},
    {Action::dropKeptOffline, "dropKeptOffline", 1},
    {Action::signOutAnotherDevice, "signOutAnotherDevice", 1},
    {Action::revokeThisMacEverywhere, "revokeThisMacEverywhere", 1},
    {Action::revokeAnotherMacEverywhere, "revokeAnotherMacEverywhere", 1},
    {Action::removeMacFromOrg, "removeMacFromOrg", 1},
    {Action::deleteDrive, "deleteDrive", 2},
    {Action::removeMember, "removeMember", 2},
    {Action::deleteOrg, "deleteOrg", 3},
    {Action::billing, "billing", 3},
}};

// Taken from the table at compile time, so the list cannot differ from it.
constexpr std::array<Action, kActionCount> kAllActions = [] {
  std::array<Action, kActionCount> out{};
  for (size_t i = 0; i < kActionCount; ++i) out[i] = kActions[i].action;
  return out;
}();

// These sets have static storage because KindRow holds only a span over them. An action in none of
// them, such as deleteDrive, is refused by askChecked whatever the kind.
constexpr std::array<Action, 1> kClearCache{Action::clearCache};
constexpr std::array<Action, 2> kLeave{Action::signOutThisMac, Action::revokeThisMacEverywhere};
constexpr std::array<Action, 2> kSignOut{Action::signOutThisMac, Action::signOutAnotherDevice};
constexpr std::array<Action, 3> kEject{Action::ejectIdleDrive, Action::ejectWithFilesOpen, Action::installUpdate};
// installUpdate is in both the eject and the restart set, so an action alone does not determine
// its kind.
constexpr std::array<Action, 3> kRestart{Action::reconnectIdle, Action::reconnectWithBytesOwed, Action::installUpdate};
constexpr std::array<Action, 2> kRevoke{Action::revokeThisMacEverywhere, Action::revokeAnotherMacEverywhere};
constexpr std::array<Action, 1> kRemoveMac{Action::removeMacFromOrg};

struct KindRow {
  Kind kind;
  std::string_view short_name;
  std::string_view qualified;
  std::string_view phrase;
  std::span<const Action> actions;
  bool restarts;
};

// Same ordering rule as kActions: Eject is 3, so row(Kind::Eject) reads the fourth row. The last
// column decides whether ask turns the kind away and leaves it to askRestart.
constexpr std::array<KindRow, kKindCount> kKinds{{
    {Kind::ClearCache, "ClearCache", "PELK_Drive.Safeguard.ClearCache", "a cache clear", kClearCache, false},
    {Kind::Leave, "Leave", "PELK_Drive.Safeguard.Leave", "a restart for leaving this device", kLeave, true},
    {Kind::SignOut, "SignOut", "PELK_Drive.Safeguard.SignOut", "a sign-out", kSignOut, false},
    {Kind::Eject, "Eject", "PELK_Drive.Safeguard.Eject", "an eject", kEject, false},
    {Kind::Restart, "Restart", "PELK_Drive.Safeguard.Restart", "a restart", kRestart, true},
    {Kind::Revoke, "Revoke", "PELK_Drive.Safeguard.Revoke", "a revoke", kRevoke, false},
    {Kind::RemoveMac, "RemoveMac", "PELK_Drive.Safeguard.RemoveMac", "removing a device", kRemoveMac, false},
}};

constexpr std::array<Kind, kKindCount> kAllKinds{Kind::ClearCache, Kind::Leave,  Kind::SignOut,  Kind::Eject,
                                                 Kind::Restart,    Kind::Revoke, Kind::RemoveMac};

// There is no bounds check, so the value must be one of the declared enumerators.
const ActionRow& row(Action a) { return kActions[static_cast<size_t>(a)]; }
const KindRow& row(Kind k) { return kKinds[static_cast<size_t>(k)]; }

}  // namespace

std::span<const Action, kActionCount> allActions() { return kAllActions; }
std::string_view rawValue(Action action) { return row(action).raw; }
std::optional<Action> actionFromRawValue(std::string_view raw) {
  // The match is exact and case-sensitive, so "Mount" finds nothing.
  for (const auto& r : kActions)
    if (r.raw == raw) return r.action;
  return std::nullopt;
}
int tier(Action action) { return row(action).tier; }

std::span<const Kind, kKindCount> allKinds() { return kAllKinds; }
std::string_view shortName(Kind kind) { return row(kind).short_name; }
std::string_view qualifiedName(Kind kind) { return row(kind).qualified; }
std::string_view spendPhrase(Kind kind) { return row(kind).phrase; }
std::span<const Action> actions(Kind kind) { return row(kind).actions; }
bool allows(Kind kind, Action action) {
  auto set = actions(kind);
  return std::find(set.begin(), set.end(), action) != set.end();
}
bool restartsTheAgent(Kind kind) { return row(kind).restarts; }

}  // namespace pelk::spine::Safeguard
