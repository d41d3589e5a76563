// The safeguarded actions and the kinds of place where they are spent: the 18 actions with their
// tiers, and the seven kinds with the actions each may carry, the words of its refusal, and the
// names that enter log lines (the short name) and token messages (the qualified name).
// Thread-safety: constant tables; any thread.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <string_view>

namespace pelk::spine {

namespace Safeguard {

// In the order of the table the tiers are indexed by; the raw value of each is its name.
enum class Action {
  mount,
  ejectIdleDrive,
  reconnectIdle,
  collectDiagnostics,
  signOutThisMac,
  installUpdate,
  clearCache,
  reconnectWithBytesOwed,
  ejectWithFilesOpen,
  dropKeptOffline,
  signOutAnotherDevice,
  revokeThisMacEverywhere,
  revokeAnotherMacEverywhere,
  removeMacFromOrg,
  deleteDrive,
  removeMember,
  deleteOrg,
  billing,
};
inline constexpr size_t kActionCount = 18;

// Every action, in order.
std::span<const Action, kActionCount> allActions();
// The case name ("reconnectIdle").
std::string_view rawValue(Action action);
// The action of a case name; none for any other text.
std::optional<Action> actionFromRawValue(std::string_view raw);
// 0 runs without a question, 1 after a question with a cost, 2 after typing a name, 3 never.
int tier(Action action);

enum class Kind { ClearCache, Leave, SignOut, Eject, Restart, Revoke, RemoveMac };
inline constexpr size_t kKindCount = 7;

std::span<const Kind, kKindCount> allKinds();
// "Eject".
std::string_view shortName(Kind kind);
// "PELK_Drive.Safeguard.Eject".
std::string_view qualifiedName(Kind kind);
// The words naming the kind's work in a forged-token report ("an eject").
std::string_view spendPhrase(Kind kind);
// The actions the kind may ask for.
std::span<const Action> actions(Kind kind);
bool allows(Kind kind, Action action);
// The kinds whose work restarts the daemon agent (Leave, Restart).
bool restartsTheAgent(Kind kind);

}  // namespace Safeguard

}  // namespace pelk::spine
