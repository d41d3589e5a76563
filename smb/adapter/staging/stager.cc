/*
 * Decides which stretch of a growing file may be staged next and whether the commit may reuse what
 * was staged. next_range() and landed() take turns, with in_flight as the gate between them: no
 * range goes out until the last result is applied. claim() closes the round by clearing the flags
 * that its own verdict rests on. Doubt ends in give_up(), and nothing here sets usable back to
 * true.
 */
#include "smb/adapter/staging/stager.h"

#include <fmt/format.h>

#include <algorithm>

#include "platform/log.h"
#include "smb/adapter/opens/session_id.h"

namespace pelk::smb::adapter {

void Stager::give_up(const std::string& reason) {
  if (usable) {
    log_line(fmt::format(
        "pelkos-smb: staging session {:#x} will not reuse its staged prefix: {}; the commit reads the whole file",
        session, reason));
  }
  usable = false;
  given_up = true;
}

StagingClaim Stager::claim() {
  StagingVerdict verdict = StagingVerdict::None;
  if (started && usable) {
    if (!in_flight && staged_end > 0) {
      verdict = StagingVerdict::Reuse;
    } else {
      give_up(in_flight ? "a stage was still in flight at the commit" : "no stage had come back yet");
      verdict = StagingVerdict::DoNotReuse;
    }
  } else if (started) {
    verdict = StagingVerdict::DoNotReuse;
  }
  started = false;
  usable = false;
  return StagingClaim{session, verdict};
}

void Stager::landed(bool ok, uint64_t end) {
  in_flight = false;
  if (!ok) {
    give_up("a stage did not come back OK, and neither did the poll after it");
    return;
  }
  // With staged_end 100 and offered_end 300, an end of 200 moves on, 100 counts as no progress,
  // and 99 or 301 falls through to the last give_up().
  if (end > staged_end && end <= offered_end) {
    staged_end = end;
    offer_staged_nothing_once = false;
    return;
  }
  if (end == staged_end) {
    if (!offer_staged_nothing_once) {
      offer_staged_nothing_once = true;
      return;
    }
    give_up(fmt::format("two offers in a row from byte {} staged nothing", staged_end));
    return;
  }
  give_up(fmt::format("the daemon reported a staged end of {}, outside ({}, {}]", end, staged_end, offered_end));
}

std::optional<Stager::Range> Stager::next_range() {
  // The written < staged_end test must precede the subtraction: these are unsigned, so a truncated
  // file would otherwise wrap to a huge difference and pass the step test.
  if (!usable || in_flight || written < staged_end || written - staged_end < kStageStep) return std::nullopt;
  Range range{staged_end, staged_end + std::min(kStageMost, written - staged_end)};
  in_flight = true;
  started = true;
  offered_end = std::max(offered_end, range.to);
  return range;
}

SharedStager new_stager() { return std::make_shared<Locked<Stager>>(new_session_id()); }

}  // namespace pelk::smb::adapter
