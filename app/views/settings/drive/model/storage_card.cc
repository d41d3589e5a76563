/*
 * Works out what the storage card shows and sends, from the drive's snapshot with the user's
 * unfinished edit laid over it. storedLimit, ownOn and shownLimitGB prefer the edit's value to the
 * snapshot's, and the bar's model, the limit texts and the save check build on them. turnOff and
 * saveEdit hand a request back to the caller; switchOffAnswered or saveAnswered must follow, or
 * the edit stays marked as saving. A saved answer then covers the snapshot's own limit until
 * snapshotArrived sees that limit change.
 */
#include "app/views/settings/drive/model/storage_card.h"

#include <QLocale>
#include <QString>
#include <algorithm>
#include <limits>

#include "app/spine/daemon/free_up_space.h"
#include "app/views/settings/drive/model/storage_bar_rules.h"

namespace pelk::app::views {
namespace {

// Compares before adding, since the sum itself would wrap.
uint64_t plus(uint64_t a, uint64_t b) { return a > UINT64_MAX - b ? UINT64_MAX : a + b; }

const std::string& diskName(const DriveSettings& drive) { return shownDisk(drive).name; }

}  // namespace

const DiskChoice& shownDisk(const DriveSettings& drive) { return drive.location ? *drive.location : drive.appDefault; }

// `saved` has two levels: the outer one empty means nothing was answered and the snapshot counts;
// the inner one empty means the limit was switched off, even if the snapshot still has one.
std::optional<int64_t> storedLimit(const DriveSettings& drive, const StorageCardEdit& edit) {
  return edit.saved ? *edit.saved : drive.ownLimitGB;
}

bool ownOn(const DriveSettings& drive, const StorageCardEdit& edit) {
  return edit.own ? *edit.own : storedLimit(drive, edit).has_value();
}

int64_t shownLimitGB(const DriveSettings& drive, const StorageCardEdit& edit) {
  if (edit.gb) return *edit.gb;
  return storedLimit(drive, edit).value_or(drive.sharedLimitGB);
}

// Switching on where no limit is stored needs a save even if the marker was never moved.
bool needsSave(const DriveSettings& drive, const StorageCardEdit& edit) {
  if (!ownOn(drive, edit)) return false;
  const auto stored = storedLimit(drive, edit);
  return !stored || shownLimitGB(drive, edit) != *stored;
}

uint64_t onThisDevice(const DriveSettings& drive) {
  return plus(plus(drive.used, drive.keptOffline), drive.waitingBytes);
}

StorageModel cardStorage(const DriveSettings& drive, const StorageCardEdit& edit) {
  std::optional<uint64_t> limit;
  if (ownOn(drive, edit)) limit = limitBytes(shownLimitGB(drive, edit));
  return StorageModel::fromDrive(drive, limit);
}

// limitBytes can return the unsigned maximum, so counts are cut to the signed one before they
// become text.
std::string cardBytes(uint64_t bytes) {
  return byteCountText(std::min<uint64_t>(bytes, std::numeric_limits<int64_t>::max()));
}

std::string countOf(int64_t count, const std::string& one, const std::string& many) {
  return QLocale().toString(static_cast<qlonglong>(count)).toStdString() + " " + (count == 1 ? one : many);
}

std::string diskTag(const DriveSettings& drive) {
  if (drive.locationMissing) return "Not connected";
  if (!drive.location) return "App default";
  return "";
}

// The real path appears only for a drive without a location of its own.
std::string folderLine(const DriveSettings& drive) {
  if (!drive.location && drive.storePath) return *drive.storePath;
  return "This drive\u2019s folder on " + diskName(drive);
}

std::string figureLine(const DriveSettings& drive) {
  if (drive.measuring) return "Measuring\u2026";
  if (drive.locationMissing) return "Its files are on " + diskName(drive);
  return "of " + drive.name + " on this device";
}

std::string awayNotice(const DriveSettings& drive) {
  return diskName(drive) + " isn\u2019t connected. " + drive.name +
         " streams from the cloud until it\u2019s back. Plug it in to use your offline files.";
}

std::string awayButton(const DriveSettings& drive) {
  return "Use " + drive.appDefault.name + " until " + diskName(drive) + " is back";
}

std::string lowNotice(const DriveSettings& drive) {
  if (!drive.diskLow || drive.measuring) return "";
  return diskName(drive) + " is nearly full: " + cardBytes(drive.free) + " free. New files may not stay on this device.";
}

std::string nothingYetLine(const DriveSettings& drive) {
  return "Nothing from " + drive.name + " is on this device yet. Files land here as you open them.";
}

// Until the kept folders are loaded their note stays "Never cleared"; an empty loaded list says
// "Nothing yet".
std::vector<LegendFigure> legend(const DriveSettings& drive, const StorageCardEdit& edit) {
  std::string kept = "Never cleared";
  if (const auto* loaded = std::get_if<KeptState::Loaded>(&drive.kept.value))
    kept = loaded->folders.empty() ? "Nothing yet"
                                   : countOf(static_cast<int64_t>(loaded->folders.size()), "folder", "folders");
  const std::string waiting = drive.waitingFiles > 0 ? countOf(drive.waitingFiles, "file", "files") : "All uploaded";
  const std::string cache = ownOn(drive, edit)
                                ? "of a " + cardBytes(limitBytes(shownLimitGB(drive, edit))) + " limit"
                                : "shares the " + cardBytes(limitBytes(drive.sharedLimitGB)) + " limit";
  const uint64_t other = cardStorage(drive, edit).other;
  const std::string free = other > 0 ? cardBytes(other) + " is other files" : "on " + diskName(drive);
  return {
      {"residencyKeptOffline", "Kept offline", cardBytes(drive.keptOffline), kept, false},
      {"transferUploading", "Waiting to upload", cardBytes(drive.waitingBytes), waiting, false},
      {"residencyOnThisMac", "Cache", cardBytes(drive.used), cache, false},
      {drive.diskLow ? "signalWarning" : "free", "Free", cardBytes(drive.free), free, drive.diskLow},
  };
}

// With a maximum of 80 GB and a shared limit of 100 GB, 50 GB gives the drag hint and 80 GB names
// the disk as the bound. With both at 100 GB, a limit of 100 GB is the whole automatic limit.
std::string limitExplanation(const DriveSettings& drive, const StorageCardEdit& edit) {
  if (!ownOn(drive, edit))
    return "Shares the " + cardBytes(limitBytes(drive.sharedLimitGB)) + " automatic limit with your other drives.";
  const int64_t gb = shownLimitGB(drive, edit);
  if (gb < drive.maxLimitGB)
    return "Drag the marker on the bar. The cache stays under it; kept offline files never count.";
  if (drive.maxLimitGB >= drive.sharedLimitGB)
    return "That\u2019s the whole automatic limit. Drag left to give this drive less. Kept offline files never count.";
  return "That\u2019s all " + diskName(drive) + " can hold safely. Kept offline files never count.";
}

std::string saveExplanation(const DriveSettings& drive, const StorageCardEdit& edit) {
  const uint64_t limit = limitBytes(shownLimitGB(drive, edit));
  // Also keeps the subtraction from wrapping. With 100 GB used and a limit of 40 GB, saving clears
  // 60 GB.
  if (limit < drive.used)
    return "Saving clears " + cardBytes(drive.used - limit) +
           " of cache from this device now. It downloads again when opened. Kept offline files stay.";
  return "Applies on this device at once. Nothing is cleared.";
}

void turnOn(StorageCardEdit& edit) { edit.own = true; }

// Returns a request only when a limit is stored; otherwise the switch just goes off, with nothing
// to wait for. The request's empty value stands for no limit.
std::optional<CardRequest> turnOff(const DriveSettings& drive, StorageCardEdit& edit) {
  edit.gb.reset();
  edit.own = false;
  if (!storedLimit(drive, edit)) return std::nullopt;
  edit.saving = true;
  return CardRequest{std::nullopt};
}

void switchOffAnswered(StorageCardEdit& edit, bool succeeded) {
  edit.saving = false;
  // Fills the outer level with an empty inner one; resetting `saved` would bring the snapshot's
  // limit back. On failure, clearing `own` lets the stored limit turn the switch on again.
  if (succeeded) edit.saved = std::optional<int64_t>();
  else edit.own.reset();
}

// With a stored limit the switch stays as it is and only the dragged figure goes.
void cancelEdit(const DriveSettings& drive, StorageCardEdit& edit) {
  edit.gb.reset();
  if (!storedLimit(drive, edit)) edit.own.reset();
}

// The edited figure is kept until the answer, so a failed save leaves it on the card.
CardRequest saveEdit(const DriveSettings& drive, StorageCardEdit& edit) {
  edit.saving = true;
  return CardRequest{shownLimitGB(drive, edit)};
}

void saveAnswered(StorageCardEdit& edit, bool succeeded, int64_t sent, std::optional<int64_t> stored) {
  edit.saving = false;
  if (!succeeded) return;
  // The answer's figure wins over the one sent: 70 sent and 60 stored shows 60.
  edit.saved = std::optional<int64_t>(stored.value_or(sent));
  edit.gb.reset();
}

// A snapshot with an unchanged own limit keeps the saved answer, so the card does not jump back to
// the older figure.
void snapshotArrived(const DriveSettings& before, const DriveSettings& after, StorageCardEdit& edit) {
  if (before.ownLimitGB != after.ownLimitGB) edit.saved.reset();
}

}  // namespace pelk::app::views
