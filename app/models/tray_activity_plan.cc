/*
 * Splits transfer rows into those that need the person and two groups by direction, then words
 * each group from the rows it holds. make asks needsAttention about each row and folds what
 * remains by isUpload. downloadWaits feeds both that sorting and the tint of a row's bar, so
 * changing it moves rows as well as recolouring them. Groups store no sums: fraction and line work
 * them out again on each call.
 */
#include "app/models/tray_activity_plan.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>

#include "app/models/transfer_lines.h"
#include "app/spine/daemon/free_up_space.h"

namespace pelk::app::views {
namespace {

using models::kStoppedKeptOffline;
using models::kBeingFetched;
using State = models::LandingLine::State;

struct Figures {
  uint64_t total = 0;
  uint64_t done = 0;
  uint64_t left = 0;
};

// Sums that do not wrap: a total past 2^64 bytes is not a transfer anyone sees.
uint64_t plus(uint64_t a, uint64_t b) { return b > std::numeric_limits<uint64_t>::max() - a ? std::numeric_limits<uint64_t>::max() : a + b; }

// The rows' left bytes can exceed the total, so the subtraction is capped: a total of 100 with 130
// left gives done 0, not a wrapped number.
Figures figuresOf(const std::vector<Transfer>& rows) {
  Figures f;
  for (const Transfer& row : rows) f.total = plus(f.total, row.size);
  f.left = bytesLeft(rows);
  f.done = f.total - std::min(f.total, f.left);
  return f;
}

// Stop reason 1 is the pause; a row with no reason is not paused and counts as halted in
// showsFailure.
bool pausedDownload(const Transfer& row) { return (row.flags & kStoppedKeptOffline) && row.stop && *row.stop == 1; }

}  // namespace

bool downloadWaits(const Transfer& row) {
  return row.waitsForCloud() || (row.owed == 0 && pausedDownload(row));
}

bool showsFailure(const Transfer& row) {
  // A row that is still being fetched is not halted, even with the stopped flag set, because it is
  // being retried.
  const bool halted = row.owed == 0 && (row.flags & kStoppedKeptOffline) && !(row.flags & kBeingFetched) &&
                      !(row.stop && *row.stop == 1);
  // The waiting and unsure landings need attention too but are not drawn as failed.
  const bool stuck = row.landing && (row.landing->state == State::full || row.landing->state == State::kept);
  return halted || stuck || models::blockedBySignIn(row);
}

bool needsAttention(const Transfer& row) {
  if (models::action(row)) return true;
  if (downloadWaits(row)) return true;
  return row.landing && row.landing->state != State::finishing;
}

uint64_t bytesLeft(const std::vector<Transfer>& rows) {
  uint64_t left = 0;
  for (const Transfer& row : rows) left = plus(left, row.bytesLeft());
  return left;
}

bool onlyAPersonClears(const Transfer& row) { return row.landing && row.landing->state == State::kept; }

TrayActivityPlan TrayActivityPlan::make(const std::vector<Transfer>& rows) {
  TrayActivityPlan plan;
  for (const Transfer& row : rows) {
    if (!onlyAPersonClears(row)) ++plan.moving;
    // onlyAPersonClears has already checked that landing is set, which makes the dereference
    // valid.
    if (onlyAPersonClears(row) && row.landing->neverLanded) ++plan.neverLanded;
  }
  // Holds identities, not positions, and is filled before any grouping, so a second row of a held
  // file stays out of the groups even when it comes first in the input.
  std::set<std::string> held;
  for (const Transfer& row : rows) {
    if (!needsAttention(row)) continue;
    plan.attention.push_back(row);
    held.insert(row.identity());
  }
  Group up{Kind::up, {}};
  Group down{Kind::down, {}};
  for (const Transfer& row : rows) {
    if (held.count(row.identity())) continue;
    (row.isUpload() ? up : down).rows.push_back(row);
  }
  if (!up.rows.empty()) plan.groups.push_back(std::move(up));
  if (!down.rows.empty()) plan.groups.push_back(std::move(down));
  return plan;
}

std::string_view TrayActivityPlan::Group::id() const { return kind == Kind::up ? "up" : "down"; }

// The sum stays empty until a row has a rate; line() words none as "measuring" and a sum of 0 as
// "waiting".
std::optional<double> TrayActivityPlan::Group::rate() const {
  std::optional<double> sum;
  for (const Transfer& row : rows) {
    if (row.bytesPerSecond) sum = sum.value_or(0) + *row.bytesPerSecond;
  }
  return sum;
}

double TrayActivityPlan::Group::fraction() const {
  const Figures f = figuresOf(rows);
  // Rows without bytes count as complete, which also avoids dividing 0 by 0.
  return f.total == 0 ? 1.0 : static_cast<double>(f.done) / static_cast<double>(f.total);
}

std::string TrayActivityPlan::Group::title() const {
  const size_t n = rows.size();
  return std::string(kind == Kind::up ? "Uploading " : "Downloading ") + std::to_string(n) + " file" + (n == 1 ? "" : "s");
}

std::string TrayActivityPlan::Group::line() const {
  const Figures f = figuresOf(rows);
  const std::string progress = byteCountText(f.done) + " of " + byteCountText(f.total);
  const std::optional<double> r = rate();
  // Only a positive rate is divided by: 6'100'000 bytes left at 100'000 a second is 61 s, worded
  // "2 min left".
  if (r && *r > 0) return timeLeftText(static_cast<double>(f.left) / *r) + " left, " + progress;
  return progress + ", " + (r ? "waiting" : "measuring");
}

std::string timeLeftText(double seconds) {
  // Written as a negation so that a NaN, for which each comparison is false, ends here as well.
  if (!(seconds >= 60)) return "under a minute";
  // Past about 190 million years a count of days no longer reads as a time.
  if (seconds > 6e15) return "a while";
  // The limit above keeps this value well inside int64_t; a conversion out of range would be
  // undefined.
  const auto minutes = static_cast<int64_t>(std::ceil(seconds / 60));
  // Days, hours, minutes: 90'000 s is 1500 minutes, split into 1, 1 and 0, which reads "1 day, 1
  // hr".
  const int64_t values[] = {minutes / 1440, minutes / 60 % 24, minutes % 60};
  const auto unit = [](int at, int64_t v) -> std::string {
    if (at == 0) return std::to_string(v) + (v == 1 ? " day" : " days");
    return std::to_string(v) + (at == 1 ? " hr" : " min");
  };
  int first = 0;
  while (first < 2 && values[first] == 0) ++first;
  std::string text = unit(first, values[first]);
  // Only the unit right after the first is considered, so 2 days, 0 hours and 2 minutes reads "2
  // days".
  if (first < 2 && values[first + 1] != 0) text += ", " + unit(first + 1, values[first + 1]);
  return text;
}

std::string_view transferTint(const Transfer& row) {
  // Failure is tested first, so a kept landing that still owes bytes is signalDanger and not the
  // upload tint.
  if (showsFailure(row)) return "signalDanger";
  if (row.isUpload()) return "transferUploading";
  if (downloadWaits(row)) return "ink3";
  if (row.landing) return "transferUploading";
  return "transferDownloading";
}

std::string_view groupTint(TrayActivityPlan::Kind kind) {
  return kind == TrayActivityPlan::Kind::up ? "transferUploading" : "transferDownloading";
}

}  // namespace pelk::app::views
