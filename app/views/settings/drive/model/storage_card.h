// The storage card of a drive's On this device tab as plain rules: the limit the person is editing
// (`StorageCardEdit`, the card's own state beside the drive's snapshot), what the card draws from
// both, and how each action of the person changes that state. Every disk the card names is the
// drive's location, else the app's default disk; byte counts are decimal, counts of files and
// folders in the person's locale.
//
// Thread-safety: plain values and pure functions.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/views/settings/drive/model/storage_model.h"
#include "app/services/settings/model/drive_settings.h"

namespace pelk::app::views {

struct StorageCardEdit {
  std::optional<bool> own;  // the switch as the person last set it; none: it follows the stored limit
  std::optional<int64_t> gb;  // dragged or typed on the bar, not saved yet
  // The own limit last saved from this card: none while nothing was; an empty one after saving back
  // to the shared automatic limit.
  std::optional<std::optional<int64_t>> saved;
  bool saving = false;
  bool operator==(const StorageCardEdit&) const = default;
};

// One figure of the legend under the bar; `tint` names the colour token.
struct LegendFigure {
  std::string tint;
  std::string label;
  std::string value;
  std::string detail;
  bool warn = false;
  bool operator==(const LegendFigure&) const = default;
};

const DiskChoice& shownDisk(const DriveSettings& drive);
std::optional<int64_t> storedLimit(const DriveSettings& drive, const StorageCardEdit& edit);
bool ownOn(const DriveSettings& drive, const StorageCardEdit& edit);
int64_t shownLimitGB(const DriveSettings& drive, const StorageCardEdit& edit);
bool needsSave(const DriveSettings& drive, const StorageCardEdit& edit);
// Cache, kept offline and waiting to upload together.
uint64_t onThisDevice(const DriveSettings& drive);
// The bar's figures, with the edited limit only while the drive has a limit of its own.
StorageModel cardStorage(const DriveSettings& drive, const StorageCardEdit& edit);

// A byte count as the card words it; one above the largest signed 64-bit value as that value.
std::string cardBytes(uint64_t bytes);
// "3 files", "1 file" and so on, the count in the locale's digits.
std::string countOf(int64_t count, const std::string& one, const std::string& many);

// "Not connected", "App default" or "".
std::string diskTag(const DriveSettings& drive);
std::string folderLine(const DriveSettings& drive);
// The line under the top right figure: "of <drive> on this device", or where the files are while away.
std::string figureLine(const DriveSettings& drive);
std::string awayNotice(const DriveSettings& drive);
std::string awayButton(const DriveSettings& drive);
// The nearly-full warning; "" unless the disk is low and measured.
std::string lowNotice(const DriveSettings& drive);
std::string nothingYetLine(const DriveSettings& drive);
std::vector<LegendFigure> legend(const DriveSettings& drive, const StorageCardEdit& edit);
std::string limitExplanation(const DriveSettings& drive, const StorageCardEdit& edit);
std::string saveExplanation(const DriveSettings& drive, const StorageCardEdit& edit);

// What the person's actions do to the edit. A step that sends a limit says so.
struct CardRequest {
  std::optional<int64_t> limit;  // none: back to the shared automatic limit
  bool operator==(const CardRequest&) const = default;
};
void turnOn(StorageCardEdit& edit);
// Sends the shared limit back only when a limit of its own is stored.
std::optional<CardRequest> turnOff(const DriveSettings& drive, StorageCardEdit& edit);
void switchOffAnswered(StorageCardEdit& edit, bool succeeded);
void cancelEdit(const DriveSettings& drive, StorageCardEdit& edit);
CardRequest saveEdit(const DriveSettings& drive, StorageCardEdit& edit);
// `stored` is what the service holds for the drive afterwards, if it says.
void saveAnswered(StorageCardEdit& edit, bool succeeded, int64_t sent, std::optional<int64_t> stored);
// A snapshot whose own limit changed makes the card read the stored limit from it again.
void snapshotArrived(const DriveSettings& before, const DriveSettings& after, StorageCardEdit& edit);

}  // namespace pelk::app::views
