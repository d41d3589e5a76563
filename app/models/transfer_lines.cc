/*
 * Puts a transfer row into words: its detail line, progress fraction, offered action and landing
 * notice. The detail line and the action test a row in much the same order, landing first, then an
 * ended sign-in, then uploads, then the reasons a download stopped, so the button agrees with the
 * sentence beside it. Both ask blockedBySignIn, and a change to one order usually needs the same
 * change in the other. Notices go through the landings layer, with the set of those already told
 * held by the caller between calls.
 */
#include "app/models/transfer_lines.h"

#include <algorithm>
#include <cmath>

#include "app/models/transfer_rows.h"
#include "app/spine/daemon/free_up_space.h"
#include "app/spine/landings/landing_notices.h"
#include "platform/desktop/home_volume.h"

namespace pelk::app::models {
namespace {

using State = LandingLine::State;

// A duration this long (about 3 million years) no longer reads as one.
constexpr double kLongestDuration = 1e14;

std::string rateText(double rate) { return byteCountText(static_cast<uint64_t>(rate)); }

// The rate must be above zero, which both callers check first. 1000 bytes left at 300 a second is
// 3.33, shown as "3s"; a rate so small that the time passes kLongestDuration shows "?".
std::string timeToGo(const Transfer& row, double rate) {
  return durationText(std::round(static_cast<double>(row.bytesLeft()) / rate));
}

std::string ratePart(const Transfer& row, const std::string& progress) {
  // No rate yet is different from a rate of zero: the first is still being measured, the second is
  // waiting.
  if (!row.bytesPerSecond) return progress + " \u00B7 measuring";
  const double rate = *row.bytesPerSecond;
  if (!(rate > 0)) return progress + " \u00B7 " + (row.isUpload() ? "waiting to upload" : "waiting");
  // Bytes a second to megabits: 12,500,000 * 8 / 1,000,000 is 100 Mbps. Rates under 62,500 bytes a
  // second round to 0.
  const double mbps = std::round(rate * 8 / 1'000'000);
  return progress + " \u00B7 " + rateText(rate) + "/s (" + std::to_string(static_cast<int64_t>(mbps)) +
         " Mbps) \u00B7 about " + timeToGo(row, rate);
}

std::string landingLine(const Transfer& row, const LandingLine& landing, std::string_view disk) {
  const std::string all = byteCountText(row.size);
  const std::string progress = byteCountText(row.bytesLeft()) + " of " + all + " to finish on this device";
  switch (landing.state) {
    case State::finishing:
      if (row.bytesPerSecond && *row.bytesPerSecond > 0) {
        return progress + " \u00B7 " + rateText(*row.bytesPerSecond) + "/s \u00B7 about " +
               timeToGo(row, *row.bytesPerSecond);
      }
      return progress + " \u00B7 finishing";
    case State::waiting:
      return progress + " \u00B7 Waiting: " + landing.why + ". This finishes by itself.";
    case State::full:
      return progress + ". Waiting for space on " + std::string(disk) + ". Free up space and it finishes by itself.";
    case State::unsure:
      return all + ". Your copy is safe on this device; PELK DRIVE is finishing it.";
    case State::kept:
      if (landing.neverLanded) {
        // An empty saved time drops the whole ", saved ..." part instead of leaving it dangling.
        const std::string when = savedAtText(landing.savedAt);
        return all + (when.empty() ? "" : ", saved " + when) +
               ". This save didn\u2019t reach the drive, so the drive doesn\u2019t have these changes. Your copy is "
               "kept on this device: show it to put it back on a drive, or move it to the Trash.";
      }
      return all +
             ". The file this was saved to isn\u2019t on the drive any more, so it can\u2019t finish. Your copy is "
             "kept on this device: show it to put it back on a drive, or move it to the Trash.";
  }
  // Each named state has returned by now; this answers for a value outside them.
  return progress;
}

// A stop reason counts only beside kStoppedKeptOffline; on any other row it is ignored.
bool stoppedWith(const Transfer& row, uint8_t stop) {
  return (row.flags & kStoppedKeptOffline) && row.stop && *row.stop == stop;
}

// The landing a row's notice tells of: its board line, named by the row's drive and path (a row
// without a landing reads as one still finishing).
LandingLine noticeLine(const Transfer& row) {
  LandingLine line = row.landing.value_or(LandingLine{});
  line.share = row.drive;
  line.fileID = row.fileID;
  line.name = row.path;
  return line;
}

bool stuckState(const Transfer& row) {
  return row.landing && (row.landing->state == State::full || row.landing->state == State::kept);
}

}  // namespace

std::string durationText(double seconds) {
  // The negated test turns away NaN as well as negatives, and the upper bound keeps the cast below
  // within int64_t.
  if (!(seconds >= 0) || seconds > kLongestDuration) return "?";
  const auto total = static_cast<int64_t>(seconds);
  const int64_t values[] = {total / 86400, total / 3600 % 24, total / 60 % 60, total % 60};
  const char* units[] = {"d", "h", "m", "s"};
  // Shows the largest nonzero unit and the next one down if that isn't zero: 90061 seconds is "1d
  // 1h", 3605 is "1h" with its 5 seconds dropped. Stopping at index 3 makes zero read "0s" and
  // keeps first + 1 inside the arrays.
  size_t first = 0;
  while (first < 3 && values[first] == 0) ++first;
  std::string text = std::to_string(values[first]) + units[first];
  if (first < 3 && values[first + 1] != 0) text += " " + std::to_string(values[first + 1]) + units[first + 1];
  return text;
}

std::string detailLine(const Transfer& row) { return detailLine(row, desktop::homeVolumeName()); }

std::string detailLine(const Transfer& row, std::string_view disk) {
  if (row.landing) return landingLine(row, *row.landing, disk);
  const std::string progress = byteCountText(row.bytesLeft()) + " of " + byteCountText(row.size) + " to go";
  // Comes before the upload and stop lines because a blocked row would otherwise read as waiting
  // or paused, though it needs a sign-in.
  if (blockedBySignIn(row)) {
    return progress + ". Your sign-in ended. Sign in again and it carries on; nothing you saved is lost.";
  }
  if (row.isUpload()) return ratePart(row, progress);
  // Must precede the stop checks: such a row also carries kStoppedKeptOffline, so it would read as
  // stopped while it is being retried.
  if (row.waitsForCloud()) return progress + " \u00B7 Waiting for the cloud to answer. Trying again on its own.";
  if (stoppedWith(row, 3)) {
    return progress + ". Waiting for space on " + std::string(disk) + ". Free up space and it continues by itself.";
  }
  if (stoppedWith(row, 2)) return progress + ". Sign in again to keep this offline.";
  if (stoppedWith(row, 1)) return progress + " \u00B7 Paused. This finishes by itself.";
  // Takes what the three reasons above left: no stop byte at all, or any other value.
  if (row.flags & kStoppedKeptOffline) {
    return progress + ". Download stopped. Try again, or collect diagnostics below to send us why.";
  }
  return ratePart(row, progress);
}

double fraction(const Transfer& row) {
  if (row.size == 0) return 1;
  // bytesLeft never exceeds the size, so the subtraction can't wrap. An upload of 200 bytes that
  // owes 50 gives 0.75.
  return static_cast<double>(row.size - row.bytesLeft()) / static_cast<double>(row.size);
}

double fraction(const UploadFromElsewhere& row) {
  // An empty file counts as not begun here, while the overload for this device's rows counts it as
  // done.
  if (row.size == 0) return 0;
  return std::min(static_cast<double>(row.sent) / static_cast<double>(row.size), 1.0);
}

// Holds for uploads, downloads being fetched and paused ones, and only while no positive rate is
// known: a row whose bytes still move isn't blocked, even after the session ended. Landing rows
// are never blocked by it.
bool blockedBySignIn(const Transfer& row) {
  if (!row.sessionEnded || row.landing) return false;
  const bool holds = row.isUpload() || (row.flags & kBeingFetched) || stoppedWith(row, 1);
  return holds && (!row.bytesPerSecond || *row.bytesPerSecond == 0);
}

std::optional<Transfer::Action> action(const Transfer& row) {
  using Action = Transfer::Action;
  if (row.landing && row.landing->state == State::full) return Action::freeUpSpace;
  if (row.landing && row.landing->state == State::kept) return Action::showCopy;
  if (blockedBySignIn(row)) return Action::signIn;
  if (row.isUpload()) return std::nullopt;
  // Passes only a download that stopped and isn't being fetched: flags 0x20 go on, while 0x60
  // (retrying by itself), 0x40 and 0 offer nothing.
  if ((row.flags & (kStoppedKeptOffline | kBeingFetched)) != kStoppedKeptOffline) return std::nullopt;
  if (!row.stop) return Action::tryAgain;
  switch (*row.stop) {
    // A paused download resumes by itself, as its detail line says, so there is nothing to press.
    case 1: return std::nullopt;
    case 2: return Action::signIn;
    case 3: return Action::freeUpSpace;
    default: return Action::tryAgain;
  }
}

bool landingStuck(const Transfer& row) { return stuckState(row); }

std::vector<Transfer> freshLandingNotices(const std::vector<Transfer>& rows, std::set<std::string>& told) {
  std::vector<LandingLine> lines;
  // Grows in step with lines, so an index into one finds the row in the other. The pointers stay
  // good because rows isn't changed here.
  std::vector<const Transfer*> of;
  for (const Transfer& row : rows) {
    if (!row.landing) continue;
    lines.push_back(noticeLine(row));
    of.push_back(&row);
  }
  std::vector<Transfer> fresh;
  for (size_t at : freshLandings(lines, told)) fresh.push_back(*of[at]);
  return fresh;
}

std::string landingNoticeTitle(const Transfer& row) { return app::landingNoticeTitle(noticeLine(row)); }

std::string landingNoticeBody(const Transfer& row) { return app::landingNoticeBody(noticeLine(row)); }

std::string landingNoticeBody(const Transfer& row, std::string_view disk) {
  return app::landingNoticeBody(noticeLine(row), disk);
}

}  // namespace pelk::app::models
