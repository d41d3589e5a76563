/*
 * Works out what the tab shows from the drive's snapshot, with the person's own settings laid over
 * it. currentDisk is the base of tile selection, and through that of the missing tile and of
 * whether a pick asks. Only setCustom and mountAnswered change the local state; the other
 * functions just read. A mount choice has to be in mountOn before its answer is handled, since a
 * failed answer works by dropping that entry.
 */
#include "app/views/settings/drive/model/device_tab.h"

#include <algorithm>

#include "app/views/settings/drive/model/storage_card.h"

namespace pelk::app::views {
namespace {

bool sameDisk(const DiskChoice& a, const DiskChoice& b) { return a.name == b.name; }

}  // namespace

// The reference points into `drive`, so it lasts no longer than that drive and the location it
// holds.
const DiskChoice& currentDisk(const DriveSettings& drive) { return drive.location ? *drive.location : drive.appDefault; }

bool customOn(const DriveSettings& drive, bool choosing, const DeviceTabLocal& local) {
  // Tested for presence, not for true: an off set by the person also beats `choosing` and the
  // location.
  if (local.custom) return *local.custom;
  if (choosing) return true;
  return drive.location.has_value();
}

bool placementComingSoon(const DriveSettings& drive, bool movesSoon) { return movesSoon && !drive.location; }

std::string comingSoonCaption(const DriveSettings& drive) {
  return "Keeping " + drive.name + " on another disk is coming soon. Its files stay on " + drive.appDefault.name + ".";
}

std::string customCaption(const DriveSettings& drive) {
  if (drive.location)
    return drive.name + " keeps its files on " + drive.location->name + ", not " + drive.appDefault.name + ".";
  return "On " + drive.appDefault.name + ", this device\u2019s own disk. Turn this on to move " + drive.name +
         " to another disk.";
}

std::vector<DiskChoice> offeredDisks(const DriveSettings& drive) {
  std::vector<DiskChoice> disks{drive.appDefault};
  const auto listed = [&disks](const DiskChoice& d) {
    return std::ranges::any_of(disks, [&d](const DiskChoice& o) { return sameDisk(o, d); });
  };
  for (const DiskChoice& d : drive.otherDisks)
    if (!sameDisk(d, drive.appDefault)) disks.push_back(d);
  // Compared with the whole list built so far. After Home, Field SSD and Archive, a location Old
  // USB comes fourth, while a location Archive adds nothing.
  if (drive.location && !listed(*drive.location)) disks.push_back(*drive.location);
  return disks;
}

bool tileSelected(const DriveSettings& drive, const DiskChoice& disk) { return sameDisk(disk, currentDisk(drive)); }

bool tileMissing(const DriveSettings& drive, const DiskChoice& disk) {
  return drive.locationMissing && tileSelected(drive, disk);
}

bool diskControlsEnabled(const DriveSettings& drive) { return !drive.measuring && !drive.move; }

bool pickAsks(const DriveSettings& drive, const DiskChoice& disk) {
  return !(tileSelected(drive, disk) && !drive.locationMissing);
}

std::optional<DiskChoice> setCustom(const DriveSettings& drive, DeviceTabLocal& local, bool on) {
  // Stored before the early return, so the switch keeps its new position even when no disk is
  // picked.
  local.custom = on;
  if (on || !drive.location) return std::nullopt;
  return drive.appDefault;
}

bool mountValue(const DriveSettings& drive, const DeviceTabLocal& local, mounting::Moment moment) {
  if (const auto set = local.mountOn.find(moment); set != local.mountOn.end()) return set->second;
  return moment == mounting::Moment::startUp ? drive.mountWhenComputerStarts : drive.mountWhenISignIn;
}

void mountAnswered(DeviceTabLocal& local, mounting::Moment moment, const SettingsOutcome& answer) {
  // Erasing the entry, not writing an old value back, makes mountValue read whatever the snapshot
  // holds by then.
  if (answer.kind() == SettingsOutcome::Failed) local.mountOn.erase(moment);
}

std::string mountCaption(const DriveSettings& drive, mounting::Moment moment) {
  if (moment == mounting::Moment::signIn)
    return drive.name + " mounts itself each time you open PELK DRIVE signed in. Off, it waits until you press Mount.";
  return drive.name +
         " mounts when you sign in after this computer starts, and PELK DRIVE opens at login so it can. Off, it waits "
         "until you press Mount.";
}

bool keptShown(const DeviceTabLocal& local, bool showKept) { return local.keptOpen.value_or(showKept); }

std::string keptLine(const DriveSettings& drive) {
  // Null for every state but Loaded, so no count is claimed until the folders are known.
  const auto* loaded = std::get_if<KeptState::Loaded>(&drive.kept.value);
  if (!loaded) return "kept offline";
  if (loaded->folders.empty()) return "nothing kept offline";
  return "in " + countOf(static_cast<int64_t>(loaded->folders.size()), "folder", "folders");
}

std::string clearHelp(const DriveSettings& drive) {
  if (drive.used == 0) return "There is no cache to clear";
  return "Clear " + cardBytes(drive.used) + " of cache on this device";
}

bool clearEnabled(const DriveSettings& drive, const DeviceTabLocal& local) {
  return !local.clearing && !drive.measuring && drive.used > 0;
}

}  // namespace pelk::app::views
