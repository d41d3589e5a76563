// Badge: where a file or folder of a drive stands on this device, the one type the palette, the
// tray and the main window use (and the file-manager extension builds too). It comes from the
// daemon's item flags byte and, for a folder, from the badges of its items and the folder's own
// readiness figures. The words that name a state belong to the views that show them.
//
// Thread-safety: plain values and pure functions.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/spine/daemon/file_records.h"
#include "app/spine/daemon/item_records.h"

namespace pelk::app::views {

// In declaration order, which is also the order of allBadges.
enum class Badge : uint8_t { keptOffline, onThisMac, onlineOnly, downloading, uploading, failed, inUse, remoteUpload };

inline constexpr Badge kAllBadges[] = {Badge::keptOffline, Badge::onThisMac, Badge::onlineOnly, Badge::downloading,
                                       Badge::uploading,   Badge::failed,    Badge::inUse,      Badge::remoteUpload};

// "pinned", "cached", "cloud", "downloading", "uploading", "failed", "inUse", "remoteUpload": the
// identifiers the file-manager extension registers its badge images under.
std::string_view rawValue(Badge badge);
// Exactly those eight texts, case-sensitive; none for any other.
std::optional<Badge> badgeFromRaw(std::string_view raw);

// The flags byte of a listing or search record: 0x80 another device uploads it; 0x10 this device
// owes bytes; with 0x04 (kept offline) 0x20 failed, 0x08 all here, else downloading; without 0x04,
// 0x08 on this device, else online only. 0x01 (a folder) takes no part.
Badge badgeFromFlags(uint8_t flags);

// A listed item's badge, read as its flags byte would be: a save still landing and bytes still
// owed both count as this device owing bytes, and a failure counts only for a kept item.
Badge badgeOf(const FileProviderItem& item);

// A search hit's badge: none for a folder.
std::optional<Badge> badgeOf(const SearchHit& hit);

// What the readiness figures of a kept folder say: none when nothing is under it or something is
// not kept offline; failed when damaged; downloading until complete; on this device while the
// daemon cannot verify or has made no pass; kept offline otherwise.
std::optional<Badge> readinessBadge(const Readiness& readiness);

// A folder's badge from its items: uploading, else failed, else downloading when any item has it.
std::optional<Badge> folderBadge(std::span<const Badge> badges);

// The folder's badge after its own readiness: uploading and failed stand; without a readiness
// badge kept offline and on this device both read on this device; otherwise the readiness decides.
Badge withFolderPin(Badge badge, const std::optional<Readiness>& readiness);

// The symbol a badge's image and mark draw: "checkmark", "cloud", "arrow.down", "arrow.up",
// "exclamationmark.triangle", "lock".
std::string_view imageSymbol(Badge badge);
// The symbol an item menu shows beside the state line: the image symbol, with ".circle" for the
// badges drawn as a ring.
std::string_view menuSymbol(Badge badge);
// The design token of the badge's colour (remoteUpload looks exactly like uploading).
std::string_view tint(Badge badge);
// The token of the symbol's colour on the badge's image without progress: the tint itself for the
// outlined badges, else the tint's ink.
std::string_view ink(Badge badge);
// Whether the badge's image is a white disc rimmed in the tint (on this device, online only)
// rather than a disc filled with it.
bool outlined(Badge badge);

// What the file manager's emblem of the badge stands for: "Kept offline", "On this device",
// "Online only", "Downloading", "Uploading", "Could not download", "In use", "Uploading from another
// device".
std::string_view emblemLabel(Badge badge);

// The badges whose emblems show how far a transfer has come.
bool hasProgressSteps(Badge badge);

// The identifier of a transfer `part` of `total` along: the base alone when part is none or total
// is 0, else the base, "-" and the tenth reached (0 to 9; anything from 90 per cent on is 9).
std::string progressIdentifier(std::string_view base, std::optional<uint64_t> part, uint64_t total);

// One emblem the file manager's extension installs: the eight base identifiers (drawn complete),
// then ten steps of downloading, uploading and remoteUpload ("downloading-3", labelled
// "Downloading, 30%", drawn 0.3 along), 38 in all.
struct BadgeEmblem {
  std::string identifier;
  std::string label;
  Badge badge;
  std::optional<int> step;  // none for a base identifier
  bool operator==(const BadgeEmblem&) const = default;
};
const std::vector<BadgeEmblem>& badgeEmblems();

// Whether lists draw the badge as a ring that can show progress.
bool hasRing(Badge badge);

}  // namespace pelk::app::views
