// The drive list's rules that need nothing but values: when to hand this device's drive keys down
// again, which drives' change journals moved since the last poll, and which refused publication
// gives each drive its note.
//
// Thread-safety: plain values and pure functions; a KeyHandover belongs to its owner's thread.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/spine/daemon/drive_records.h"

namespace pelk::mounting {

// The drives that were waiting on this device's key when the hand-down was last started.
struct KeyHandover {
  struct Step {
    int64_t closedAfterHandover = 0;  // drives still waiting although the key was handed down for each
    bool handDown = false;            // a drive newly waits: hand the key down again
    bool operator==(const Step&) const = default;
  };
  std::set<std::string> handed;

  // From this poll's waiting set (none when the request failed or its answer did not read, which
  // forgets every hand-down so drives still waiting when the daemon answers again trigger a new one).
  Step apply(const std::optional<std::set<std::string>>& waiting);
};

// Each listed drive's journal anchor, and the drives (in list order) whose anchor differs from the
// one before; a drive seen for the first time or without a journal has not changed.
struct JournalChanges {
  std::map<std::string, app::DriveInfo::Journal> journals;
  std::vector<std::string> changed;
};
JournalChanges journalChanges(const std::map<std::string, app::DriveInfo::Journal>& before,
                              const std::vector<app::DriveInfo>& drives);

// Each drive's note on refused publications: its first refused publication, in reply order, that
// has a note. A drive whose answer is absent or did not read gets none.
std::map<std::string, std::string> refusalNotes(
    const std::map<std::string, std::optional<std::vector<app::RefusedPublication>>>& by_drive);

}  // namespace pelk::mounting
