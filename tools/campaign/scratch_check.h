// What the scratch root may hold once the driver is idle: the drive's scratch folder and nothing
// else (a "recovery" folder of the shared stage only when empty); in the drive's folder, scratch
// copies without an intent only of runs that ended, and only when they are the one name of their
// bytes (what reclaim keeps, and says each start) or their run's process id now belongs to another
// process (which reclaim then rightly takes for a writer that still runs); in its "recovery"
// folder, copies with their parked notes, and such lone copies that a later start kept aside for
// the person with the note of a save cut off by its run's end. An intent still standing, a copy
// of the running driver, a second name reclaim should have removed, any other save kept aside for
// the person, a note without its copy or a copy without its note, and anything else at all, are
// each one failure sentence naming the path.
//
// Thread-safety: one thread.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace pelk::campaign {

struct ScratchFindings {
  std::vector<std::string> failures;
  size_t lone = 0;    // copies that were the only name of a save never made safe: in place, or kept aside
  size_t parked = 0;  // copies with their notes in recovery/
};

// `driver`: the process id of the driver that runs now.
ScratchFindings check_scratch(const std::string& root, const std::string& folder, pid_t driver);

}  // namespace pelk::campaign
