// Stager: the staging session of one scratch copy. While a long file is still being written, the
// gap-free prefix of it is offered to the daemon (operation 20) so that the daemon reads and
// stores that prefix ahead of the commit; the commit then claims the session and tells the daemon
// whether the staged prefix may be reused. A prefix that is in doubt is never reused: the commit
// then reads the whole file.
//
// The record is shared (SharedStager) between the file handle, which keeps `written` and the
// waiting ranges, the pre-staging task, which sends the stages and applies their results with
// landed(), and the commit, which claims it. The commit's progress frames raise `commit_progress`;
// the activity board reads it beside `staged_end`.
//
// Thread-safety: not thread-safe itself; every use goes through the Locked wrapper, whose lock is
// held only to read and update fields, never across a daemon request.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "smb/adapter/link/progress.h"
#include "smb/server/runtime/locked.h"

namespace pelk::smb::adapter {

// What a claim tells the daemon about the staged prefix (the numbers are the commit's reuse byte).
enum class StagingVerdict : uint8_t {
  DoNotReuse = 0,
  Reuse = 1,
  None = 2,  // nothing was staged since the last claim: the commit carries session 0
};

struct StagingClaim {
  uint64_t session = 0;
  StagingVerdict verdict = StagingVerdict::None;
  bool operator==(const StagingClaim&) const = default;
};

// Stages are offered once this much more is written than is staged, and at most 1 GiB at a time.
inline constexpr uint64_t kStageStep = 67'108'864;
inline constexpr uint64_t kStageMost = 1'073'741'824;

class Stager {
 public:
  explicit Stager(uint64_t session) : session(session) {}

  uint64_t session;
  uint64_t written = 0;                        // end of the prefix written without gaps
  std::map<uint64_t, uint64_t> waiting;        // start -> end of writes beyond `written`
  uint64_t offered_end = 0;                    // highest end offered to a stage
  uint64_t staged_end = 0;                     // what the daemon confirmed as staged
  std::shared_ptr<ProgressRecord> commit_progress = std::make_shared<ProgressRecord>();
  bool usable = false;                         // the staged prefix may still be reused
  bool given_up = false;                       // the prefix was declared unusable
  bool offer_staged_nothing_once = false;
  bool in_flight = false;                      // a stage request is outstanding
  bool started = false;                        // a stage was sent since the last claim
  bool closing = false;                        // the save is registered for landing

  // Just before a commit: the session and whether its staged prefix may be reused. A prefix still
  // being staged, or not staged at all yet, is given up with the "will not reuse" line. Clears
  // `started` and `usable` in every case.
  StagingClaim claim();

  // After each stage request: its result (ok, and the staged end the daemon reported). A result
  // that does not move the staged end twice in a row, lies outside (staged end, offered end], or
  // failed makes the prefix unusable.
  void landed(bool ok, uint64_t end);

  // The next range to offer, when a stage may go out now: usable, none in flight, and at least
  // kStageStep written past the staged end. Taking it marks a stage in flight and started and
  // raises the offered end.
  struct Range {
    uint64_t from = 0;
    uint64_t to = 0;
    bool operator==(const Range&) const = default;
  };
  std::optional<Range> next_range();

  // The prefix is given up for `reason`: said once while it was usable.
  void give_up(const std::string& reason);
};

using SharedStager = std::shared_ptr<Locked<Stager>>;

// A fresh staging record with a new session id (shared with the open-file reporters' ids).
SharedStager new_stager();

}  // namespace pelk::smb::adapter
