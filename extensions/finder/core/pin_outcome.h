// PinOutcome: what one run of the file manager's menu actions did (keep offline, or make online
// only / clear the cache, called a free up), filled as the daemon answers its jobs, and the notice
// worded from it: a title and a body of lines joined by ". ". Byte figures read as byteCountText
// writes them.
//
// Thread-safety: plain values and pure functions.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace pelk::finder {

// The bytes a free up left on this device, by reason.
struct Kept {
  uint64_t unshipped = 0;  // not uploaded yet
  uint64_t staged = 0;     // held by a save still running
  uint64_t pinned = 0;     // used by another file kept offline
  uint64_t retained = 0;   // held for the Trash
  uint64_t frozen = 0;     // on the storage disk, which the daemon cannot touch now
  bool frozenReadOnly = false;  // every reply with frozen bytes said the disk is read-only
  uint64_t total() const { return unshipped + staged + pinned + retained + frozen; }
  bool operator==(const Kept&) const = default;
};

struct PinOutcome {
  int64_t done = 0;         // files handled
  int64_t refused = 0;      // keep-offline refusals other than for room on the disk
  int64_t failed = 0;       // not found on a drive, or the request failed
  int64_t refusedDisk = 0;  // keep-offline refusals for room on the disk
  uint64_t refusedNeed = 0;
  std::optional<uint64_t> refusedFree;  // the room after the safety margin, from the last refusal with figures
  std::string disk = "this device";
  int64_t unpinned = 0;  // free up: files no longer kept offline
  uint64_t bytes = 0;    // keep offline: sizes accepted; free up: bytes freed
  Kept kept;
  std::vector<std::string> folders;
  uint64_t toFetch = 0;
  std::map<std::string, int64_t> covered;  // free up: refused because that folder (or "the drive") is kept offline
  std::vector<std::string> unanswered;     // paths of jobs whose request failed
  bool onlineOnly = false;                 // a free up touching something kept offline
  std::vector<std::string> names;
};

// The notice at the end of a run: `on` is keep offline, otherwise a free up.
std::string outcomeTitle(bool on, const PinOutcome& outcome);
std::string outcomeBody(bool on, const PinOutcome& outcome);

// The notice while a free up still runs: the bytes freed so far, when known.
std::string stillTitle(bool anyPinned);
std::string stillBody(size_t jobs, std::optional<uint64_t> freedSoFar);

// Records a free up's reply to one item (operation 5 with 0): the bytes freed and what was kept,
// with the storage disk's figure and state when the reply carries them. Under 40 bytes adds nothing.
void addFreedReply(PinOutcome& outcome, const std::vector<uint8_t>& reply);

// The folder a free-up refusal names as kept offline ("the drive" for a whole drive); none when the
// daemon's text is not such a refusal.
std::optional<std::string> coveringFolder(const std::string& daemonText);

}  // namespace pelk::finder
