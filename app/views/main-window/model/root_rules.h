// The root view's rules, as plain functions over plain values: the first-run gate, the tour, where a
// `WindowAsk` leads, which drive the window stays on, the tray's request to open a drive, the file
// manager's versions question, the move to the account place while an account is on its way, and
// the key that tells when the cinema's player must be made again. The root view (MainWindowView)
// reads its models into these values, applies the outcome, and does the opening itself.
//
// Thread-safety: pure functions over values.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "app/models/items/mw_item.h"
#include "app/views/main-window/model/window_navigation.h"
#include "app/services/settings/model/versions_ask.h"
#include "app/services/settings/model/window_ask.h"

namespace pelk::app::views {

// Where the account stands, as far as the main window cares.
enum class AccountPhase { signedOut, signingIn, waiting, registering, signedIn };

// How a first run ended.
enum class FirstRunExit { done, tour, makeDrive };

// A drive of the drive list, in the list's order.
struct RootDrive {
  std::string id;
  std::string name;
  std::string socketName;                // "drive-" + the id's last 8 characters + ".sock"
  std::optional<std::string> mountPath;  // none while the share is not mounted
  bool operator==(const RootDrive&) const = default;
};

// The root view's own state that the rules move besides the navigation.
struct RootState {
  WindowNavigation nav;
  bool creating = false;           // the new-drive overlay is up
  std::optional<int> tour;         // the tour card shown
  bool firstRunActive = false;
  bool operator==(const RootState&) const = default;
};

// ---- The first-run gate ----

bool showsFirstRun(AccountPhase account, bool firstRunActive);
// A first run starts only while signed out of everything and never asked before; once started it
// stays until it finishes, whatever the account does meanwhile.
bool armFirstRun(AccountPhase account, bool storageAsked, bool firstRunActive);
// The first run finished: it is not active any more (the caller stores "asked"), and its exit
// leads on.
RootState finishFirstRun(RootState state, FirstRunExit exit);

// ---- The tour ----

// The tour's keys: `tourNext` moves on one card (past the tour's last card the closing card shows),
// `tourBack` one card back, never before the first; `closeTour` ends it. Without a tour up each
// leaves the state as it is.
RootState tourNext(RootState state);
RootState tourBack(RootState state);
RootState closeTour(RootState state);

// ---- Requests ----

// What a request asks of the window besides its new state: a drive (an index into the drive
// list) to open in the browser.
struct RootOutcome {
  RootState state;
  std::optional<size_t> open;
};

// Where an ask leads (the caller first hands the ask to the settings navigator). `shown` is the
// browser's drive.
RootOutcome show(const WindowAsk& ask, RootState state, const std::vector<RootDrive>& drives,
                 const std::optional<std::string>& shown);

// The drive the window stays on: the shown one, the remembered one, the first mounted, the
// first; none without drives.
std::optional<size_t> chooseDrive(const std::vector<RootDrive>& drives, const std::optional<std::string>& shown,
                                  const std::optional<std::string>& remembered);

// The tray asked to open a drive: browse it with nothing selected; a drive the list does not have
// is dropped and nothing changes.
RootOutcome takeWindowRequest(const std::string& driveID, RootState state, const std::vector<RootDrive>& drives);

struct VersionsOutcome {
  // The ask waits for the drives to arrive; nothing else changes.
  bool keep = false;
  RootState state;
  std::optional<size_t> open;
  // The drive whose versions sheet opens for the asked path.
  std::optional<size_t> sheet;
  // The page's note when no drive has the socket.
  std::optional<std::string> note;
};

VersionsOutcome takeVersionsAsk(const VersionsAsk& ask, RootState state, const std::vector<RootDrive>& drives,
                                const std::optional<std::string>& shown);

// The note for a versions ask no drive of this device can answer.
std::string versionsElsewhereNote(const std::string& path);

// ---- The account and the player ----

// While an account is on its way (waiting, registering, signing in) the window shows the account
// place; none when the route stays.
std::optional<MWRoute> routeToAccount(AccountPhase account, const MWRoute& route);

// Changes exactly when the cinema's player must be made again: the cinema on or off, which clip,
// whether it is on this device, whether the drive is mounted.
std::string playerKey(bool cinema, const std::optional<MWItem>& clip, bool mounted);

}  // namespace pelk::app::views
