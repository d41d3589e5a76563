// Reclaiming what runs that ended left in a scratch folder, once the shares have recovered their
// saves: copies of a save still landing that an ended run was making (".clone"), intents an ended
// run was still writing (".landing", never renamed into place), scratch copies without an intent
// whose bytes another name still holds (the parked name in "recovery"), and in "recovery" second
// names left by a park or take-up that did not finish. A scratch copy without
// an intent that is the only name of its bytes is never removed: it is left in place and said.
// Files of a writer that still runs, and every other entry, are left alone.
//
// Thread-safety: runs on the start-up path; its file work blocks.
#pragma once

#include <cstddef>
#include <string>

namespace pelk::smb::adapter {

struct Reclaimed {
  size_t reclaimed = 0;  // files removed
  size_t kept = 0;       // scratch copies left because they hold the only copy of a save
  bool operator==(const Reclaimed&) const = default;
};

// A folder that cannot be read gives (0, 0).
Reclaimed reclaim(const std::string& folder);

}  // namespace pelk::smb::adapter
