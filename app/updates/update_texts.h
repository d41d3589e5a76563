// The sentences the update surfaces show: what a blocker is and what it waits on, a time left in
// short words, and the tray banner's title and detail for each surface.
//
// Thread-safety: pure functions; any thread.
#pragma once

#include <string>

#include "app/updates/update_values.h"

namespace pelk::app::updates {

// Seconds as a person reads them: whole minutes rounded up in the short two-unit words ("1 hr,
// 2 min"); "under a minute" below a minute or for a span that is not finite.
std::string durationText(double seconds);

std::string blockerTitle(const UpdateBlocker& blocker);
std::string blockerDetail(const UpdateBlocker& blocker);

// The percentage a person reads for a fraction: cut, not rounded (0.999 is 99).
int truncatedPercent(double fraction);

// The first sentence of a summary: before its first ". ", else without one final ".".
std::string firstSentence(const std::string& summary);

std::string bannerTitle(const UpdateSurface& surface);
std::string bannerDetail(const UpdateSurface& surface);

// The sheet's note under its blockers: one blocker, or any other count.
std::string blockersNote(size_t count);

}  // namespace pelk::app::updates
