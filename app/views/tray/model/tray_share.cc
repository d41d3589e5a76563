/*
 * Builds the share tab's content from the phase, its message and the links' lives. A failed,
 * denied, loading or unavailable phase returns early with an empty text and does not look at the
 * links. Ready and offline share the listing below and differ only in the offline flag.
 */
#include "app/views/tray/model/tray_share.h"

namespace pelk::app::views {
namespace {

TrayEmptyText comingSoon() {
  return {"link", "No links yet",
          "Links and reviews you send land here, with who opened them. Links are on their way to PELK DRIVE."};
}

TrayEmptyText noLiveLinks() {
  return {"link", "No links yet", "Right-click a file in PELK DRIVE and choose Share. Links you send land here."};
}

}  // namespace

TrayShareLayout trayShareLayout(SharePhase phase, std::string_view message, const std::vector<LinkLife>& links) {
  TrayShareLayout out;
  switch (phase) {
    case SharePhase::failed:
      out.empty = TrayEmptyText{"exclamationmark.triangle", "Links couldn\u2019t be read", std::string(message)};
      return out;
    case SharePhase::denied:
    case SharePhase::loading:
    case SharePhase::unavailable:
      out.empty = comingSoon();
      return out;
    case SharePhase::ready:
    case SharePhase::offline:
      break;
  }
  out.offline = phase == SharePhase::offline;
  size_t live = 0;
  for (size_t i = 0; i < links.size(); ++i) {
    if (links[i] != LinkLife::live) continue;
    ++live;
    // Stores the position in links, not a running number: with an ended link at 1, the second row
    // is 2.
    if (out.rows.size() < kShareRowsShown) out.rows.push_back(i);
  }
  if (live == 0) {
    out.empty = noLiveLinks();
    return out;
  }
  out.allLinks = std::to_string(static_cast<long long>(links.size())) + " in all, with who opened them";
  return out;
}

}  // namespace pelk::app::views
