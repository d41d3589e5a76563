/*
 * Selects the links a page shows and words its subtitle and its title when empty. Selections are
 * indexes into the list of links, not copies: shownLinks makes them and the other functions take
 * them back, so both arguments must belong to the same unchanged list. List order is kept
 * throughout.
 */
#include "app/views/share/model/share_page_lines.h"

namespace pelk::app::views {
namespace {

// The live flag picks the side, so liveLinks and endedLinks split shown between them with no index
// in both or in neither.
std::vector<size_t> where(const std::vector<ShareLink>& links, const std::vector<size_t>& shown, bool live) {
  std::vector<size_t> out;
  for (size_t i : shown)
    if ((links[i].life == LinkLife::live) == live) out.push_back(i);
  return out;
}

std::string onDrive(const std::string& drive) { return "Links to files and folders on " + drive; }

}  // namespace

std::vector<size_t> shownLinks(const std::vector<ShareLink>& links, const std::optional<std::string>& drive) {
  std::vector<size_t> out;
  out.reserve(links.size());
  for (size_t i = 0; i < links.size(); ++i) {
    const std::string& place = links[i].place;
    // The separator is compared as well as the prefix, so a drive named Atlas takes "Atlas" and
    // "Atlas, Cuts" but not "Atlas 2".
    if (!drive || place == *drive ||
        (place.size() > drive->size() + 1 && place.starts_with(*drive) && place.compare(drive->size(), 2, ", ") == 0))
      out.push_back(i);
  }
  return out;
}

std::vector<size_t> liveLinks(const std::vector<ShareLink>& links, const std::vector<size_t>& shown) {
  return where(links, shown, true);
}

std::vector<size_t> endedLinks(const std::vector<ShareLink>& links, const std::vector<size_t>& shown) {
  return where(links, shown, false);
}

std::string countsLine(const std::vector<ShareLink>& links, const std::vector<size_t>& shown, bool everyone) {
  size_t live = 0;
  int64_t opens = 0;
  for (size_t i : shown) {
    if (links[i].life == LinkLife::live) ++live;
    opens += links[i].opens;
  }
  // Anything not live counts as ended, whether turned off, expired or removed.
  const size_t ended = shown.size() - live;
  std::string out = std::to_string(live) + " live";
  if (ended > 0) out += " \u00b7 " + std::to_string(ended) + " ended";
  if (opens >= 1) out += " \u00b7 " + std::to_string(opens) + (opens == 1 ? " open" : " opens");
  if (everyone) out += " \u00b7 everyone\u2019s";
  return out;
}

std::string pageSubtitle(SharePhase phase, const std::vector<ShareLink>& links, const std::vector<size_t>& shown,
                         const std::optional<std::string>& drive, bool everyone) {
  // Loading and unavailable are tested first, so links already in hand are not counted in those
  // phases.
  if (phase == SharePhase::loading) return "Reading\u2026";
  if (phase == SharePhase::unavailable) return drive ? onDrive(*drive) : "Links and reviews you send";
  if (!shown.empty()) return countsLine(links, shown, everyone);
  if (drive) return onDrive(*drive);
  return everyone ? "Every link on your team" : "Links you send";
}

std::string noLinksTitle(const std::optional<std::string>& drive) {
  return drive ? "No links on " + *drive + " yet" : "No links yet";
}

}  // namespace pelk::app::views
