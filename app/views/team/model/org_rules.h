// The team's settings tabs as plain rules: the labels of the General tab's menus and count, its
// mark and the name as typed, whether each Save may be pressed, the one rule every edit follows
// (an edit that comes back to the saved value is no edit), the Sharing tab's menus and summary,
// the Activity tab's rows, and the Plan tab's Ownership row.
//
// Thread-safety: pure functions.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/services/settings/model/org_state.h"

namespace pelk::app::views {

// The edit a change leaves: none when the changed value is the saved one again.
template <class T>
std::optional<T> editOf(T changed, const T& saved) {
  if (changed == saved) return std::nullopt;
  return changed;
}

// "Automatic" without a limit; otherwise the limit in decimal gigabytes as the byte-count format
// writes it ("50 GB"), a negative limit read as 0 and a huge one capped at the largest byte count.
std::string storageLimitLabel(std::optional<int64_t> gigabytes);
// "No end date", or "30 days".
std::string guestAccessLabel(std::optional<int64_t> days);
// "Everyone on the team" or "Only people I add".
std::string newDrivesLabel(WhoCanOpen who);
std::string newDrivesCaption(WhoCanOpen who);

// The typed name's first 64 user-perceived characters.
std::string keptName(const std::string& typed);
// The name's first user-perceived character in upper case; "" for an empty name.
std::string orgMark(const std::string& name);
// The edited count, else the saved one, else 1.
int64_t shownGuestDevices(std::optional<int64_t> edited, std::optional<int64_t> saved);
// Only an edited count that differs from the saved one (an unknown saved one always differs), online
// and not while a save runs.
bool guestDevicesSavable(std::optional<int64_t> edited, std::optional<int64_t> saved, bool online, bool saving);
// A name with something besides spaces and tabs, not the saved one, online and not while saving.
bool nameSavable(const std::string& shown, const std::string& saved, bool online, bool saving);

// The audience menu's label: "Only people on the team" whenever links stay inside the team.
std::string audienceLabel(const LinkPolicy& policy);
// "30 days", or "No limit".
std::string maxDaysLabel(std::optional<int64_t> days);
// "External links: off · Links open only for the team", or the allowed parts joined by " · ".
std::string sharingSummary(const LinkPolicy& policy);

struct ActivityRow {
  std::string id;
  std::string title;
  std::string caption;
  bool divider = false;
  bool operator==(const ActivityRow&) const = default;
};
inline constexpr size_t kActivityRowsShown = 100;
// No log: the row that says it arrives later; an empty log: "Nothing has happened yet."; else one
// row per event, the first 100, each captioned by its day against `now`, a divider under all but
// the last.
std::vector<ActivityRow> activityRows(const std::optional<std::vector<OrgEvent>>& events,
                                      std::chrono::system_clock::time_point now);

}  // namespace pelk::app::views
