/*
 * Runs the recovery steps of one share in a fixed order, all against the drive id read from the
 * pool's cell. Without an id it only reports what is owed and touches no file.
 */
#include "smb/adapter/recovery/recover_landings.h"

#include <fmt/format.h>

#include <vector>

#include "platform/log.h"
#include "smb/adapter/recovery/cut_off.h"
#include "smb/adapter/recovery/resume.h"
#include "smb/adapter/recovery/stage_entries.h"
#include "smb/adapter/recovery/take_up.h"

namespace pelk::smb::adapter {

size_t recover_landings(const SaveParts& parts, const HandOver& hand_over) {
  const std::string* serves = parts.pool->drive_cell().get();
  if (serves == nullptr) {
    const std::string& folder = parts.pool->folder();
    // An unreadable folder becomes an empty list, so it counts as 0 and logs nothing.
    const size_t owed = entries_with_extension(folder, "land").value_or(std::vector<std::string>{}).size();
    if (owed > 0) {
      log_line(fmt::format(
          "pelkos-smb: {}: this share does not know which drive it serves, so the {} save(s) owed in {} are NOT "
          "resumed here; each waits for a start that serves its own drive",
          parts.link->share_name(), owed, folder));
    }
    return 0;
  }
  // Taken-up saves become intents first, so they resume in this same call.
  take_up_parked(parts, *serves);
  const size_t resumed = resume_intents(parts, *serves, hand_over);
  // Last, because a save just taken up has its intent by now and so does not look cut off.
  keep_cut_off_copies(parts, *serves);
  return resumed;
}

}  // namespace pelk::smb::adapter
