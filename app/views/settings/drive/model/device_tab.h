// A drive's On this device tab as plain rules: what the person has just set on the tab
// (`DeviceTabLocal`, which wins over the snapshot while the tab is shown), the disk the drive's
// files are on now, the disks offered and which tile is selected or missing, what picking a disk
// or turning the custom-location switch asks, the mount switches, the line under the kept-offline
// figure and the cache's clear button. Disks are told apart by name alone.
//
// Thread-safety: plain values and pure functions.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/spine/mounting/mount_on_demand.h"
#include "app/services/settings/model/drive_settings.h"
#include "app/services/settings/settings_outcome.h"

namespace pelk::app::views {

struct DeviceTabLocal {
  std::optional<bool> custom;    // "Use a custom location" as the person last set it
  std::optional<bool> keptOpen;  // the kept folders shown or hidden by the person
  std::map<mounting::Moment, bool> mountOn;  // mount choices not yet in the snapshot
  bool clearing = false;                     // a confirmed clearing of the cache runs
  bool operator==(const DeviceTabLocal&) const = default;
};

// The drive's location when known, else the app's default disk.
const DiskChoice& currentDisk(const DriveSettings& drive);
bool customOn(const DriveSettings& drive, bool choosing, const DeviceTabLocal& local);
// The coming-soon form of the placement card: moves are still to come and the drive has no disk
// of its own to be moved back from.
bool placementComingSoon(const DriveSettings& drive, bool movesSoon);
std::string comingSoonCaption(const DriveSettings& drive);
std::string customCaption(const DriveSettings& drive);
// The app's default disk first, then the other disks without another of its name, then the
// location when no disk offered bears its name.
std::vector<DiskChoice> offeredDisks(const DriveSettings& drive);
bool tileSelected(const DriveSettings& drive, const DiskChoice& disk);
bool tileMissing(const DriveSettings& drive, const DiskChoice& disk);
// The disk controls take no pick while figures are measured or a move is recorded.
bool diskControlsEnabled(const DriveSettings& drive);
// Whether picking `disk` asks the service to check a move: not for the disk the files are on while
// it is connected.
bool pickAsks(const DriveSettings& drive, const DiskChoice& disk);
// Stores the switch; a switch turned off while the drive keeps its files elsewhere picks the app's
// default disk (the disk returned), turning it on picks nothing yet.
std::optional<DiskChoice> setCustom(const DriveSettings& drive, DeviceTabLocal& local, bool on);

bool mountValue(const DriveSettings& drive, const DeviceTabLocal& local, mounting::Moment moment);
// A failed answer gives the switch back to the snapshot; any other keeps what the person set.
void mountAnswered(DeviceTabLocal& local, mounting::Moment moment, const SettingsOutcome& answer);
std::string mountCaption(const DriveSettings& drive, mounting::Moment moment);

bool keptShown(const DeviceTabLocal& local, bool showKept);
// "kept offline", "nothing kept offline", "in 3 folders".
std::string keptLine(const DriveSettings& drive);

// The clear button's help tag, and whether it can be pressed.
std::string clearHelp(const DriveSettings& drive);
bool clearEnabled(const DriveSettings& drive, const DeviceTabLocal& local);

}  // namespace pelk::app::views
