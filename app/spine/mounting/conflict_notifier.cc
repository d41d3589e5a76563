/*
 * Compares the conflict-copy counts of the listed drives with the tallies saved in the defaults,
 * saves the new tallies when they differ, then posts the notices that came due. The save comes
 * before the posting, so a notice that is refused does not hold its drive's tally back.
 */
#include "app/spine/mounting/conflict_notifier.h"

#include <limits>

namespace pelk::mounting {

std::map<std::string, uint64_t> ConflictNotifier::seenAt() const {
  std::map<std::string, uint64_t> out;
  auto stored = defaults_.dictionaryValue(kSeenAtKey);
  if (!stored) return out;
  for (const auto& [id, value] : *stored) {
    const int64_t* count = std::get_if<int64_t>(&value);
    // One bad value also discards the entries already read: {a: 3, b: -1} gives an empty map, not
    // {a: 3}.
    if (!count || *count < 0) return {};
    out[id] = static_cast<uint64_t>(*count);
  }
  return out;
}

void ConflictNotifier::setSeenAt(const std::map<std::string, uint64_t>& tallies) {
  desktop::DefaultDictionary stored;
  for (const auto& [id, count] : tallies) {
    // The defaults hold signed integers. Without the cap, a count above 2^63 - 1 would turn
    // negative, and seenAt would then reject the whole dictionary.
    stored[id] = static_cast<int64_t>(std::min<uint64_t>(count, std::numeric_limits<int64_t>::max()));
  }
  (void)defaults_.set(kSeenAtKey, stored);
}

void ConflictNotifier::consider(const std::vector<app::DriveInfo>& drives) {
  const std::map<std::string, uint64_t> stored = seenAt();
  const app::ConflictNotice::Due due = app::ConflictNotice::pendingNotices(drives, stored);
  // Stored only when they changed: the poll runs every second and each write is a synced file.
  if (due.tallies != stored) setSeenAt(due.tallies);
  for (const auto& [id, count] : due.tallies) {
    // The snapshot was taken before the save, so a newly seen drive is still absent from it here.
    if (!stored.count(id)) {
      log_.log("conflicts: no stored tally yet for drive %{public}s; starting from %{public}llu without notifying", id,
               count);
    }
  }
  for (const app::ConflictNotice::Pending& notice : due.notices) tell(notice);
}

void ConflictNotifier::tell(const app::ConflictNotice::Pending& notice) {
  QVariantMap info;
  info.insert(kDriveKey, QString::fromStdString(notice.driveID));
  const auto refused = postWhenAllowed(centre_, {newNoticeIdentifier(), kTitle, notice.sentence(), info});
  log_.log("conflicts: told the user %{public}s on %{public}s is now beside %{public}s", notice.original,
           notice.driveName, notice.copy);
  if (refused) {
    log_.log("conflicts: not shown (permission not granted%{private}s); %{public}s is still kept beside %{public}s on "
             "%{public}s",
             *refused, notice.original, notice.copy, notice.driveName);
  }
}

}  // namespace pelk::mounting
