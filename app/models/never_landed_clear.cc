/*
 * Maps a button's raw word to a clear choice, gathers the landings out of the transfer rows,
 * clears them in one call and logs the count, then each failure.
 */
#include "app/models/never_landed_clear.h"

#include <string>

#include "platform/desktop/app_log.h"

namespace pelk::app::views {

std::optional<ClearChoice> clearChoiceFromRaw(std::string_view raw) {
  if (raw == "keepBeside") return ClearChoice::keepBeside;
  if (raw == "discard") return ClearChoice::discard;
  return std::nullopt;
}

void clearListedNeverLanded(const std::vector<models::Transfer>& rows, std::string_view raw) {
  const std::optional<ClearChoice> chosen = clearChoiceFromRaw(raw);
  if (!chosen) return;
  std::vector<LandingLine> lines;
  for (const models::Transfer& t : rows) {
    if (t.landing) lines.push_back(*t.landing);
  }
  // Reached even when no row has a landing: the call then gets an empty list, and the summary line
  // is still logged with the count it returns.
  const Cleared cleared = clearNeverLanded(lines, *chosen);
  const desktop::AppLogger log = desktop::appLogger("landing");
  log.log("landing: %{public}s", std::string(*chosen == ClearChoice::keepBeside ? "kept beside " : "discarded ") +
                                     std::to_string(cleared.cleared) +
                                     " copy(ies) of saves that never reached the drive");
  for (const std::string& failure : cleared.failures) log.log("landing: %{public}s", failure);
}

}  // namespace pelk::app::views
