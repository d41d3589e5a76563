/*
 * Builds the inspector's closures from copies of the actions and the item, so they outlive the
 * arguments. The copied actions are tested at call time, because calling an empty std::function
 * throws.
 */
#include "app/views/main-window/model/inspector_wiring.h"

namespace pelk::app::views {

InspectorWiring inspectorFor(const MWItem& item, const MWPage& page, const std::optional<std::string>& role,
                             const MWActions& act) {
  InspectorWiring wiring;
  wiring.item = item;
  wiring.role = role;
  wiring.keep = [keep = act.keepOffline, item] {
    if (keep) keep(item);
  };
  wiring.reveal = [reveal = act.reveal, item] {
    if (reveal) reveal(item);
  };
  wiring.share = [share = act.share, item] {
    if (share) share(item);
  };
  // Only the drive's id is captured, so the closure keeps no reference to the page.
  if (page.drive) {
    wiring.access = [show = act.show, id = page.drive->id] {
      if (show) show(WindowAsk{WindowAsk::Drive{id, DriveTab::access}});
    };
  } else {
    wiring.access = [] {};
  }
  wiring.versions = [versions = act.versions, item] {
    if (versions) versions(item);
  };
  wiring.shareSoon = act.shareSoon;
  return wiring;
}

}  // namespace pelk::app::views
