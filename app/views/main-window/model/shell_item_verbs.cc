/*
 * Fills one set of item verbs from the two closures the shell passes, which are moved in, and from
 * the window's actions, which are only read.
 */
#include "app/views/main-window/model/shell_item_verbs.h"

namespace pelk::app::views {

MWItemVerbs shellItemVerbs(const MWActions& act, std::function<void(const MWItem&)> open,
                           std::function<void(const MWItem&)> details) {
  MWItemVerbs verbs;
  verbs.open = std::move(open);
  verbs.details = std::move(details);
  // A lambda always tests as set, so wrapping an empty action without this check would make the
  // verb look available.
  if (act.reveal) verbs.reveal = [reveal = act.reveal](const MWItem& item) { reveal(item); };
  verbs.keepOffline = act.keepOffline;
  verbs.onlineOnly = act.makeOnlineOnly;
  if (act.share) verbs.share = [share = act.share](const MWItem& item) { share(item); };
  verbs.shareSoon = act.shareSoon;
  verbs.versions = act.versions;
  verbs.fileURL = act.fileURL;
  verbs.copyIn = act.copyIn;
  return verbs;
}

}  // namespace pelk::app::views
