// RecentPlace: the places (folders and files inside mounted drives) last opened from the palette
// or the tray, kept in one small JSON file, "recent-places.json" in the application-group
// container (AppPlaces::recentPlaces()), so the palette and the tray can offer them again. The
// file holds one compact JSON array, newest first, of {"path", "isFolder", "at"} objects, "at"
// being seconds since 2001-01-01 00:00:00 UTC with its fraction; no two entries share a path and
// at most 24 are kept. It is always replaced whole through a 0600 temporary beside it, so a reader
// sees the old list or the new one. There is no lock: of two writers at once the later one wins.
//
// Thread-safety: plain values and functions that read or replace the file on the calling thread.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace pelk::app::views {

// The Unix time of 2001-01-01 00:00:00 UTC, from which "at" counts.
inline constexpr double kRecentPlaceEpoch = 978'307'200;

struct RecentPlace {
  std::string path;  // absolute, as it was opened (under a mount point, links not resolved)
  bool isFolder = false;
  double at = 0;  // seconds since kRecentPlaceEpoch

  static constexpr size_t kKept = 24;
  static constexpr const char* kNoContainer = "no app group container";

  // Paths that are the same text once composed (NFC) are the same place.
  static bool samePath(const std::string& a, const std::string& b);
  bool operator==(const RecentPlace& other) const {
    return isFolder == other.isFolder && at == other.at && samePath(path, other.path);
  }

  // The list in `file` (none without a container), newest first; empty when the file is missing,
  // unreadable or anything but an array of whole entries.
  static std::vector<RecentPlace> load(const std::optional<std::string>& file);
  // The place, then the entries of a different path in their order, cut to the first 24.
  static std::vector<RecentPlace> putFirst(const std::vector<RecentPlace>& list, const RecentPlace& place);
  // Puts the place first in the file's list and replaces the file; nothing on success, else why
  // not ("no app group container" without one, or the system's sentence).
  static std::optional<std::string> remember(const std::string& path, bool isFolder, const std::optional<std::string>& file,
                                             double at);
  // The places, in their order, whose path is absolute with no ".." piece, whose standardised,
  // link-resolved form lies strictly inside one of the mount roots, and which still exist.
  static std::vector<RecentPlace> insideMounts(const std::vector<RecentPlace>& places, const std::vector<std::string>& roots);
};

}  // namespace pelk::app::views
