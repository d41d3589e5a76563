/*
 * Reduces item flags, search hits and folder figures to one Badge, then maps that Badge to the
 * texts, symbols and colour tokens that views draw. Both badgeOf overloads end in badgeFromFlags,
 * so the precedence among item states is decided once. For folders, folderBadge picks from the
 * items' badges, while withFolderPin weighs a folder's badge against readinessBadge. The emblem
 * identifiers come from rawValue, and the suffix progressIdentifier adds must match the steps that
 * badgeEmblems lists.
 */
#include "app/models/badge.h"

#include <algorithm>

namespace pelk::app::views {

std::string_view rawValue(Badge badge) {
  switch (badge) {
    case Badge::keptOffline: return "pinned";
    case Badge::onThisMac: return "cached";
    case Badge::onlineOnly: return "cloud";
    case Badge::downloading: return "downloading";
    case Badge::uploading: return "uploading";
    case Badge::failed: return "failed";
    case Badge::inUse: return "inUse";
    case Badge::remoteUpload: return "remoteUpload";
  }
  return "cloud";
}

// Inverts rawValue by searching, so the two cannot drift apart. Two badges must never share a
// text, or the earlier one in kAllBadges would win.
std::optional<Badge> badgeFromRaw(std::string_view raw) {
  for (Badge b : kAllBadges) {
    if (rawValue(b) == raw) return b;
  }
  return std::nullopt;
}

Badge badgeFromFlags(uint8_t flags) {
  if (flags & 0x80) return Badge::remoteUpload;
  // Tested before the kept bit, so 0x1C, a kept item that is all here but still owes bytes, is
  // uploading and not kept offline.
  if (flags & 0x10) return Badge::uploading;
  if (flags & 0x04) {
    // Failure outranks the bytes being here: 0x2C is failed, while 0x20 without 0x04 does not get
    // this far.
    if (flags & 0x20) return Badge::failed;
    return (flags & 0x08) ? Badge::keptOffline : Badge::downloading;
  }
  return (flags & 0x08) ? Badge::onThisMac : Badge::onlineOnly;
}

Badge badgeOf(const FileProviderItem& item) {
  uint8_t flags = 0;
  if (item.pinned) flags |= kItemPinned;
  if (item.resident) flags |= kItemResident;
  // An absent owedBytes and one of 0 both mean nothing is owed; any one of the three signs sets
  // the bit.
  if (item.owed || item.landing || item.owedBytes.value_or(0) != 0) flags |= kItemOwed;
  if (item.pinFailed) flags |= kItemPinFailed;
  if (item.uploadingElsewhere) flags |= kItemUploadingElsewhere;
  return badgeFromFlags(flags);
}

std::optional<Badge> badgeOf(const SearchHit& hit) {
  if (hit.flags & 0x01) return std::nullopt;
  return badgeFromFlags(hit.flags);
}

std::optional<Badge> readinessBadge(const Readiness& r) {
  // Must come first: with files 3, unpinned 1 and damaged 3 the answer is none, not failed.
  if (r.files == 0 || r.unpinned > 0) return std::nullopt;
  if (r.damaged > 0) return Badge::failed;
  if (!r.complete) return Badge::downloading;
  if (r.cannotVerify || !r.sinceLastPass) return Badge::onThisMac;
  return Badge::keptOffline;
}

std::optional<Badge> folderBadge(std::span<const Badge> badges) {
  // The outer loop runs over priorities, not items, so item order does not matter: {downloading,
  // failed} gives failed.
  for (Badge wins : {Badge::uploading, Badge::failed, Badge::downloading}) {
    if (std::find(badges.begin(), badges.end(), wins) != badges.end()) return wins;
  }
  return std::nullopt;
}

Badge withFolderPin(Badge badge, const std::optional<Readiness>& readiness) {
  if (badge == Badge::uploading || badge == Badge::failed) return badge;
  // A missing readiness and one that yields no badge both become none here and share the fallback
  // below.
  const std::optional<Badge> kept = readiness ? readinessBadge(*readiness) : std::nullopt;
  if (kept) return *kept;
  // A folder is never shown as kept offline without the daemon's word for it.
  return badge == Badge::keptOffline ? Badge::onThisMac : badge;
}

std::string_view imageSymbol(Badge badge) {
  switch (badge) {
    case Badge::keptOffline:
    case Badge::onThisMac: return "checkmark";
    case Badge::onlineOnly: return "cloud";
    case Badge::downloading: return "arrow.down";
    case Badge::uploading:
    case Badge::remoteUpload: return "arrow.up";
    case Badge::failed: return "exclamationmark.triangle";
    case Badge::inUse: return "lock";
  }
  return "cloud";
}

std::string_view menuSymbol(Badge badge) {
  switch (badge) {
    case Badge::keptOffline: return "checkmark.circle";
    case Badge::downloading: return "arrow.down.circle";
    case Badge::uploading:
    case Badge::remoteUpload: return "arrow.up.circle";
    default: return imageSymbol(badge);
  }
}

std::string_view tint(Badge badge) {
  switch (badge) {
    case Badge::keptOffline: return "residencyKeptOffline";
    case Badge::onThisMac: return "residencyOnThisMac";
    case Badge::onlineOnly: return "residencyOnlineOnly";
    case Badge::downloading: return "residencyDownloading";
    case Badge::uploading:
    case Badge::remoteUpload: return "transferUploading";
    case Badge::failed: return "transferFailed";
    case Badge::inUse: return "activityInUse";
  }
  return "residencyOnlineOnly";
}

std::string_view ink(Badge badge) {
  switch (badge) {
    case Badge::keptOffline: return "residencyKeptOfflineInk";
    case Badge::downloading: return "residencyDownloadingInk";
    case Badge::uploading:
    case Badge::remoteUpload: return "transferUploadingInk";
    case Badge::failed: return "transferFailedInk";
    case Badge::inUse: return "activityInUseInk";
    case Badge::onThisMac:
    case Badge::onlineOnly: return tint(badge);
  }
  return tint(badge);
}

bool outlined(Badge badge) { return badge == Badge::onThisMac || badge == Badge::onlineOnly; }

bool hasRing(Badge badge) {
  return badge == Badge::keptOffline || badge == Badge::downloading || badge == Badge::uploading ||
         badge == Badge::remoteUpload;
}

}  // namespace pelk::app::views

namespace pelk::app::views {

std::string_view emblemLabel(Badge badge) {
  switch (badge) {
    case Badge::keptOffline: return "Kept offline";
    case Badge::onThisMac: return "On this device";
    case Badge::onlineOnly: return "Online only";
    case Badge::downloading: return "Downloading";
    case Badge::uploading: return "Uploading";
    case Badge::failed: return "Could not download";
    case Badge::inUse: return "In use";
    case Badge::remoteUpload: return "Uploading from another device";
  }
  return "Online only";
}

bool hasProgressSteps(Badge badge) {
  // Must name the same badges as the step loop in badgeEmblems; keptOffline has a ring but no
  // steps.
  return badge == Badge::downloading || badge == Badge::uploading || badge == Badge::remoteUpload;
}

std::string progressIdentifier(std::string_view base, std::optional<uint64_t> part, uint64_t total) {
  std::string out(base);
  if (!part || total == 0) return out;
  // part * 10 can pass 2^64 for a huge part: the tenth is taken in 128 bits.
  const unsigned __int128 tenth = static_cast<unsigned __int128>(*part) * 10 / total;
  out += '-';
  // Held at 9 so the suffix stays one digit that badgeEmblems knows: 1000 of 1000 gives a tenth of
  // 10, written as 9.
  out += static_cast<char>('0' + static_cast<int>(tenth > 9 ? 9 : tenth));
  return out;
}

const std::vector<BadgeEmblem>& badgeEmblems() {
  // Built on the first call. C++ runs this initialisation once even with concurrent callers, and
  // the returned reference stays valid until the program exits.
  static const std::vector<BadgeEmblem> emblems = [] {
    std::vector<BadgeEmblem> out;
    for (Badge b : kAllBadges) out.push_back({std::string(rawValue(b)), std::string(emblemLabel(b)), b, std::nullopt});
    // Appended after the eight bases, so the position of a step is fixed: uploading-0 comes after
    // 8 bases and 10 downloading steps, at index 18.
    for (Badge b : {Badge::downloading, Badge::uploading, Badge::remoteUpload}) {
      for (int step = 0; step <= 9; ++step) {
        out.push_back({std::string(rawValue(b)) + "-" + std::to_string(step),
                       std::string(emblemLabel(b)) + ", " + std::to_string(step * 10) + "%", b, step});
      }
    }
    return out;
  }();
  return emblems;
}

}  // namespace pelk::app::views
