// MWPage: the folder the main window shows, with the values it is made of (crumbs, columns, the
// listing's phase, the picked view) and what is computed from it alone: its title, its line, the
// presentation it gets, the clip the player starts with and its lead picture.
//
// Thread-safety: plain values and pure functions.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "app/models/mw_drive.h"
#include "app/models/items/mw_folder_summary.h"
#include "app/models/items/mw_item.h"

namespace pelk::app::views {

struct MWCrumb {
  uint64_t id = 0;
  std::string name;
  bool operator==(const MWCrumb&) const = default;
};

// Where the listing of the shown folder stands.
struct MWPhase {
  struct Failed {
    std::string sentence;
    bool operator==(const Failed&) const = default;
  };
  struct NoDrive {
    std::string sentence;
    bool operator==(const NoDrive&) const = default;
  };
  struct Loading {
    bool operator==(const Loading&) const = default;
  };
  struct Loaded {
    bool operator==(const Loaded&) const = default;
  };
  std::variant<Failed, NoDrive, Loading, Loaded> state = Loading{};
  bool operator==(const MWPhase&) const = default;
};

// One listed column of the column view.
struct MWColumn {
  uint64_t id = 0;
  std::string name;
  MWPhase phase;
  std::vector<MWItem> items;
  bool operator==(const MWColumn&) const = default;
};

// The view a person can pick; "mosaic" and "list" are what the view choice stores.
enum class MWView { mosaic, list, columns };
std::string_view rawValue(MWView view);
// Exactly "mosaic", "list" or "columns"; none for any other text, capitals included.
std::optional<MWView> viewFromRaw(std::string_view raw);

enum class MWLayout { mosaic, list, mixed, folders, empty, columns };
// "mosaic", "list", "mixed", "folders", "empty" or "columns".
std::string_view rawValue(MWLayout layout);

struct MWPage {
  std::optional<MWDrive> drive;
  std::vector<MWCrumb> trail;  // from below the root down to the shown folder; empty at the root
  MWPhase phase;
  std::vector<MWItem> items;  // in listing order
  // The items' positions newest first, as the listing worked them out; empty when it did not,
  // and then the order is worked out where it is asked.
  std::vector<uint32_t> newestFirst;
  std::map<uint64_t, MWFolderSummary> summaries;
  std::optional<MWView> picked;  // none: automatic
  std::optional<std::string> note;
  std::vector<MWColumn> columns;

  bool operator==(const MWPage&) const = default;
};

// The page's items newest first, in the order the listing gave when it gave one for them.
std::vector<MWItem> newestFirstItems(const MWPage& page);
// The last crumb's name; the drive's name at the root; empty without a drive.
std::string title(const MWPage& page);
// "Empty"; "N item(s) · size · N on this device" (or "In the cloud") with files; "N folder(s)".
std::string line(const MWPage& page);
// A picked column view; else empty; else the picked mosaic or list; else autoLayout.
MWLayout layout(const MWPage& page);
// mosaic for media only, folders for folders only, list while media are under half the files,
// mixed otherwise, empty for nothing.
MWLayout autoLayout(const std::vector<MWItem>& items);
// The wanted clip when it is one (whatever its badge); else the newest clip not uploading from
// another device; none when there is no such clip.
std::optional<MWItem> cinemaItem(const MWPage& page, std::optional<uint64_t> wanted);
// The newest clip, else the newest still.
std::optional<MWItem> leadPicture(const MWPage& page);
// The crumbs that lead to the folder holding the item: the whole trail for one of the page's
// items, the first j crumbs for an item of column j, the whole trail when it is nowhere.
std::vector<MWCrumb> crumbs(uint64_t itemID, const MWPage& page);

// Video or still.
bool isMedia(const MWItem& item);

}  // namespace pelk::app::views
