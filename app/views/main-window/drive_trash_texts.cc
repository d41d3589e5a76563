#include "app/views/main-window/drive_trash_texts.h"

#include <cmath>

#include "app/design/labels/time_span.h"
#include "app/spine/daemon/actor_label.h"
#include "app/models/trash_texts.h"
#include "app/models/tray_row_texts.h"
#include "platform/text.h"

namespace pelk::app::views {

std::string trashHeaderLine(std::string_view summary, std::string_view driveName) {
  if (!summary.empty()) return std::string(summary);
  return "Deleted from " + std::string(driveName) + ". Restore puts it back where it was.";
}

std::string trashEmptyTitle(std::string_view driveName) {
  return "Nothing in " + std::string(driveName) + "\u2019s Trash";
}

std::string trashCountText(size_t rows, bool more) { return std::to_string(rows) + (more ? "+" : ""); }

std::string trashDeletedLine(const Retained& row, int64_t now_ms) {
  // A deletion through a share carries the computer's name and the moment ("vm, 2026-12-31
  // 19.26.37"); the moment is already the line's day, in its own words, so only the name is said.
  const std::string who = actorName(row.actor);
  return trashRowDetail(row, now_ms) + " \u00b7 deleted by " + (who.empty() ? "someone" : who);
}

bool trashLeaving(double secondsLeft) { return !(secondsLeft > 0); }

std::string trashTimeLeftText(double secondsLeft) {
  if (trashLeaving(secondsLeft)) return "Leaving now";
  if (secondsLeft < 60) return "under a minute left";
  // A span past what the count holds says nothing useful: it reads as "a while".
  const double minutes = std::ceil(secondsLeft / 60);
  std::string span = minutes < 1e15 ? design::shortSpanText(static_cast<int64_t>(minutes) * 60) : "";
  return (span.empty() ? "a while" : span) + " left";
}

std::string trashRestoreKeyHelp(std::string_view path, bool restoring) {
  const std::string name = rowTitle(path);
  return restoring ? "Restoring " + name + "\u2026" : "Put " + name + " back where it was";
}

}  // namespace pelk::app::views
