// MWFolderSummary: what a subfolder's tile and row show of its contents (how many items, how many
// bytes, how many here, a residency badge, a transfer's progress, up to four cover clips and the
// dominant kind), made from its listed children, and the tile's line.
//
// Thread-safety: plain values and pure functions.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/spine/daemon/file_records.h"
#include "app/models/items/mw_item.h"
#include "app/models/items/mw_kind.h"

namespace pelk::app::views {

struct MWFolderSummary {
  int items = 0;                  // direct children, folders included
  std::optional<uint64_t> bytes;  // the direct files' sizes; none when the folder holds a folder
  int here = 0;                   // direct files whose bytes are on this device
  std::optional<Badge> badge;
  std::optional<double> progress;  // of the first file downloading or uploading
  std::vector<MWItem> cover;       // up to four clips on this device
  std::optional<MWKind> kind;      // none for an empty folder
  std::optional<uint64_t> total;   // every file's size at any depth; none when they were not all listed

  bool operator==(const MWFolderSummary&) const = default;

  // items: the direct children as listed; below: every file under the folder at any depth when the
  // caller could list them all (their sizes add up to `total`); readiness: the folder's own answer.
  static MWFolderSummary make(const std::vector<MWItem>& items, const std::optional<std::vector<MWItem>>& below,
                              const std::optional<Readiness>& readiness);
  // The folder's badge from its files (or everything below), and its own readiness.
  static std::optional<Badge> summaryBadge(const std::vector<const MWItem*>& files,
                                           const std::optional<std::vector<MWItem>>& below, bool holdsFolder,
                                           const std::optional<Readiness>& readiness);
};

// "Empty"; else "N item(s)", the size, and "N on this device" when any, joined with " · ".
std::string line(const MWFolderSummary& summary);

// Parts of a line joined with " · " (a space, U+00B7, a space).
std::string joinedParts(const std::vector<std::string>& parts);
// n and the word, with "s" unless n is 1: "1 item", "3 folders".
std::string counted(int64_t n, const std::string& word);

}  // namespace pelk::app::views
