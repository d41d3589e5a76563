/*
 * Builds the notice for an eject that waits on a save, from two separate sources: the daemon's
 * report says which writes are still saving and since when, lsof says which program has a file
 * open for writing. stillSavingNotice gathers both and stillSavingText does the wording. No notice
 * comes back when the drive does not answer or nothing is saving.
 */
#include "app/spine/mounting/eject/still_saving.h"

#include <algorithm>

#include "app/design/labels/relative_day.h"
#include "platform/clock.h"

namespace pelk::mounting {

std::optional<SavingNotice> stillSavingText(const std::vector<DriveActivity::Write>& saving,
                                            const std::vector<OpenFileHolder>& holders, const ApplicationNamer& name_of,
                                            const std::string& share) {
  if (saving.empty()) return std::nullopt;
  std::optional<OpenFileHolder> holder;
  for (const auto& h : holders) {
    // A holder without a file name could not complete the title's sentence.
    if (h.writing && !h.file.empty()) {
      holder = h;
      break;
    }
  }
  const std::string application = holder ? name_of(holder->pid, holder->command) : std::string();
  uint64_t oldest = saving.front().since;
  for (const auto& w : saving) oldest = std::min(oldest, w.since);
  SavingNotice n;
  n.title = (holder ? application : std::string("An app")) + " is still saving " +
            (holder ? holder->file + "." : std::string("a file."));
  // Clamped before the cast, since a larger value would turn negative.
  const auto at = static_cast<int64_t>(std::min<uint64_t>(oldest, INT64_MAX));
  n.detail = "Started at " + design::relativeDayText(at, at) + ".";
  const size_t extra = saving.size() - 1;
  // The title covers one write: two saving give "1 more file is", three give "2 more files are".
  if (extra >= 1) n.detail += " " + std::to_string(extra) + " more file" + (extra == 1 ? " is" : "s are") + " saving too.";
  n.detail += " Wait ejects " + share + " as soon as it's done. " +
              "Eject anyway may take a few seconds longer, and every finished save stays safe.";
  return n;
}

std::optional<SavingNotice> stillSavingNotice(const std::string& socket_path, const std::string& mount_path,
                                              const std::string& share) {
  const auto now = static_cast<uint64_t>(platform::wall_millis());
  auto activity = fetchDriveActivity(socket_path, kActivitySeconds);
  if (!activity) return std::nullopt;
  const auto saving = savingWrites(activity->writes, now);
  if (saving.empty()) return std::nullopt;
  // Without an answer from lsof the empty list still yields a notice, titled "An app is still
  // saving a file."
  return stillSavingText(saving, openFileHolders(mount_path).value_or(std::vector<OpenFileHolder>{}),
                         [](int32_t pid, const std::string& command) { return applicationName(pid, command); }, share);
}

}  // namespace pelk::mounting
