/*
 * Compares the state before and after a change field by field and returns the token for the first
 * difference that counts. Neither function looks at the other's fields, so a sheet opening on its
 * own gives the layer stack no animation.
 */
#include "app/views/main-window/model/shell_motion.h"

namespace pelk::app::views {

std::optional<std::string_view> layerMotion(const ShellWatched& before, const ShellWatched& after, bool reduceMotion) {
  if (reduceMotion) return std::nullopt;
  if (before.cinema != after.cinema) return kQuickMotion;
  if (before.wallHidden != after.wallHidden) return kQuickMotion;
  if (before.inspectorShown != after.inspectorShown) return kIslandSpring;
  if (before.transfersEmpty != after.transfersEmpty) return after.transfersEmpty ? kExitMotion : kIslandSpring;
  // Going straight from one overlay to another also takes the spring; only closing to none takes
  // the exit curve.
  if (before.overlay != after.overlay) return after.overlay ? kOverlaySpring : kExitMotion;
  return std::nullopt;
}

std::optional<std::string_view> shellMotion(const ShellWatched& before, const ShellWatched& after, bool reduceMotion) {
  if (reduceMotion) return std::nullopt;
  if (before.updateSheet != after.updateSheet || before.sheet != after.sheet) return kIslandSpring;
  return std::nullopt;
}

}  // namespace pelk::app::views
