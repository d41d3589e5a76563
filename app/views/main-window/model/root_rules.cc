/*
 * Turns a request and the window's present state into the next state, without opening or drawing
 * anything itself. A rule that moves the state takes it by value, edits that copy and returns it,
 * so the caller's state changes only when it stores the result. Drives to open come back as
 * indexes into the list that was passed in, so they hold only while that list is unchanged. Lookup
 * by id and the clearing of what covers the browser are small helpers shared between the rules.
 */
#include "app/views/main-window/model/root_rules.h"

#include <algorithm>
#include <type_traits>
#include <variant>

namespace pelk::app::views {
namespace {

std::optional<size_t> find(const std::vector<RootDrive>& drives, const std::string& id) {
  for (size_t i = 0; i < drives.size(); ++i)
    if (drives[i].id == id) return i;
  return std::nullopt;
}

void closeOverlays(RootState& state) {
  state.nav.overlay.reset();
  state.nav.cinema = false;
}

}  // namespace

// Any phase but signedIn shows it, even with the flag off, so a signed-out window after a finished
// first run still gets the gate.
bool showsFirstRun(AccountPhase account, bool firstRunActive) {
  return account != AccountPhase::signedIn || firstRunActive;
}

bool armFirstRun(AccountPhase account, bool storageAsked, bool firstRunActive) {
  if (account != AccountPhase::signedIn && !storageAsked) return true;
  return firstRunActive;
}

RootState finishFirstRun(RootState state, FirstRunExit exit) {
  state.firstRunActive = false;
  switch (exit) {
    case FirstRunExit::done:
      break;
    case FirstRunExit::tour:
      state.tour = 0;
      break;
    case FirstRunExit::makeDrive:
      closeOverlays(state);
      state.creating = true;
      break;
  }
  return state;
}

RootState tourNext(RootState state) {
  // Clamped before the step, so a negative card goes to 1.
  if (state.tour) state.tour = std::max(0, *state.tour) + 1;
  return state;
}

RootState tourBack(RootState state) {
  if (state.tour) state.tour = std::max(0, *state.tour - 1);
  return state;
}

RootState closeTour(RootState state) {
  state.tour.reset();
  return state;
}

RootOutcome show(const WindowAsk& ask, RootState state, const std::vector<RootDrive>& drives,
                 const std::optional<std::string>& shown) {
  closeOverlays(state);
  RootOutcome out;
  std::visit(
      [&](const auto& place) {
        using Place = std::decay_t<decltype(place)>;
        if constexpr (std::is_same_v<Place, WindowAsk::Settings>) {
          state.nav.route = {MWPlace::settings};
        } else if constexpr (std::is_same_v<Place, WindowAsk::Team> || std::is_same_v<Place, WindowAsk::Person>) {
          state.nav.route = {MWPlace::team};
        } else if constexpr (std::is_same_v<Place, WindowAsk::Drive>) {
          // An empty `shown` also differs from the id, so with no drive up the asked one is
          // opened.
          if (shown != place.id) {
            out.open = find(drives, place.id);
            // A drive missing from the list keeps the selection, since the browser stays where it
            // is; the route below moves all the same.
            if (out.open) state.nav.selection.reset();
          }
          state.nav.route = {MWPlace::drive};
        } else if constexpr (std::is_same_v<Place, WindowAsk::Account>) {
          state.nav.route = {MWPlace::account};
        } else {
          // Fails the build if a new kind of ask is added without a branch of its own.
          static_assert(std::is_same_v<Place, WindowAsk::NewDrive>);
          state.creating = true;
        }
      },
      ask.place);
  out.state = std::move(state);
  return out;
}

std::optional<size_t> chooseDrive(const std::vector<RootDrive>& drives, const std::optional<std::string>& shown,
                                  const std::optional<std::string>& remembered) {
  if (drives.empty()) return std::nullopt;
  if (shown)
    if (auto i = find(drives, *shown)) return i;
  if (remembered)
    if (auto i = find(drives, *remembered)) return i;
  // Reached when neither id is in the list; a stale id falls through to the next choice instead of
  // ending the search.
  for (size_t i = 0; i < drives.size(); ++i)
    if (drives[i].mountPath) return i;
  return size_t{0};
}

RootOutcome takeWindowRequest(const std::string& driveID, RootState state, const std::vector<RootDrive>& drives) {
  RootOutcome out;
  out.open = find(drives, driveID);
  if (out.open) {
    state.nav.route = {};
    state.nav.selection.reset();
  }
  out.state = std::move(state);
  return out;
}

VersionsOutcome takeVersionsAsk(const VersionsAsk& ask, RootState state, const std::vector<RootDrive>& drives,
                                const std::optional<std::string>& shown) {
  VersionsOutcome out;
  // Must come before the search: with an empty list the loop finds nothing, and the ask would end
  // in a note instead of waiting.
  if (drives.empty()) {
    out.keep = true;
    out.state = std::move(state);
    return out;
  }
  for (size_t i = 0; i < drives.size(); ++i) {
    if (drives[i].socketName != ask.socket) continue;
    state.nav.route = {};
    closeOverlays(state);
    if (shown != drives[i].id) {
      state.nav.selection.reset();
      out.open = i;
    }
    out.sheet = i;
    out.state = std::move(state);
    return out;
  }
  out.note = versionsElsewhereNote(ask.path);
  out.state = std::move(state);
  return out;
}

std::string versionsElsewhereNote(const std::string& path) {
  std::string name = path;
  while (name.size() > 1 && name.back() == '/') name.pop_back();
  // "/a/b/" has become "/a/b" by now and gives "b"; a lone "/" stays whole, because cutting after
  // its slash would leave nothing.
  if (const auto slash = name.rfind('/'); slash != std::string::npos && name.size() > 1) name = name.substr(slash + 1);
  return "Files asked for the versions of " + name + ", on a drive this device doesn\u2019t have.";
}

std::optional<MWRoute> routeToAccount(AccountPhase account, const MWRoute& route) {
  const bool onItsWay = account == AccountPhase::waiting || account == AccountPhase::registering ||
                        account == AccountPhase::signingIn;
  if (!onItsWay || route.place == MWPlace::account) return std::nullopt;
  return MWRoute{MWPlace::account};
}

std::string playerKey(bool cinema, const std::optional<MWItem>& clip, bool mounted) {
  auto flag = [](bool b) { return std::string(b ? "true" : "false"); };
  // No clip counts as id 0 and not on the device, as in "true-0-false-true".
  return flag(cinema) + "-" + std::to_string(clip ? clip->id : 0) + "-" + flag(clip && isOnDevice(*clip)) + "-" +
         flag(mounted);
}

}  // namespace pelk::app::views
