// How the main window lists one folder of a drive: the folder's visible children as items with
// their residency badges, and for its first 48 subfolders a summary of what they hold (counts,
// bytes, what is on this device, the folder's badge), walking at most 24 folders below each and
// asking the folder's readiness only where it can change the badge. The columns of the column
// view list their folders the same way without summaries.
//
// Every failure inside one subfolder's summary costs only that summary; the folder's own listing
// failing is the listing's error.
//
// Thread-safety: plain values and blocking functions; run them off the GUI thread. listFolder
// runs its summaries through the RunAll it is given, which may run them at once: the client must
// take requests from several threads (DaemonClient does).
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/spine/daemon/daemon_client.h"
#include "app/spine/daemon/file_records.h"
#include "app/spine/daemon/item_records.h"
#include "app/models/items/mw_folder_summary.h"
#include "app/models/items/mw_item.h"

namespace pelk::app::views {

// The subfolders of a listing that get a summary, in the daemon's order.
inline constexpr size_t kSummarizedFolders = 48;
// The folders one summary may list below its subfolder.
inline constexpr int kFoldersBelowSummary = 24;

// Runs job(0) … job(count - 1), in any order and possibly at once, and returns when all ended.
using RunAll = std::function<void(size_t count, const std::function<void(size_t index)>& job)>;
// One after another on the calling thread.
void runInOrder(size_t count, const std::function<void(size_t index)>& job);

struct FolderListing {
  std::vector<MWItem> items;  // in the daemon's order
  std::vector<uint32_t> newestFirst;  // the items' positions in the window's order
  std::map<uint64_t, MWFolderSummary> summaries;
  // The daemon's names of the folder's children left out because no form of them can be shown.
  std::vector<std::string> leftOut;
  bool operator==(const FolderListing&) const = default;
};

// A listed item as the window shows it: packages are files, every folder starts online only with
// its residency and its size unknown, a file's badge comes from its flags.
MWItem fromListing(const FileProviderItem& item);

// The folder's children (0: the drive root) without the names that begin with "."; `leftOut` as
// for listContainer.
Result<std::vector<FileProviderItem>, DaemonError> visibleChildren(uint64_t folder, const DaemonRequesting& client,
                                                                   std::vector<std::string>* leftOut = nullptr);

// A column's items: the visible children converted, with no summaries.
Result<std::vector<MWItem>, DaemonError> listColumn(uint64_t folder, const DaemonRequesting& client);

// Every file below the items, depth first; each folder met costs one of `budget`, and the walk
// answers none once the budget goes below 0 or a listing fails.
std::optional<std::vector<MWItem>> filesBelow(const std::vector<FileProviderItem>& items,
                                              const DaemonRequesting& client, int& budget);

// The item's readiness (operation 45); none when the service does not announce it, the request
// fails or the reply is short.
std::optional<Readiness> readinessOf(uint64_t id, const DaemonRequesting& client);

// What a subfolder's item takes of its summary: the badge (online only when it has none, its
// residency then unknown), the progress, and the size of every file below once all were counted.
void takeSummary(MWItem& folder, const MWFolderSummary& summary);

// A subfolder's summary; none when its own listing fails.
std::optional<MWFolderSummary> summarize(uint64_t folder, const DaemonRequesting& client);

// The folder's items, each of its first 48 subfolders carrying its summary's badge and progress.
Result<FolderListing, DaemonError> listFolder(uint64_t folder, const DaemonRequesting& client,
                                              const RunAll& runAll = runInOrder);

}  // namespace pelk::app::views
