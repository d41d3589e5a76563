// The links page's lists and lines, worked out afresh from the page's links on every build: the
// links shown for the page's drive, the live and the ended ones among them, and the subtitle under
// the page's title with its counts line.
//
// Thread-safety: pure functions.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app/models/share_link.h"
#include "app/models/share_phase.h"

namespace pelk::app::views {

// Positions in `links`, in order, of the links placed on the drive: a place exactly the drive's
// name or starting with the name and ", " (letter case and accents count); every link without a
// drive.
std::vector<size_t> shownLinks(const std::vector<ShareLink>& links, const std::optional<std::string>& drive);
// Of those positions, the live links and the ended ones (turned off, expired, removed).
std::vector<size_t> liveLinks(const std::vector<ShareLink>& links, const std::vector<size_t>& shown);
std::vector<size_t> endedLinks(const std::vector<ShareLink>& links, const std::vector<size_t>& shown);

// "2 live · 1 ended · 5 opens", "1 live · 1 open · everyone’s".
std::string countsLine(const std::vector<ShareLink>& links, const std::vector<size_t>& shown, bool everyone);

// The subtitle in each phase: "Reading…", the not-yet line, the counts line, or where the links
// stand.
std::string pageSubtitle(SharePhase phase, const std::vector<ShareLink>& links, const std::vector<size_t>& shown,
                         const std::optional<std::string>& drive, bool everyone);

// "No links yet", or "No links on Media yet".
std::string noLinksTitle(const std::optional<std::string>& drive);

}  // namespace pelk::app::views
