// Which animation carries a change of the main window shell. The shell watches a few values; when
// one changes, what it draws moves with the animation chosen from the new state: the layer stack
// (backdrop, content, chrome, inspector, player) for the player, the wall, the inspector, the
// transfers and the overlay, the whole shell for the sheets. When several watched values change
// at once the first in that order decides. Under reduce motion nothing animates.
//
// The answer is a motion token's canonical name, for Tokens.easing and Tokens.duration.
//
// Thread-safety: plain values and pure functions.
#pragma once

#include <optional>
#include <string_view>

#include "app/views/main-window/model/mw_route.h"

namespace pelk::app::views {

struct ShellWatched {
  bool cinema = false;
  bool wallHidden = false;
  bool inspectorShown = false;
  bool transfersEmpty = true;
  std::optional<MWOverlay> overlay;
  bool updateSheet = false;
  bool sheet = false;
  bool operator==(const ShellWatched&) const = default;
};

// The quick curve, the island spring, the exit curve and the overlay spring.
inline constexpr std::string_view kQuickMotion = "settle";
inline constexpr std::string_view kIslandSpring = "motionModalIn";
inline constexpr std::string_view kExitMotion = "motionModalOut";
inline constexpr std::string_view kOverlaySpring = "motionPopoverIn";

// The layer stack's animation for the change; none when none of its watched values changed.
std::optional<std::string_view> layerMotion(const ShellWatched& before, const ShellWatched& after, bool reduceMotion);
// The whole shell's (the sheet and the update sheet coming up or going).
std::optional<std::string_view> shellMotion(const ShellWatched& before, const ShellWatched& after, bool reduceMotion);

}  // namespace pelk::app::views
