/*
 * Works out the colour line and the tile colour from the drive's settings and the page's record of
 * picks. The tile colour is derived from the line's outcome, so a failed pick and the tile falling
 * back to the drive's colour stay in step.
 */
#include "app/views/settings/drive/model/colour_outcome.h"

namespace pelk::app::views {
namespace {

bool endsWith(std::string_view text, std::string_view end) {
  return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

}  // namespace

std::string colourShownName(std::string_view colour) {
  std::string shown(colour);
  for (char& c : shown)
    if (c == '-') c = ' ';
  return shown;
}

std::optional<SettingsOutcome> colourOutcome(const DriveSettings& drive, const ColourPicks& picks) {
  if (picks.accepted < 1) return std::nullopt;
  const std::string& line = drive.colourLine;
  if (!line.empty()) {
    // Failure is tested before the ellipsis, so a note that matches both counts as failed.
    if (line.starts_with("Could not") || line.find("did not") != std::string::npos)
      return SettingsOutcome::failed(line);
    if (endsWith(line, "\u2026")) return SettingsOutcome::started(line);
    return SettingsOutcome::done(line);
  }
  const std::string shown = colourShownName(picks.picked.value_or(drive.colour));
  const std::string applying = "Applying " + shown + "\u2026";
  // Busy comes before the comparison, so a pick isn't called saved while the drive is still
  // working.
  if (drive.colourBusy) return SettingsOutcome::started(applying);
  if (!picks.picked || *picks.picked == drive.colour)
    return SettingsOutcome::done("Saved. Every device that mounts " + drive.name + " shows " + shown + " in Files.");
  // Reached only when the drive is idle and still wears another colour than the pick.
  if (picks.begun)
    return SettingsOutcome::failed(shown +
                                   " wasn\u2019t applied: the change stopped before it finished. Pick it again to try again.");
  return SettingsOutcome::started(applying);
}

std::string shownColour(const DriveSettings& drive, const ColourPicks& picks) {
  if (const auto outcome = colourOutcome(drive, picks))
    if (outcome->kind() == SettingsOutcome::Failed || outcome->kind() == SettingsOutcome::Conflict) return drive.colour;
  return picks.picked.value_or(drive.colour);
}

}  // namespace pelk::app::views
