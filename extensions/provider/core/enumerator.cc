/*
 * Turns the daemon's replies into the items, changes and anchors that an observer is told. The
 * enumerator's methods branch on the container: the working set goes through treePage,
 * changesFromAnchor and currentWorkingSetAnchor, other containers through listWithAnchor. Tree and
 * change replies are read with a cursor that pageRecord moves on, and a reply is accepted if the
 * cursor ends exactly at its last byte. The map of working-set anchors is the mutable state shared
 * between calls: a successful fetch writes it, and a failed one falls back to it.
 */
#include "extensions/provider/core/enumerator.h"

#include <map>
#include <mutex>
#include <set>

#include "extensions/provider/core/provider_errors.h"
#include "platform/crypto.h"
#include "platform/desktop/app_log.h"

namespace pelk::provider {
namespace {

using app::DaemonOp;
using app::kRootContainer;
using app::kWorkingSetContainer;
using app::kTrashContainer;

void putU64(Bytes& out, uint64_t v) {
  // Highest byte first: 1000 is written as 0, 0, 0, 0, 0, 0, 3, 232.
  for (int shift = 56; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(v >> shift));
}

DaemonError shortRead() { return {DaemonError::shortRead}; }

const desktop::AppLogger& log() {
  static const desktop::AppLogger logger = desktop::appLogger("provider");
  return logger;
}

const app::SkipLog& skipLog() {
  static const app::SkipLog sink = [](const std::string& line) { log().error("%{public}s", line); };
  return sink;
}

// A record of a page or a change reply: staging folders and everything the same reply shows below
// one are hidden; names the drive cannot show are skipped.
Result<std::optional<FileProviderItem>, DaemonError> pageRecord(app::BodyView reply, size_t& cursor, uint64_t parent,
                                                                std::set<uint64_t>& hidden) {
  // A skipped record still moves the cursor past itself; the callers need that to find the next
  // record and to pass their check of the end.
  auto item = app::decodeItemRecordOrSkip(reply, cursor, parent, skipLog());
  if (!item.ok()) return Err(item.error());
  if (!*item) return std::optional<FileProviderItem>();
  const uint64_t id = app::itemID((*item)->identifier);
  // Hiding passes down as records are met: staging folder 3 hides its child 5, and 5, now in the
  // set, hides its own child 6. The set must therefore live as long as one reply's loop.
  if ((*item)->name.starts_with(app::kPackageStagingPrefix) || hidden.contains(parent)) {
    hidden.insert(id);
    return std::optional<FileProviderItem>();
  }
  return *item;
}

std::mutex& anchorsLock() {
  static std::mutex lock;
  return lock;
}

std::map<std::string, Bytes>& workingSetAnchors() {
  static std::map<std::string, Bytes> anchors;
  return anchors;
}

ProviderError unreachable(const DaemonError& e) { return providerError(Failure::of(e)); }

}  // namespace

Result<Listing, DaemonError> listWithAnchor(const std::string& container, const app::DaemonRequesting& daemon) {
  if (container == kTrashContainer) return Listing{{}, Bytes{0}};
  auto reply = daemon.request(DaemonOp::list, app::listRequest(app::itemID(container)));
  if (!reply.ok()) return Err(reply.error());
  // Taken over the raw reply, so equal replies give equal anchors and a difference in any byte
  // counts as a change.
  const auto digest = platform::sha256(*reply);
  // Items listed for the working set get the root as their parent. The enumerator does not come
  // this way for it; it uses treePage.
  const std::string parent = container == kWorkingSetContainer ? std::string(kRootContainer) : container;
  std::vector<std::string> leftOut;
  auto items = app::decodeListing(*reply, parent, &leftOut);
  if (!items.ok()) return Err(items.error());
  if (!leftOut.empty()) return Err(DaemonError{DaemonError::unsafeName, leftOut.front()});
  return Listing{std::move(*items), Bytes(digest.begin(), digest.end())};
}

Bytes encodeAnchor(uint64_t epoch, uint64_t sequence) {
  Bytes out;
  putU64(out, epoch);
  putU64(out, sequence);
  return out;
}

Result<TreePage, DaemonError> treePage(uint64_t after, const app::DaemonRequesting& daemon) {
  Bytes body;
  putU64(body, after);
  putU64(body, 1000);
  auto reply = daemon.request(DaemonOp::treePage, body);
  if (!reply.ok()) return Err(reply.error());
  const Bytes& r = *reply;
  // The reply opens with one byte for "more" and a four-byte big-endian count, so 0, 0, 3, 232
  // announces 1000 records.
  if (r.size() < 5) return Err(shortRead());
  const uint8_t more = r[0];
  const uint32_t count = static_cast<uint32_t>(r[1]) << 24 | static_cast<uint32_t>(r[2]) << 16 |
                         static_cast<uint32_t>(r[3]) << 8 | r[4];
  size_t cursor = 5;
  TreePage page;
  uint64_t last = after;
  std::set<uint64_t> hidden;
  for (uint32_t i = 0; i < count; ++i) {
    // Sixteen bytes cover the parent's id and the item's own. The cursor steps over the parent
    // alone, because the item's id is read ahead here and belongs to the record that pageRecord
    // decodes.
    if (r.size() - cursor < 16) return Err(shortRead());
    const uint64_t parent = app::readWireU64(r, cursor);
    cursor += 8;
    // Set before the record is decoded, so a skipped or hidden one still advances the token.
    // Otherwise a page made up of such records would return its own starting id and be asked for
    // again without end.
    last = app::readWireU64(r, cursor);
    auto item = pageRecord(r, cursor, parent, hidden);
    if (!item.ok()) return Err(item.error());
    if (*item) page.items.push_back(std::move(**item));
  }
  if (cursor != r.size()) return Err(shortRead());
  page.done = more != 1;
  page.next = page.done ? 0 : last;
  return page;
}

Result<Changes, DaemonError> changesSince(uint64_t epoch, uint64_t sequence, const app::DaemonRequesting& daemon) {
  auto reply = daemon.request(DaemonOp::changes, encodeAnchor(epoch, sequence));
  if (!reply.ok()) return Err(reply.error());
  const Bytes& r = *reply;
  // One status byte, eight of epoch, eight of sequence, one for "more" and four of count make 22.
  if (r.size() < 22) return Err(shortRead());
  Changes out;
  // Returns with no anchor set, which enumerateChanges reports as an expired anchor and
  // fetchWorkingSetAnchor as a short read.
  if (r[0] != 0) return out;
  out.anchor = encodeAnchor(app::readWireU64(r, 1), app::readWireU64(r, 9));
  out.moreComing = r[17] == 1;
  const uint32_t count = static_cast<uint32_t>(r[18]) << 24 | static_cast<uint32_t>(r[19]) << 16 |
                         static_cast<uint32_t>(r[20]) << 8 | r[21];
  size_t cursor = 22;
  std::set<uint64_t> hidden;
  for (uint32_t i = 0; i < count; ++i) {
    if (r.size() - cursor < 9) return Err(shortRead());
    const uint64_t id = app::readWireU64(r, cursor);
    const uint8_t present = r[cursor + 8];
    cursor += 9;
    // Any value but 1 is a deletion, and such an entry ends here with no parent or record after
    // it.
    if (present != 1) {
      out.deleted.push_back(std::to_string(id));
      continue;
    }
    if (r.size() - cursor < 8) return Err(shortRead());
    const uint64_t parent = app::readWireU64(r, cursor);
    cursor += 8;
    auto item = pageRecord(r, cursor, parent, hidden);
    if (!item.ok()) return Err(item.error());
    // A hidden or skipped item is reported neither as an update nor as a deletion.
    if (*item) out.updated.push_back(std::move(**item));
  }
  if (cursor != r.size()) return Err(shortRead());
  return out;
}

Result<Changes, DaemonError> changesFromAnchor(const Bytes& anchor, const app::DaemonRequesting& daemon) {
  if (anchor.size() != 16) return Changes{};
  const uint64_t epoch = app::readWireU64(anchor, 0);
  // The 16 zero bytes that currentWorkingSetAnchor falls back to end here, so a caller holding
  // them is told to start afresh.
  if (epoch == 0) return Changes{};
  return changesSince(epoch, app::readWireU64(anchor, 8), daemon);
}

Result<Bytes, DaemonError> fetchWorkingSetAnchor(const std::string& socketPath, const app::DaemonRequesting& daemon) {
  // Calls changesSince directly, since changesFromAnchor would refuse epoch 0. The anchor is used
  // and the listed changes are dropped.
  auto changes = changesSince(0, 0, daemon);
  if (!changes.ok()) return Err(changes.error());
  if (!changes->anchor) return Err(shortRead());
  // Locked after the request, so a slow daemon does not hold up other threads.
  std::lock_guard<std::mutex> g(anchorsLock());
  workingSetAnchors()[socketPath] = *changes->anchor;
  return *changes->anchor;
}

Bytes currentWorkingSetAnchor(const std::string& socketPath, const app::DaemonRequesting& daemon) {
  auto fetched = fetchWorkingSetAnchor(socketPath, daemon);
  if (fetched.ok()) return *fetched;
  // The fetch has released this lock by the time it returns; a std::mutex must not be locked twice
  // by one thread.
  std::lock_guard<std::mutex> g(anchorsLock());
  auto it = workingSetAnchors().find(socketPath);
  return it != workingSetAnchors().end() ? it->second : encodeAnchor(0, 0);
}

void FileProviderEnumerator::enumerateItems(ItemObserver& observer, const Bytes& page) const {
  if (container_ != kWorkingSetContainer) {
    auto listed = listWithAnchor(container_, *daemon_);
    if (!listed.ok()) return observer.finishEnumeratingWithError(unreachable(listed.error()));
    observer.didEnumerateItems(listed->items);
    return observer.finishEnumeratingUpToPage(std::nullopt);
  }
  uint64_t after = 0;
  // Both initial pages, and a token that is not eight bytes long, start from id 0.
  if (page != initialPageSortedByName() && page != initialPageSortedByDate() && page.size() == 8) {
    after = app::readWireU64(page, 0);
  }
  auto tree = treePage(after, *daemon_);
  if (!tree.ok()) return observer.finishEnumeratingWithError(unreachable(tree.error()));
  observer.didEnumerateItems(tree->items);
  if (tree->done) return observer.finishEnumeratingUpToPage(std::nullopt);
  Bytes token;
  putU64(token, tree->next);
  observer.finishEnumeratingUpToPage(token);
}

void FileProviderEnumerator::enumerateChanges(ChangeObserver& observer, const Bytes& anchor) const {
  if (container_ != kWorkingSetContainer) {
    auto listed = listWithAnchor(container_, *daemon_);
    if (!listed.ok()) return observer.finishEnumeratingWithError(unreachable(listed.error()));
    // The anchor is a digest and cannot tell what changed, so a mismatch sends the full list. The
    // new anchor is handed over in either case.
    if (listed->anchor != anchor) observer.didUpdateItems(listed->items);
    return observer.finishEnumeratingChangesUpToSyncAnchor(listed->anchor, false);
  }
  auto changes = changesFromAnchor(anchor, *daemon_);
  if (!changes.ok()) return observer.finishEnumeratingWithError(unreachable(changes.error()));
  // Must come before the anchor is dereferenced below, and before any update is reported.
  if (!changes->anchor) return observer.finishEnumeratingWithError(frameworkError(kSyncAnchorExpired));
  if (!changes->updated.empty()) observer.didUpdateItems(changes->updated);
  if (!changes->deleted.empty()) observer.didDeleteItemsWithIdentifiers(changes->deleted);
  observer.finishEnumeratingChangesUpToSyncAnchor(*changes->anchor, changes->moreComing);
}

void FileProviderEnumerator::currentSyncAnchor(const std::function<void(const Bytes&)>& handler) const {
  if (container_ == kWorkingSetContainer) return handler(currentWorkingSetAnchor(socketPath_, *daemon_));
  auto listed = listWithAnchor(container_, *daemon_);
  // After a failure the handler gets one byte, which no 32-byte digest equals, so the next
  // enumerateChanges that succeeds for a folder reports it in full.
  handler(listed.ok() ? listed->anchor : Bytes{0});
}

}  // namespace pelk::provider
