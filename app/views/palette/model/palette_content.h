// What the search palette shows below its field: rows grouped in titled sections, an optional
// sentence, and whether a search is running or found nothing. A row is a search hit (its id is the
// drive's socket name, "/" and the file id in decimal) or a recent place (its id is its path).
//
// Thread-safety: plain values.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app/models/badge.h"

namespace pelk::app::views {

struct PaletteItem {
  std::string id;
  std::string name;
  std::string detail;
  bool isFolder = false;
  std::optional<Badge> badge;  // none for folders and recent places
  std::string drive;           // the drive's name; may be empty for a recent place
  std::optional<std::string> path;  // on the mounted drive, when known
  // From the drive's root down to and including the item's own name, when its folders were named.
  std::optional<std::vector<std::string>> inside;
  bool operator==(const PaletteItem&) const = default;
};

struct PaletteSection {
  std::string title;
  std::vector<PaletteItem> items;
  bool operator==(const PaletteSection&) const = default;
};

struct PaletteContent {
  std::vector<PaletteSection> sections;
  std::optional<std::string> note;
  bool searching = false;  // the sections shown are the previous ones
  bool nothing = false;    // a finished search found nothing on any drive
  bool operator==(const PaletteContent&) const = default;
};

}  // namespace pelk::app::views
