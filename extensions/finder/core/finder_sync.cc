/*
 * Decides which badge a path on a mounted drive shows and keeps it in step with the daemon.
 * mountFor matches a path to a drive, listFolder lists its folder through that drive's client, and
 * the item found becomes an identifier that setBadge records in shown_ and passes to showBadge.
 * Items with nothing yet to judge by wait in pending_ for settleBadges, while pollBadges relists
 * the folders in use and carries changes up to the folders above. The mount table and the
 * remembered listings have a lock each, never held together; the other changing state belongs to
 * the work queue.
 */
#include "extensions/finder/core/finder_sync.h"

#include <algorithm>

#include "app/models/badge.h"
#include "daemon/service/serve/wire/put.h"
#include "platform/unicode.h"

namespace pelk::finder {
namespace {

using app::FileProviderItem;
using app::views::Badge;

bool startsWith(const std::string& text, std::string_view prefix) { return text.starts_with(prefix); }

// Matched by prefix because a transfer identifier can carry a progress suffix, as in
// "uploading-0".
bool isTransferId(const std::string& identifier) {
  return startsWith(identifier, "downloading") || startsWith(identifier, "uploading") ||
         startsWith(identifier, "remoteUpload");
}

std::string joinPath(const std::string& folder, const std::string& name) { return folder + "/" + name; }

}  // namespace

// "/m/a/f" gives "/m/a", and "/m" gives "", since the slash itself is dropped.
std::string parentOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

std::string lastComponent(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

FinderSync::FinderSync(Surroundings surroundings) : s_(std::move(surroundings)) {}

// The table goes first, so that whatever is listed after the caches are emptied comes from the new
// drives.
void FinderSync::applyMounts(const std::vector<Mount>& mounts, const std::optional<std::string>& socketFolder) {
  replaceTable(mounts, socketFolder);
  forgetTheOldMounts();
}

// settling_ is left alone: a pass already queued finds pending_ empty, clears the flag and does
// not queue another.
void FinderSync::forgetTheOldMounts() {
  listings_.clear();
  active_.clear();
  shown_.clear();
  polledNames_.clear();
  pending_.clear();
  freeingNow_.clear();
  unanswered_.clear();
  pressedPaths_.clear();
  // Again here: work that ran between the table's replacement and now may have remembered a
  // listing of the old drives.
  std::lock_guard hold(rememberedLock_);
  remembered_.clear();
}

void FinderSync::replaceTable(const std::vector<Mount>& mounts, const std::optional<std::string>& socketFolder) {
  {
    std::lock_guard hold(rememberedLock_);
    remembered_.clear();
  }
  // Built outside tableLock_, so making the clients does not hold up mountFor on other threads;
  // the lock covers just the swap at the end.
  std::vector<Entry> table;
  if (socketFolder) {
    for (const Mount& m : mounts) {
      const std::string socketPath = joinPath(*socketFolder, m.socket);
      auto client = s_.client(socketPath, kDriveTimeout);
      // The top is the link in the mount root or the share's FUSE folder, a local path either way.
      const std::string top = platform::to_nfc(m.root);
      table.push_back({top, top, socketPath, client, m.legacy});
      // An alias gets its own entry with the same client and local top, so mountFor can report the
      // form of the top that the path really starts with.
      for (const std::string& alias : m.aliases)
        table.push_back({platform::to_nfc(alias), top, socketPath, client, m.legacy});
    }
  }
  // Longest first, so a drive mounted inside another's folder wins for its own paths.
  std::stable_sort(table.begin(), table.end(),
                   [](const Entry& a, const Entry& b) { return a.prefix.size() > b.prefix.size(); });
  std::lock_guard hold(tableLock_);
  // The free-up question goes to the table's first entry, the drive with the longest top.
  firstSocket_ = table.empty() ? std::string() : table.front().socketPath;
  // Moved last, because firstSocket_ is read from the front of the local table just before.
  table_ = std::move(table);
}

// Returns copies, including a share of the client, so a caller can go on using them after
// replaceTable has swapped the table on another thread.
std::optional<FinderSync::Found> FinderSync::mountFor(const std::string& path) const {
  std::lock_guard hold(tableLock_);
  for (const Entry& e : table_) {
    // The character after the prefix must be a slash: with the top "/m/a", the path "/m/a/x" is
    // below it but "/m/ab/x" is not.
    const bool below = path.size() > e.prefix.size() && path.starts_with(e.prefix) && path[e.prefix.size()] == '/';
    if (path == e.prefix || below) return Found{e.prefix, e.localTop, e.socketPath, e.client, e.legacy};
  }
  return std::nullopt;
}

// One call adds at most one folder, so dropping the single oldest entry is enough to keep the
// limit: a 17th folder pushes out the one touched longest ago.
void FinderSync::touchActive(const std::string& folder) {
  active_[folder] = s_.now();
  if (active_.size() <= kMostActive) return;
  auto oldest = std::min_element(active_.begin(), active_.end(),
                                 [](const auto& a, const auto& b) { return a.second < b.second; });
  active_.erase(oldest);
}

// The top has a fixed identifier because no listing holds a record of it. For other folders this
// goes through itemFor to listFolder of the parent, which comes back here, so a deep path climbs
// one level at a time until it meets a fresh listing or the top.
std::optional<std::string> FinderSync::folderIdentifier(const std::string& path, const std::string& root) {
  if (path == root) return std::string(app::kRootContainer);
  auto item = itemFor(path);
  if (!item || !item->isFolder) return std::nullopt;
  return item->identifier;
}

std::shared_ptr<const Children> FinderSync::listFolder(const std::string& path) {
  const Seconds now = s_.now();
  // A listing past its 3 seconds is not removed here; it is overwritten once the daemon answers,
  // and stays in listings_ if it does not.
  if (auto at = listings_.find(path); at != listings_.end() && now - at->second.at < kListingFresh)
    return at->second.byName;
  auto mount = mountFor(path);
  if (!mount) {
    s_.log(true, "list " + path + ": on no mounted drive, so it gets no badges and no menu");
    return nullptr;
  }
  auto identifier = folderIdentifier(path, mount->root);
  std::optional<std::vector<FileProviderItem>> items;
  if (identifier) {
    auto listed = app::listContainer(*identifier, *mount->client);
    if (listed.ok()) items = std::move(listed).value();
  }
  if (!items) {
    s_.log(true, "list " + path + ": daemon did not answer on that drive's socket");
    return nullptr;
  }
  auto byName = std::make_shared<Children>();
  for (FileProviderItem& item : *items) byName->emplace(platform::to_nfc(item.name), std::move(item));
  // Stamped with the time after the answer rather than the one read on entry, so a slow daemon
  // does not hand back a listing that is already partly aged.
  listings_[path] = Listing{s_.now(), byName};
  std::lock_guard hold(rememberedLock_);
  remembered_[path] = listings_[path];
  return byName;
}

// The map is copied under the lock, but the children are shared and const, so the caller can read
// them after the lock is released.
std::map<std::string, Listing> FinderSync::remembered() const {
  std::lock_guard hold(rememberedLock_);
  return remembered_;
}

void FinderSync::rememberRefreshed(const std::vector<std::pair<std::string, FileProviderItem>>& pairs) {
  std::lock_guard hold(rememberedLock_);
  for (const auto& [path, item] : pairs) {
    auto at = remembered_.find(parentOf(path));
    if (at == remembered_.end()) continue;  // a folder never listed gets no entry here
    // Copied before the change because listings_ and earlier results of remembered() may share the
    // same children, and they may be reading them without this lock.
    auto byName = std::make_shared<Children>(*at->second.byName);
    (*byName)[platform::to_nfc(lastComponent(path))] = item;
    at->second.byName = std::move(byName);
  }
}

// For "/m/a/b" this drops the listings of "/m/a", "/m/a/b" and "/m/a/b/c", but keeps "/m" and
// "/m/a/bc", because the slash is part of the prefix compared.
void FinderSync::forgetChanged(const std::vector<std::string>& paths) {
  if (paths.empty()) return;
  auto stale = [&](const std::string& folder) {
    for (const std::string& p : paths)
      if (folder == parentOf(p) || folder == p || folder.starts_with(p + "/")) return true;
    return false;
  };
  std::erase_if(listings_, [&](const auto& l) { return stale(l.first); });
  std::lock_guard hold(rememberedLock_);
  std::erase_if(remembered_, [&](const auto& l) { return stale(l.first); });
}

FileProviderItem FinderSync::withLandingSize(const std::string& path, const FileProviderItem& item) const {
  // Tested before localSize is called, so the share is asked only about files the listing has as
  // empty.
  if (item.isFolder || item.size.value_or(0) != 0) return item;
  return withLocalSize(item, localSize(path));
}

std::optional<FileProviderItem> FinderSync::refreshed(const std::string& path, const FileProviderItem& item) const {
  auto mount = mountFor(path);
  if (!mount) return std::nullopt;
  return refreshItem(item, *mount->client);
}

// The paths are stored as given, without the NFC conversion freeUpUnanswered makes, so they must
// already be in the form the poll composes. A second call for the same job adds to its list.
void FinderSync::beginFreeing(const std::string& jobPath, const std::vector<std::string>& paths) {
  for (const std::string& p : paths) freeingNow_.insert(p);
  auto& mine = pressedPaths_[jobPath];
  mine.insert(mine.end(), paths.begin(), paths.end());
}

void FinderSync::endFreeing(const std::string& jobPath, bool unanswered) {
  auto at = pressedPaths_.find(jobPath);
  // A job begun before the drives were replaced has no entry left, since forgetTheOldMounts
  // cleared it, and its answer then changes nothing.
  if (at == pressedPaths_.end()) return;
  // Unanswered paths stay in freeingNow_ as well as entering unanswered_: the first set freezes
  // the badge, the second tells releaseUnanswered what to let go later.
  for (const std::string& p : at->second) {
    if (unanswered)
      unanswered_.insert(p);
    else
      freeingNow_.erase(p);
  }
  pressedPaths_.erase(at);
}

std::optional<FileProviderItem> FinderSync::itemFor(const std::string& path) {
  auto mount = mountFor(path);
  if (!mount || path == mount->root) return std::nullopt;
  auto listing = listFolder(parentOf(path));
  if (!listing) return std::nullopt;
  auto at = listing->find(platform::to_nfc(lastComponent(path)));
  if (at == listing->end()) return std::nullopt;
  return at->second;
}

// The folder is kept in observed_ even when no drive holds it yet; the poll skips it until a table
// does. Drive tops are observed but not recorded as recent places.
void FinderSync::beginObserving(const std::string& given) {
  const std::string path = platform::to_nfc(given);
  observed_.insert(path);
  auto mount = mountFor(path);
  if (!mount || path == mount->root || !s_.rememberFolder) return;
  if (auto error = s_.rememberFolder(path)) s_.log(true, "recent folder not kept: " + *error);
}

void FinderSync::endObserving(const std::string& given) { observed_.erase(platform::to_nfc(given)); }

void FinderSync::freeUpUnanswered(const std::vector<std::string>& paths) {
  for (const std::string& p : paths) {
    const std::string path = platform::to_nfc(p);
    freeingNow_.insert(path);
    unanswered_.insert(path);
  }
}

std::optional<uint64_t> FinderSync::localSize(const std::string& path) const {
  if (!s_.localSize) return std::nullopt;
  // An "smb://" address is no file to look at: a save landing through it would read as empty and
  // be judged only after its 5 s. The same file lies under the drive's local top.
  if (!path.starts_with("/")) {
    auto mount = mountFor(path);
    if (!mount) return std::nullopt;
    return s_.localSize(mount->localTop + path.substr(mount->root.size()));
  }
  return s_.localSize(path);
}

// --- Badges ---

void FinderSync::badgeRequest(const std::string& given) {
  const std::string path = platform::to_nfc(given);
  const std::string parent = parentOf(path);
  touchActive(parent);
  auto item = itemFor(path);
  // The item may be newer than a cached listing of its folder, so that listing is dropped and the
  // daemon asked once more before the path is left to settle.
  if (!item) {
    auto cached = listings_.find(parent);
    if (cached == listings_.end()) return markPending(path);
    listings_.erase(cached);
    item = itemFor(path);
    if (!item) return markPending(path);
  }
  const FileProviderItem sized = withLocalSize(*item, localSize(path));
  if (!isSettled(sized)) return markPending(path);
  pending_.erase(path);
  // Forced, because the file manager is asking and needs an answer even when shown_ already holds
  // the same identifier.
  setBadge(sized.isFolder ? folderBadgeId(path, sized) : liveFileBadgeId(sized, path), path, true);
}

// settling_ keeps a single pass queued however many paths are waiting. Keeping the first time
// matters too: a file asked about repeatedly would otherwise never reach the 5 second limit.
void FinderSync::markPending(const std::string& path) {
  pending_.emplace(path, s_.now());  // an earlier time is kept
  if (!settling_) scheduleSettling();
}

void FinderSync::scheduleSettling() {
  settling_ = true;
  // The queued work holds this, so the object must outlive any pass still waiting.
  s_.later(kSettleStep, [this] { settleBadges(); });
}

void FinderSync::settleBadges() {
  // Cleared before the work, so that a markPending reached through rebadgeAncestors can queue the
  // next pass; the check at the end then avoids queuing a second one.
  settling_ = false;
  const Seconds now = s_.now();
  std::set<std::string> folders;
  for (const auto& [path, since] : pending_) folders.insert(parentOf(path));
  std::vector<std::string> settled;
  for (const std::string& folder : folders) {
    listings_.erase(folder);
    auto listing = listFolder(folder);
    // Collected first because the loop below erases from pending_, which must not happen while it
    // is being walked.
    std::vector<std::string> here;
    for (const auto& [path, since] : pending_)
      if (parentOf(path) == folder) here.push_back(path);
    for (const std::string& path : here) {
      std::optional<FileProviderItem> item;
      if (listing) {
        if (auto at = listing->find(platform::to_nfc(lastComponent(path))); at != listing->end())
          item = withLocalSize(at->second, localSize(path));
      }
      // A path pending since 10.0 is still skipped at 14.75, but at 15.0 it is badged from
      // whatever its item says, which is how a file that really is empty gets its badge.
      if (!isSettled(item) && now - pending_[path] < kSettleLimit) continue;
      pending_.erase(path);
      if (!item) continue;  // given up without an item: no badge
      auto was = shown_.find(path);
      const std::optional<std::string> before =
          was == shown_.end() ? std::nullopt : std::optional<std::string>(was->second);
      // Forced when nothing was shown before, as the file manager's request for this path is still
      // waiting for its first badge.
      setBadge(item->isFolder ? folderBadgeId(path, *item) : liveFileBadgeId(*item, path), path, !before);
      if (shown_[path] != before) settled.push_back(path);
    }
  }
  if (!settled.empty()) {
    s_.log(false, "badges settled for " + std::to_string(settled.size()) + " new file(s)");
    rebadgeAncestors(settled);
  }
  if (!pending_.empty() && !settling_) scheduleSettling();
}

void FinderSync::setBadge(const std::string& identifier, const std::string& path, bool force) {
  auto at = shown_.find(path);
  if (!force && at != shown_.end() && at->second == identifier) return;
  shown_[path] = identifier;
  s_.showBadge(identifier, path);
}

std::string FinderSync::fileBadgeId(const FileProviderItem& item) {
  const Badge kind = app::views::badgeOf(item);
  const uint64_t size = item.size.value_or(0);
  switch (kind) {
    case Badge::downloading: return app::views::progressIdentifier("downloading", item.localBytes, size);
    case Badge::uploading:
    case Badge::remoteUpload: {
      const std::string_view base = app::views::rawValue(kind);
      if (!item.owedBytes) return std::string(base);
      // Turns bytes still owed into bytes done: 300 owed of 1000 gives 700. The cap matters
      // because the numbers are unsigned: 1500 owed of 1000 gives 0 instead of wrapping to a huge
      // value.
      return app::views::progressIdentifier(base, size - std::min(*item.owedBytes, size), size);
    }
    default: return std::string(app::views::rawValue(kind));
  }
}

// Asks the daemon only when the listing already suggests a transfer, since a listing can be
// seconds old while progress moves. The refreshed item may have finished, so the result need not
// be a transfer identifier. A landing save has no progress to ask for and stays at "uploading-0".
std::string FinderSync::liveFileBadgeId(const FileProviderItem& item, const std::string& path) {
  std::string identifier = fileBadgeId(item);
  if (!isTransferId(identifier)) return identifier;
  if (item.landing) return "uploading-0";
  auto mount = mountFor(path);
  if (!mount) return identifier;
  return fileBadgeId(refreshItem(item, *mount->client));
}

// Falls back to the item passed in when the request or the decoding fails, so callers always have
// something to badge from.
FileProviderItem FinderSync::refreshItem(const FileProviderItem& item, const app::DaemonRequesting& client) const {
  app::Bytes payload;
  wire::put_u64(payload, app::itemID(item.identifier));
  auto reply = client.request(app::DaemonOp::metadata, payload);
  if (!reply.ok()) return item;
  auto fresh = app::decodeMetadataRecord(item.identifier, *reply);
  return fresh.ok() ? std::move(fresh).value() : item;
}

std::string FinderSync::folderBadgeId(const std::string& path, const FileProviderItem& item) {
  if (!item.isFolder) return fileBadgeId(item);
  std::vector<std::string> identifiers;
  for (const auto& [file, fileItem] : filesBelow({path})) {
    if (freeingNow_.contains(file)) {
      // A file being freed counts with the badge it shows, so its folder does not get ahead of the
      // frozen files inside it.
      auto at = shown_.find(file);
      identifiers.push_back(at != shown_.end() ? at->second : fileBadgeId(fileItem));
    } else {
      identifiers.push_back(fileBadgeId(fileItem));
    }
  }
  const std::string summary = folderIdOf(identifiers);
  // Only these two summaries depend on readiness, so other folders cost no extra request. A folder
  // whose files are all pinned but whose answer is "cached" goes into unverified_, and pollBadges
  // asks about it again while its parent is polled.
  if (summary == "pinned" || summary == "downloading") {
    const std::string answer = withFolderPinId(summary, readinessOf(path, item));
    if (summary == "pinned" && answer == "cached")
      unverified_.insert(path);
    else
      unverified_.erase(path);
    return answer;
  }
  unverified_.erase(path);
  return summary;
}

std::string FinderSync::folderIdOf(const std::vector<std::string>& identifiers) {
  // all_of is true of an empty list, so without this return a folder with no files could reach the
  // pinned test below and pass it.
  if (identifiers.empty()) return "";
  std::vector<Badge> kinds;
  for (const std::string& id : identifiers)
    kinds.push_back(app::views::badgeFromRaw(id.substr(0, id.find('-'))).value_or(Badge::onlineOnly));
  if (auto wins = app::views::folderBadge(kinds)) return std::string(app::views::rawValue(*wins));
  if (std::all_of(kinds.begin(), kinds.end(), [](Badge b) { return b == Badge::keptOffline; })) return "pinned";
  // Relies on the order of the Badge values: anything after onThisMac counts as not fully here, so
  // one such file is enough to make the folder "cloud".
  if (std::any_of(kinds.begin(), kinds.end(), [](Badge b) { return b > Badge::onThisMac; })) return "cloud";
  return "cached";
}

std::string FinderSync::withFolderPinId(const std::string& identifier, const std::optional<app::Readiness>& readiness) {
  if (startsWith(identifier, "uploading") || identifier == "failed") return identifier;
  auto kind = app::views::badgeFromRaw(identifier);
  if (!kind) return identifier;
  return std::string(app::views::rawValue(app::views::withFolderPin(*kind, readiness)));
}

void FinderSync::rebadgeAncestors(const std::vector<std::string>& paths) {
  std::set<std::string> visited;
  for (const std::string& path : paths) {
    auto mount = mountFor(path);
    if (!mount) continue;
    // Up to the folders just inside the drive's top: the top has no record in any listing, so a
    // request for it would only wait its 5 s, listing the folder above the drive every quarter
    // second and logging each time that it lies on no drive.
    std::string folder = parentOf(path);
    while (folder.starts_with(mount->root + "/")) {
      // Stops instead of going on, because a folder already visited has had the folders above it
      // visited too. For "/m/a/b/f" and then "/m/a/c/g", the second path badges "/m/a/c" and ends
      // at "/m/a".
      if (!visited.insert(folder).second) break;
      // The folder's own record lives in its parent's listing, so that one is dropped to have the
      // record read anew.
      listings_.erase(parentOf(folder));
      badgeRequest(folder);
      folder = parentOf(folder);
    }
  }
}

FileProviderItem FinderSync::withLocalSize(const FileProviderItem& item, std::optional<uint64_t> size) {
  if (item.isFolder || item.size.value_or(0) != 0 || !size || *size == 0) return item;
  FileProviderItem landing = item;
  landing.size = *size;
  landing.uploadingElsewhere = false;
  landing.landing = true;
  return landing;
}

// An empty file with none of these marks may still be on its way, so it is not judged yet. Folders
// need no size and settle at once.
bool FinderSync::isSettled(const std::optional<FileProviderItem>& item) {
  if (!item) return false;
  if (item->isFolder) return true;
  return item->size.value_or(0) > 0 || item->pinned || item->owed || item->landing || item->owedBytes.value_or(0) > 0;
}

// --- Readiness and selections ---

std::optional<app::Readiness> FinderSync::readinessOf(const std::string& path, const FileProviderItem& item) {
  auto mount = mountFor(path);
  if (!mount || !mount->client->supports(app::CAP_READINESS)) return std::nullopt;
  app::Bytes payload;
  wire::put_u64(payload, app::itemID(item.identifier));
  auto reply = mount->client->request(app::DaemonOp::readiness, payload);
  if (!reply.ok()) {
    s_.log(true, "readiness for " + item.name + ": " + reply.error().description() + "; badging from flags alone");
    return std::nullopt;
  }
  auto readiness = app::decodeReadiness(*reply);
  if (!readiness)
    s_.log(true, "readiness for " + item.name + ": " + std::to_string(reply->size()) +
                     " bytes did not decode; badging from flags alone");
  return readiness;
}

// Each starting path is looked up in its parent's listing to learn whether it is a file or a
// folder. Paths that overlap are not merged, so a file given together with its folder appears
// twice, and a folder that cannot be listed adds nothing.
std::vector<std::pair<std::string, FileProviderItem>> FinderSync::filesBelow(const std::vector<std::string>& paths) {
  std::vector<std::pair<std::string, FileProviderItem>> stack;
  for (const std::string& path : paths) {
    auto mount = mountFor(path);
    if (!mount || path == mount->root) continue;
    auto listing = listFolder(parentOf(path));
    if (!listing) continue;
    auto at = listing->find(platform::to_nfc(lastComponent(path)));
    if (at == listing->end()) continue;
    stack.emplace_back(path, at->second);
  }
  std::vector<std::pair<std::string, FileProviderItem>> files;
  while (!stack.empty()) {
    auto [path, item] = std::move(stack.back());
    stack.pop_back();
    if (!item.isFolder) {
      files.emplace_back(std::move(path), std::move(item));
      continue;
    }
    auto children = listFolder(path);
    if (!children) continue;
    for (const auto& [name, child] : *children) stack.emplace_back(joinPath(path, child.name), child);
  }
  return files;
}

// --- The poll ---

void FinderSync::releaseUnanswered() {
  if (unanswered_.empty()) return;
  std::string socket;
  {
    std::lock_guard hold(tableLock_);  // the host replaces the table from its own thread
    socket = firstSocket_;
  }
  // Asked after the lock is released, as the daemon may take a while and mountFor needs the same
  // lock. No status at all is treated like one that is not running.
  auto status = s_.freeing(socket);
  if (status && status->running) return;
  s_.log(false, "free-up: " + std::to_string(unanswered_.size()) +
                    " item(s) whose press got no answer are no longer being freed; badging what the drive says");
  std::vector<std::string> released(unanswered_.begin(), unanswered_.end());
  // All paths are unfrozen before the first is badged, because a folder's summary still uses the
  // old badges of files found in freeingNow_.
  for (const std::string& p : released) freeingNow_.erase(p);
  unanswered_.clear();
  for (const std::string& p : released) {
    listings_.erase(parentOf(p));
    touchActive(parentOf(p));
    badgeRequest(p);
  }
  rebadgeAncestors(released);
}

// The braces end the table lock before releaseUnanswered and mountFor take it again; the mutex is
// not recursive, so holding it longer would deadlock.
void FinderSync::pollBadges() {
  {
    std::lock_guard hold(tableLock_);
    if (table_.empty()) {
      active_.clear();
      shown_.clear();
      return;
    }
  }
  releaseUnanswered();
  const Seconds now = s_.now();
  std::erase_if(active_, [&](const auto& a) { return now - a.second >= kActiveWindow; });
  std::set<std::string> folders(observed_.begin(), observed_.end());
  for (const auto& [folder, at] : active_) folders.insert(folder);
  // Folders with a transfer badge are polled even when nobody is looking at them, so the badge
  // does not stay stuck partway once the folder leaves active_.
  for (const auto& [path, identifier] : shown_)
    if (isTransferId(identifier)) folders.insert(parentOf(path));
  // Names of folders no longer polled are dropped, so when a folder returns its first poll has
  // nothing to compare with and does not take every file for a new one.
  std::erase_if(polledNames_, [&](const auto& p) { return !folders.contains(p.first); });

  std::vector<std::string> changed;
  for (const std::string& folder : folders) {
    listings_.erase(folder);
    if (!mountFor(folder)) continue;
    auto listing = listFolder(folder);
    if (!listing) continue;
    std::optional<std::set<std::string>> old;
    if (auto at = polledNames_.find(folder); at != polledNames_.end()) old = at->second;
    std::set<std::string> names;
    for (const auto& [name, item] : *listing) names.insert(name);
    polledNames_[folder] = names;
    for (const auto& [name, child] : *listing) {
      if (child.isFolder) continue;
      const std::string path = joinPath(folder, name);
      if (pending_.contains(path)) continue;
      const bool isNew = old && !old->contains(name);
      auto was = shown_.find(path);
      const bool hadShown = was != shown_.end();
      // A file that was already there but whose badge was never asked for is left to badgeRequest.
      if (!hadShown && !isNew) continue;
      const FileProviderItem sized = withLocalSize(child, localSize(path));
      if (!hadShown && !isSettled(sized)) {
        markPending(path);
        continue;
      }
      const std::string identifier = liveFileBadgeId(sized, path);
      if (freeingNow_.contains(path)) continue;
      if (hadShown && shown_[path] == identifier) continue;
      setBadge(identifier, path, !hadShown);
      changed.push_back(path);
    }
  }

  // Copied because folderBadgeId and the erase below change unverified_ during the loop.
  const std::vector<std::string> unverified(unverified_.begin(), unverified_.end());
  for (const std::string& path : unverified) {
    const std::string parent = parentOf(path);
    if (!folders.contains(parent)) continue;
    auto mount = mountFor(path);
    std::optional<FileProviderItem> item;
    if (shown_.contains(path) && mount && path != mount->root) {
      if (auto listing = listFolder(parent)) {
        if (auto at = listing->find(platform::to_nfc(lastComponent(path))); at != listing->end()) item = at->second;
      }
    }
    if (!item) {
      unverified_.erase(path);
      continue;
    }
    const std::string before = shown_[path];
    setBadge(folderBadgeId(path, *item), path, false);
    if (shown_[path] != before) changed.push_back(path);
  }

  // Left until every folder is polled, so ancestors shared by several changed files are badged
  // once, from the new state.
  if (!changed.empty()) {
    s_.log(false, "badges changed for " + std::to_string(changed.size()) + " file(s)");
    rebadgeAncestors(changed);
  }
}

}  // namespace pelk::finder
