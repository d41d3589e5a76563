/*
 * Builds a folder's listing in two passes: the visible children first, then summaries of the
 * leading subfolders, run through the caller's RunAll. listFolder gathers the summaries in a map
 * under a mutex and merges them into the items once runAll has returned. Each summary lists its
 * own subfolder, walks the folders below on a budget and asks for readiness only when that can
 * tell more. A subfolder that cannot be listed yields no summary, while a walk cut short further
 * down still yields one, made without the files below.
 */
#include "app/views/main-window/model/folder_listing.h"

#include <algorithm>
#include <mutex>

#include "app/models/items/item_order.h"

namespace pelk::app::views {
namespace {

uint8_t flagsOf(const FileProviderItem& item) {
  uint8_t flags = 0;
  if (item.pinned) flags |= kItemPinned;
  if (item.resident) flags |= kItemResident;
  // An owed byte count that is present but 0 does not set the flag by itself.
  if (item.owed || (item.owedBytes && *item.owedBytes != 0)) flags |= kItemOwed;
  if (item.pinFailed) flags |= kItemPinFailed;
  if (item.uploadingElsewhere) flags |= kItemUploadingElsewhere;
  return flags;
}

// Whether the folder's readiness can tell more than its files' badges: when every file below is
// kept offline (or there is none), or something below is still downloading.
bool readinessTells(const std::vector<MWItem>& below) {
  std::vector<Badge> badges;
  badges.reserve(below.size());
  for (const MWItem& item : below) badges.push_back(item.badge);
  const std::optional<Badge> fold = folderBadge(badges);
  // all_of is true for an empty vector, which is how a folder with no files below also gets its
  // readiness asked.
  if (!fold) return std::all_of(badges.begin(), badges.end(), [](Badge b) { return b == Badge::keptOffline; });
  return *fold == Badge::downloading;
}

}  // namespace

void runInOrder(size_t count, const std::function<void(size_t index)>& job) {
  for (size_t i = 0; i < count; ++i) job(i);
}

MWItem fromListing(const FileProviderItem& item) {
  MWItem out;
  out.id = itemID(item.identifier);
  out.name = item.name;
  // A folder with a package extension is shown as a file, but the size, badge and residency below
  // test the listing's own flag, so it starts with them unknown like any folder.
  out.isFolder = item.isFolder && !hasPackageExtension(item.name);
  out.size = item.size.value_or(0);
  out.sizeKnown = !item.isFolder;
  out.modified = item.modified;
  out.badge = item.isFolder ? Badge::onlineOnly : badgeFromFlags(flagsOf(item));
  out.residencyUnknown = item.isFolder;
  return out;
}

Result<std::vector<FileProviderItem>, DaemonError> visibleChildren(uint64_t folder, const DaemonRequesting& client,
                                                                   std::vector<std::string>* leftOut) {
  const std::string container = folder == 0 ? std::string(kRootContainer) : std::to_string(folder);
  auto listed = listContainer(container, client, leftOut);
  if (!listed.ok()) return std::move(listed).failure();
  // Dropping the dot names here also keeps hidden folders out of the walk, where they would
  // otherwise spend budget.
  std::erase_if(*listed, [](const FileProviderItem& i) { return i.name.starts_with('.'); });
  return std::move(listed).value();
}

Result<std::vector<MWItem>, DaemonError> listColumn(uint64_t folder, const DaemonRequesting& client) {
  auto children = visibleChildren(folder, client);
  if (!children.ok()) return std::move(children).failure();
  std::vector<MWItem> items;
  items.reserve(children->size());
  for (const FileProviderItem& child : *children) items.push_back(fromListing(child));
  return items;
}

std::optional<std::vector<MWItem>> filesBelow(const std::vector<FileProviderItem>& items,
                                              const DaemonRequesting& client, int& budget) {
  std::vector<MWItem> out;
  for (const FileProviderItem& item : items) {
    if (!item.isFolder) {
      out.push_back(fromListing(item));
      continue;
    }
    // The budget is one counter shared by the whole recursion and is charged before the request.
    // Starting from 24, the 24th folder leaves 0 and is still listed; the 25th makes it -1 and
    // ends the walk without a request.
    if (--budget < 0) return std::nullopt;
    auto children = visibleChildren(itemID(item.identifier), client);
    if (!children.ok()) return std::nullopt;
    auto below = filesBelow(*children, client, budget);
    // A partial list is never returned: one failure at any depth discards everything gathered, so
    // a caller cannot mistake some of the files for all of them.
    if (!below) return std::nullopt;
    out.insert(out.end(), std::make_move_iterator(below->begin()), std::make_move_iterator(below->end()));
  }
  return out;
}

std::optional<Readiness> readinessOf(uint64_t id, const DaemonRequesting& client) {
  if (!client.supports(CAP_READINESS)) return std::nullopt;
  auto reply = client.request(DaemonOp::readiness, listRequest(id));
  if (!reply.ok()) return std::nullopt;
  return decodeReadiness(*reply);
}

void takeSummary(MWItem& folder, const MWFolderSummary& summary) {
  folder.badge = summary.badge.value_or(Badge::onlineOnly);
  folder.residencyUnknown = !summary.badge;
  folder.progress = summary.progress;
  // Without a total the item keeps the size and sizeKnown it already had.
  if (summary.total) {
    folder.size = *summary.total;
    folder.sizeKnown = true;
  }
}

std::optional<MWFolderSummary> summarize(uint64_t folder, const DaemonRequesting& client) {
  auto children = visibleChildren(folder, client);
  if (!children.ok()) return std::nullopt;
  // Each summary starts a fresh budget, so a deep subfolder takes nothing from its siblings and
  // summaries running at once share no counter. The subfolder's own listing above is not charged.
  int budget = kFoldersBelowSummary;
  const std::optional<std::vector<MWItem>> below = filesBelow(*children, client, budget);
  std::optional<Readiness> readiness;
  if (below && readinessTells(*below)) readiness = readinessOf(folder, client);
  std::vector<MWItem> items;
  items.reserve(children->size());
  for (const FileProviderItem& child : *children) items.push_back(fromListing(child));
  return MWFolderSummary::make(items, below, readiness);
}

Result<FolderListing, DaemonError> listFolder(uint64_t folder, const DaemonRequesting& client, const RunAll& runAll) {
  std::vector<std::string> leftOut;
  auto children = visibleChildren(folder, client, &leftOut);
  if (!children.ok()) return std::move(children).failure();
  std::vector<uint64_t> subfolders;
  for (const FileProviderItem& child : *children) {
    if (!child.isFolder) continue;
    subfolders.push_back(itemID(child.identifier));
    // Only folders count towards the limit; files in between are passed over.
    if (subfolders.size() == kSummarizedFolders) break;
  }
  FolderListing out;
  out.leftOut = std::move(leftOut);
  std::mutex gathered;
  // The job captures locals by reference, which holds only because a RunAll returns after every
  // job has ended.
  runAll(subfolders.size(), [&](size_t index) {
    std::optional<MWFolderSummary> summary = summarize(subfolders[index], client);
    if (!summary) return;
    // Taken after the blocking requests, so jobs wait for each other only while inserting into the
    // map.
    std::lock_guard hold(gathered);
    out.summaries.insert_or_assign(subfolders[index], std::move(*summary));
  });
  out.items.reserve(children->size());
  for (const FileProviderItem& child : *children) {
    MWItem item = fromListing(child);
    if (auto summary = out.summaries.find(item.id); summary != out.summaries.end()) takeSummary(item, summary->second);
    out.items.push_back(std::move(item));
  }
  // These are positions in out.items, so they are worked out once the vector is complete, and it
  // must not be reordered afterwards.
  out.newestFirst = newestFirstOrder(out.items);
  return out;
}

}  // namespace pelk::app::views
