// LinkDraft: a share link being made or edited in the share sheet — whether only invited people
// open it, who they are, what is typed to add one, the password, how long it lasts and whether it
// hides the download button — fitted to the organization's rules, and the two lines the sheet
// shows of it.
//
// Thread-safety: plain values and pure functions.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/models/link_expiry.h"
#include "app/models/link_person.h"
#include "app/models/link_policy.h"

namespace pelk::app::views {

// A fresh draft: anyone with the link, nobody invited, nothing typed, no password, a week,
// downloads shown.
struct LinkDraft {
  bool invited = false;
  std::vector<LinkPerson> people;
  std::string query;
  bool password = false;
  LinkExpiry expiry = LinkExpiry::week;
  bool hideDownload = false;
  bool operator==(const LinkDraft&) const = default;
};

// The draft narrowed to the policy: teammates only (invited, the others dropped), the password,
// no download, an expiry cut to the longest the limit allows (a day when it allows none). It only
// narrows: it never clears a flag the draft set, never lengthens an expiry, and ignores `audience`.
LinkDraft fitted(const LinkDraft& draft, const LinkPolicy& policy);

// "Only people you invite" or "Anyone with the link", then " and the password" when it asks one.
std::string audienceLine(const LinkDraft& draft);

// Downloads, end and version joined by ". " without a closing full stop, for a link of `count`
// items (or versions) sending `version` (none: as it is now), made at `now_ms`:
// "Can download. Until Mar 14. As it is now".
std::string summaryLine(const LinkDraft& draft, const std::optional<std::string>& version, int64_t count,
                        int64_t now_ms);

}  // namespace pelk::app::views
