// SharePageModel: what the links place draws — where the links stand, the links themselves, the
// drive they are listed for, whether the drive shares with everyone and the policy links follow.
// Share links are not part of this version, so the window's links page is the placeholder below.
//
// Thread-safety: plain values and pure functions.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app/models/mw_drive.h"
#include "app/models/link_policy.h"
#include "app/models/share_link.h"
#include "app/models/share_phase.h"

namespace pelk::app::views {

struct SharePageModel {
  SharePhase phase = SharePhase::unavailable;
  std::vector<ShareLink> links;
  std::optional<std::string> drive;  // the drive's name; none when the page has no drive
  bool everyone = false;
  LinkPolicy policy = kOpenLinkPolicy;
  bool operator==(const SharePageModel&) const = default;
};

// The links place of the page's drive: unavailable, no links, the open policy.
SharePageModel linksPageModel(const std::optional<MWDrive>& pageDrive);

}  // namespace pelk::app::views
