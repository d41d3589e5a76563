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
#include <string_view>

#include "app/spine/daemon/file_records.h"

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

// Whether lists draw the badge as a ring that can show progress.
bool hasRing(Badge badge);

}  // namespace pelk::app::views
