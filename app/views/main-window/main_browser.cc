/*
 * Turns navigation, beats and item actions into work on two thread pools, and folds the answers
 * back into one page value on the GUI thread. A listing copies the page, puts the copy in its
 * waiting state and starts a task that gathers columns, trail summaries and the folder itself; a
 * posted call then applies the columns and publishes the folder. Page changes copy page_, edit the
 * copy and hand it to setPage. The caches listed_ and unread_ feed the columns and are pruned to
 * the trail whenever those are built. A changed trail shows nothing new until relist follows it.
 */
#include "app/views/main-window/main_browser.h"

#include <QAudioOutput>
#include <QCoreApplication>
#include <QPointer>
#include <QPromise>
#include <QThreadPool>
#include <QUrl>

#include <algorithm>
#include <latch>
#include <mutex>
#include <set>

#include "app/account/gateway_dispatch.h"
#include "app/views/main-window/model/item_actions.h"
#include "app/views/main-window/model/item_files.h"
#include "app/models/items/mw_kind.h"
#include "app/views/main-window/model/view_choice.h"
#include "platform/text.h"

namespace pelk::app::views {
namespace {

// Listings, actions and copies: each waits on the daemon or the disk, never on another of them.
constexpr int kTasksAtOnce = 16;

QThreadPool& tasks() {
  static QThreadPool* pool = [] {
    auto* p = new QThreadPool();  // kept to the end of the program, so quitting never waits on a drive
    p->setMaxThreadCount(kTasksAtOnce);
    return p;
  }();
  return *pool;
}

// Subfolder summaries and column listings: each runs its requests one after another and waits on
// nothing else, so the tasks that wait for them can never starve them.
QThreadPool& leaves() {
  static QThreadPool* pool = [] {
    auto* p = new QThreadPool();
    p->setMaxThreadCount(static_cast<int>(kSummarizedFolders));
    return p;
  }();
  return *pool;
}

// Blocks until each job has returned, which is what lets the jobs hold job and done by reference.
// Never call it from a leaves() thread: the waiting leaf could occupy the thread its own jobs
// need. Jobs run at the same time with different indexes; a count of 0 returns at once.
void runOnLeaves(size_t count, const std::function<void(size_t)>& job) {
  std::latch done(static_cast<std::ptrdiff_t>(count));
  for (size_t i = 0; i < count; ++i) {
    leaves().start([&job, &done, i] {
      job(i);
      done.count_down();
    });
  }
  done.wait();
}

bool isLoaded(const MWPhase& phase) { return std::holds_alternative<MWPhase::Loaded>(phase.state); }

std::string unlistedSentence(const std::string& what, const DaemonError& error) {
  return what + " could not be listed: PELK DRIVE did not answer for this drive (" + error.description() +
         "). Try again in a moment.";
}

// Keeps the columns' caches to the current path and builds the page's columns from them.
void buildColumns(MWPage& page, std::map<uint64_t, ListedFolder>& listed, std::map<uint64_t, std::string>& unread) {
  // The root's id 0 is kept for any trail. With the trail a, b, c the caches keep 0, a, b and c;
  // going up to a drops b and c, so they are listed afresh on the next visit.
  std::set<uint64_t> onPath = {0};
  for (const MWCrumb& crumb : page.trail) onPath.insert(crumb.id);
  std::erase_if(listed, [&](const auto& entry) { return !onPath.contains(entry.first); });
  std::erase_if(unread, [&](const auto& entry) { return !onPath.contains(entry.first); });
  page.columns.clear();
  // Pruning has already happened by here, so the caches shrink in the mosaic and the list too. At
  // the root there are no columns, since the root's items are the page's own.
  if (page.picked != MWView::columns || page.trail.empty()) return;
  const auto column = [&](uint64_t id, std::string name) {
    MWColumn c{id, std::move(name), {}, {}};
    // A good listing wins over a recorded failure. With neither, the column keeps the phase it was
    // initialised with until its listing comes.
    if (auto at = listed.find(id); at != listed.end()) {
      c.phase.state = MWPhase::Loaded{};
      c.items = at->second.items;
    } else if (auto failed = unread.find(id); failed != unread.end()) {
      c.phase.state = MWPhase::Failed{failed->second};
    }
    return c;
  };
  page.columns.push_back(column(0, page.drive ? page.drive->name : std::string()));
  // The last crumb gets no column because its items are the page's. The trail a, b, c gives the
  // columns root, a and b.
  for (size_t i = 0; i + 1 < page.trail.size(); ++i) page.columns.push_back(column(page.trail[i].id, page.trail[i].name));
}

}  // namespace

BrowserPieces BrowserPieces::live(desktop::Defaults& defaults, desktop::NetworkPathWatcher* network) {
  BrowserPieces pieces;
  pieces.clientFor = [](const std::string& socket) -> Client {
    return std::make_shared<DaemonClient>(socket, kBrowserRequestSeconds);
  };
  pieces.defaults = &defaults;
  pieces.network = network;
  return pieces;
}

// The parameter is moved from by the first initialiser, so the rest read pieces_. That relies on
// pieces_ being declared before posters_ and shapes_ in the class.
MainBrowser::MainBrowser(BrowserPieces pieces, QObject* parent)
    : QObject(parent),
      pieces_(std::move(pieces)),
      posters_(pieces_.posters ? pieces_.posters : &MWPreviewCache::shared()),
      shapes_(pieces_.shapes ? pieces_.shapes : &MWShapeCache::shared()),
      log_(desktop::appLogger("main-win")) {
  if (pieces_.network) {
    online_ = pieces_.network->path().satisfied;
    connect(pieces_.network, &desktop::NetworkPathWatcher::changed, this,
            [this](bool satisfied, const QStringList&) { setOnline(satisfied); });
  }
}

MainBrowser::~MainBrowser() = default;

QString MainBrowser::titleText() const { return QString::fromStdString(title(page_)); }
QString MainBrowser::noteText() const { return QString::fromStdString(page_.note.value_or("")); }

void MainBrowser::setPage(MWPage page) {
  // The comparison decides whether anything is stored or signalled, so callers may hand in an
  // unchanged page freely. A page field left out of the equality would not reach the views when it
  // alone changed.
  if (page == page_) return;
  page_ = std::move(page);
  emit pageChanged();
}

void MainBrowser::setOnline(bool online) {
  if (online == online_) return;
  online_ = online;
  emit onlineChanged();
}

uint64_t MainBrowser::shownFolder() const { return page_.trail.empty() ? 0 : page_.trail.back().id; }

// ---- The drive, the trail and the listing ----

void MainBrowser::open(const MWDrive& drive, std::optional<std::string> socket, std::optional<std::string> mountRoot) {
  mountRoot_ = std::move(mountRoot);
  socket_ = std::move(socket);
  // The socket and mount root were stored above, so even a drive already shown uses the newer
  // socket from its next listing on, while its trail, caches and items stay.
  if (driveID_ && *driveID_ == drive.id) {
    MWPage next = page_;
    next.drive = drive;
    setPage(std::move(next));
    return;
  }
  driveID_ = drive.id;
  if (pieces_.defaults) {
    if (auto stored = pieces_.defaults->set(kShownDriveKey, drive.id); !stored.ok()) {
      log_.error("the drive shown was not remembered: %{public}s", stored.error().text);
    }
  }
  // The caches are keyed by folder id alone, and the root is 0 on any drive. Kept entries would
  // show the former drive's folders as this one's.
  listed_.clear();
  unread_.clear();
  MWPage fresh;
  fresh.drive = drive;
  setPage(std::move(fresh));
  relist(false);
}

void MainBrowser::showNoDrive(const std::string& sentence) {
  driveID_.reset();
  socket_.reset();
  mountRoot_.reset();
  // Raising the generation without starting a listing makes a running one stale. running_ is left
  // alone, because that listing still counts itself down when it ends. With driveID_ reset,
  // opening the same drive again takes the full path through open.
  ++generation_;
  MWPage none;
  none.phase.state = MWPhase::NoDrive{sentence};
  setPage(std::move(none));
}

void MainBrowser::relist(bool quiet) {
  if (!driveID_ || !socket_) return;
  // The folder and its title are fixed here, so log lines and sentences name what was asked for
  // even if the trail has changed by the time the answer comes.
  Listing listing{++generation_, shownFolder(), title(page_), quiet};
  MWPage next = page_;
  next.picked = pieces_.defaults ? storedView(*pieces_.defaults, *driveID_, listing.folder) : std::nullopt;
  if (!quiet) {
    next.note.reset();
    auto cached = listed_.find(listing.folder);
    if (next.picked == MWView::columns && cached != listed_.end()) {
      next.items = cached->second.items;
      next.newestFirst = cached->second.newestFirst;
      next.summaries = cached->second.summaries;
      next.phase.state = MWPhase::Loaded{};
      // From here the listing counts as a refresh: the cached rows are already shown, and a
      // failure must not replace them with a sentence.
      listing.keepShown = true;
    } else {
      // The old rows go at once, or they would stand under the new folder's title while it loads.
      next.phase.state = MWPhase::Loading{};
      next.items.clear();
      next.newestFirst.clear();
      next.summaries.clear();
    }
  }
  // Paired with the decrement in finishListing, which also runs for stale listings. beat relies on
  // the count returning to 0.
  ++running_;
  buildColumns(next, listed_, unread_);
  std::vector<uint64_t> columnIDs;
  // A column's folders keep the badges their parent's listing found, but the one the person went
  // on into can change under them (kept offline from its row, then opened): each folder on the
  // trail is summarised again, so the rows of the path follow within a beat.
  std::vector<uint64_t> pathIDs;
  // The ids come from the columns just built, so buildColumns has to run first. For the trail a,
  // b, c the columns are 0, a, b and the path is a, b, c, which makes six leaf jobs for the latch
  // below.
  if (next.picked == MWView::columns) {
    for (const MWColumn& c : next.columns) columnIDs.push_back(c.id);
    for (const MWCrumb& crumb : next.trail) pathIDs.push_back(crumb.id);
  }
  setPage(std::move(next));

  BrowserPieces::Client client = pieces_.clientFor(*socket_);
  QPointer<MainBrowser> self(this);
  tasks().start([self, client, listing, columnIDs, pathIDs] {
    auto columns = std::make_shared<ColumnResults>();
    auto path = std::make_shared<PathSummaries>();
    std::mutex gathered;
    std::latch columnsDone(static_cast<std::ptrdiff_t>(columnIDs.size() + pathIDs.size()));
    for (uint64_t id : columnIDs) {
      // The leaf jobs use this task's locals by reference. That holds only because the task waits
      // on columnsDone before it returns.
      leaves().start([&, id] {
        auto items = listColumn(id, *client);
        {
          // The request runs outside the lock, so leaves wait on each other only to store. The
          // inner block frees the mutex before the count goes down; otherwise the task could wake
          // and destroy a mutex still held.
          std::lock_guard hold(gathered);
          columns->insert_or_assign(id, std::move(items));
        }
        columnsDone.count_down();
      });
    }
    for (uint64_t id : pathIDs) {
      leaves().start([&, id] {
        // A folder without a summary leaves no entry, and applyColumns then falls back to the
        // earlier badge. The latch is counted down either way, or the task would wait forever.
        if (std::optional<MWFolderSummary> summary = summarize(id, *client)) {
          std::lock_guard hold(gathered);
          path->insert_or_assign(id, std::move(*summary));
        }
        columnsDone.count_down();
      });
    }
    // The folder is listed on this thread while the columns run on the leaves. It is given
    // runOnLeaves so that its fan-out also lands there and not on the pool this task occupies.
    auto folder = std::make_shared<FolderResult>(listFolder(listing.folder, *client, runOnLeaves));
    columnsDone.wait();
    // Posted to the application because the browser may be gone by then; self is tested on the GUI
    // thread, where the browser lives. The results are shared pointers, so the call outlives this
    // task's locals.
    account::postTo(QCoreApplication::instance(), [self, listing, columns, path, folder] {
      if (self) self->finishListing(listing, *columns, *path, *folder);
    });
  });
}

void MainBrowser::finishListing(const Listing& listing, const ColumnResults& columns, const PathSummaries& path,
                                FolderResult& folder) {
  // Counted down before the generation is tested, so a dropped listing cannot hold back the beat
  // for good.
  --running_;
  if (listing.generation == generation_) {
    // Columns go first because publish starts from page_ and carries over the columns set here.
    // They are applied even when the folder itself failed.
    applyColumns(columns, path);
    publish(listing, folder);
  }
  // Sent after the page is set, so whoever waits for the signal sees the final page.
  emit listingEnded(listing.generation);
}

void MainBrowser::publish(const Listing& listing, FolderResult& folder) {
  MWPage next = page_;
  if (folder.ok()) {
    for (const std::string& name : folder->leftOut) {
      // The insertion reports false for a pair already present, which skips the line on later
      // listings of the same folder.
      if (!saidLeftOut_.emplace(listing.folder, name).second) continue;
      log_.error("left out an item named %{public}s in %{public}s: not a name this window can show, even as the "
                 "mount shows it; it stays hidden here until it is renamed",
                 platform::quoted(name), listing.title);
    }
    // The listing is spent here: its items go to the page, and the columns keep their own copy.
    listed_[listing.folder] = ListedFolder{folder->items, folder->newestFirst, folder->summaries};
    next.items = std::move(folder->items);
    next.newestFirst = std::move(folder->newestFirst);
    next.summaries = std::move(folder->summaries);
    next.phase.state = MWPhase::Loaded{};
    // A success breaks the row: failure, success, failure counts as two first failures, and
    // neither is logged as an error.
    quietFailures_ = 0;
    setPage(std::move(next));
    if (listing.keepShown)
      log_.debug("relisted %{public}s with its page kept shown: %{public}llu items", listing.title,
                 static_cast<uint64_t>(folder->items.size()));
    return;
  }
  // A beat's relist that fails keeps the page, and the next beat tries again: one such failure is
  // what a daemon's restart costs (its drives open a moment after it answers), two in a row are
  // a fault.
  const bool kept = listing.keepShown && isLoaded(page_.phase);
  // The count rises only for kept pages, since the right side is not evaluated otherwise. The
  // first failure gives 1 and returns after the milder line; the second gives 2, logs the error
  // below and still leaves the page. A failure in navigation goes straight to the error and the
  // failed page.
  if (kept && ++quietFailures_ == 1) {
    log_.log("list %{public}s on %{public}s failed, its page kept for the next beat: %{public}s", listing.title,
             driveID_.value_or("-"), folder.error().description());
    return;
  }
  log_.error("list %{public}s on %{public}s failed: %{public}s", listing.title, driveID_.value_or("-"),
             folder.error().description());
  if (kept) return;
  next.phase.state = MWPhase::Failed{unlistedSentence(listing.title, folder.error())};
  setPage(std::move(next));
}

void MainBrowser::setTrail(std::vector<MWCrumb> trail) {
  MWPage next = page_;
  next.trail = std::move(trail);
  setPage(std::move(next));
}

void MainBrowser::openCrumb(int index) {
  std::vector<MWCrumb> trail;
  if (index >= 0) {
    // Clamped to the trail's length: with four crumbs, index 1 keeps two and index 9 keeps all
    // four. A negative index skips this and leaves the trail empty.
    const size_t keep = std::min(static_cast<size_t>(index) + 1, page_.trail.size());
    trail.assign(page_.trail.begin(), page_.trail.begin() + static_cast<std::ptrdiff_t>(keep));
  }
  setTrail(std::move(trail));
  relist(false);
}

void MainBrowser::showNote(const std::string& sentence) {
  MWPage next = page_;
  next.note = sentence;
  setPage(std::move(next));
}

// When the pieces name no cache this is the application's shared one, so it is emptied for its
// other users too.
void MainBrowser::windowClosed() { posters_->clear(); }

void MainBrowser::beat() {
  // A failed page is not retried by the beat; it waits for a navigation.
  if (!isLoaded(page_.phase)) return;
  // Stale listings count as well, so a slow one that will be dropped still delays the refresh.
  if (running_ == 0) {
    relist(true);
    return;
  }
  log_.info("beat skipped on %{public}s: the last listing is still running, so the page may be up to one beat older",
            title(page_));
}

// ---- View choice and columns ----

void MainBrowser::pickView(MWView view) {
  if (!driveID_) return;
  const auto stored = [this](IoResult<void> done) {
    if (!done.ok()) log_.error("the view picked was not remembered: %{public}s", done.error().text);
  };
  // Written on each pick, so choosing mosaic or list also turns the drive's column view off. It
  // must come before relist, which reads the choice back from the defaults.
  if (pieces_.defaults) stored(pieces_.defaults->set(columnsKey(*driveID_), view == MWView::columns));
  MWPage next = page_;
  if (view == MWView::columns) {
    next.picked = MWView::columns;
    setPage(std::move(next));
    // Quiet, because the page's own rows stay valid and only the columns above them have to be
    // fetched.
    relist(true);
    return;
  }
  // Judged against the items shown now. In a folder of a.txt, b.pdf and c.mov the list is
  // automatic, so picking the list removes the key and picking the mosaic stores "mosaic".
  const bool automatic = isAutomatic(view, page_.items);
  if (pieces_.defaults) {
    const std::string key = viewKey(*driveID_, shownFolder());
    stored(automatic ? pieces_.defaults->remove(key) : pieces_.defaults->set(key, std::string(rawValue(view))));
  }
  next.picked = automatic ? std::nullopt : std::optional<MWView>(view);
  // With a view other than columns this empties the page's columns, so no new listing is needed.
  buildColumns(next, listed_, unread_);
  setPage(std::move(next));
}

void MainBrowser::rebuildColumns() {
  MWPage next = page_;
  buildColumns(next, listed_, unread_);
  setPage(std::move(next));
}

void MainBrowser::applyColumns(const ColumnResults& results, const PathSummaries& path) {
  for (const auto& [id, result] : results) {
    if (!result.ok()) {
      log_.error("list column %{public}llu on %{public}s failed: %{public}s", id, driveID_.value_or("-"),
                 result.error().description());
      // The failure is recorded only when there is no older listing to show; otherwise the column
      // keeps its rows and only the log tells.
      if (!listed_.contains(id)) unread_[id] = unlistedSentence("This folder", result.error());
      continue;
    }
    unread_.erase(id);
    ListedFolder was;
    if (auto at = listed_.find(id); at != listed_.end()) was = at->second;
    // These pointers lead into was.items, which must stay untouched until the loop below is done.
    // Only was.summaries is changed and moved.
    std::map<uint64_t, const MWItem*> previous;
    for (const MWItem& item : was.items) previous[item.id] = &item;
    std::vector<MWItem> items = *result;
    // Columns make no summaries: a folder keeps what an earlier listing of its parent found, or,
    // on the trail, what this listing found of it.
    for (MWItem& item : items) {
      if (!item.isFolder) continue;
      if (auto fresh = path.find(item.id); fresh != path.end()) {
        takeSummary(item, fresh->second);
        // The summary is stored as well as drawn, so the cached folder and its row agree when the
        // person goes back up.
        was.summaries.insert_or_assign(item.id, fresh->second);
        continue;
      }
      auto before = previous.find(item.id);
      // A folder the earlier listing did not hold keeps the values the column listing gave it.
      if (before == previous.end()) continue;
      // Without this copying, each refresh would reset the badges and sizes of folders off the
      // trail, as nothing here finds them again.
      item.badge = before->second->badge;
      item.residencyUnknown = before->second->residencyUnknown;
      item.progress = before->second->progress;
      item.size = before->second->size;
      item.sizeKnown = before->second->sizeKnown;
    }
    // The newest-first order is left empty, as a column listing brings none. A page shown from
    // this entry has that order only once its own listing publishes.
    listed_[id] = ListedFolder{std::move(items), {}, std::move(was.summaries)};
  }
  rebuildColumns();
}

// ---- Item actions ----

QFuture<void> MainBrowser::runAction(std::function<std::optional<std::string>()> work,
                                     std::function<void(MainBrowser*, const std::optional<std::string>&)> finish) {
  // Shared because a QPromise can be moved but not copied, and the posted call below takes its
  // captures by copy.
  auto promise = std::make_shared<QPromise<void>>();
  promise->start();
  QFuture<void> future = promise->future();
  QPointer<MainBrowser> self(this);
  tasks().start([self, promise, work = std::move(work), finish = std::move(finish)] {
    // Runs on a pool thread, so work may use only what it captured and never the browser.
    auto outcome = std::make_shared<std::optional<std::string>>(work());
    account::postTo(QCoreApplication::instance(), [self, promise, outcome, finish] {
      if (self) finish(self.data(), *outcome);
      // Finished after finish has run, so a waiter finds the note already set. It is finished even
      // when the browser is gone, or the future would stay open.
      promise->finish();
    });
  });
  return future;
}

QFuture<void> MainBrowser::keepOffline(const MWItem& item, const std::string& socket) {
  // The client is made from the socket passed in, not from socket_, so the action reaches that
  // drive even if another is opened meanwhile.
  BrowserPieces::Client client = pieces_.clientFor(socket);
  return runAction([client, item] { return keepOfflineOutcome(item, *client); },
                   [item](MainBrowser* browser, const std::optional<std::string>& sentence) {
                     browser->finishItemAction(sentence, item, "keep offline %{public}s: %{public}s");
                   });
}

QFuture<void> MainBrowser::makeOnlineOnly(const MWItem& item, const std::string& socket, bool wasKeptOffline) {
  BrowserPieces::Client client = pieces_.clientFor(socket);
  return runAction([client, item, wasKeptOffline] { return onlineOnlyOutcome(item, *client, wasKeptOffline); },
                   [item](MainBrowser* browser, const std::optional<std::string>& sentence) {
                     browser->finishItemAction(sentence, item, "online only %{public}s: %{public}s");
                   });
}

QFuture<void> MainBrowser::copyIn(const std::vector<std::string>& sources, const CopyInTarget& target) {
  // Copied here on the GUI thread, so the task does not reach into pieces_.
  platform::RenameCalls renames = pieces_.renames;
  return runAction([sources, target, renames] { return copyInOutcome(sources, target, CopyInTests::live(), renames); },
                   [](MainBrowser* browser, const std::optional<std::string>& notes) { browser->finishCopyIn(notes); });
}

void MainBrowser::finishItemAction(const std::optional<std::string>& sentence, const MWItem& item,
                                   const std::string& format) {
  if (sentence) log_.error(format, item.name, *sentence);
  MWPage next = page_;
  // No sentence means success and clears the note of an earlier action.
  next.note = sentence;
  setPage(std::move(next));
  // Besides fetching the new badges, this raises the generation, so a listing begun before the
  // action cannot publish the old ones.
  relist(true);
}

void MainBrowser::finishCopyIn(const std::optional<std::string>& notes) {
  if (notes) log_.log("copy in: %{public}s", *notes);
  MWPage next = page_;
  next.note = notes;
  setPage(std::move(next));
  relist(true);
}

// ---- Files and previews ----

std::optional<std::string> MainBrowser::folderPath() const {
  if (!mountRoot_) return std::nullopt;
  return pathUnder(*mountRoot_, pathComponents(std::nullopt));
}

std::vector<std::string> MainBrowser::pathComponents(const std::optional<MWItem>& item) const {
  // The qualifier picks the free function; the member of the same name would hide it.
  return views::pathComponents(page_, item);
}

std::optional<std::string> MainBrowser::path(const std::optional<MWItem>& item) const {
  if (!mountRoot_) return std::nullopt;
  return pathUnder(*mountRoot_, pathComponents(item));
}

std::string MainBrowser::itemPath(const MWItem& item, const MWPage& page, const std::string& root) {
  return pathUnder(root, views::pathComponents(page, item));
}

MWPreviews MainBrowser::previews() const {
  const std::optional<std::string> folder = folderPath();
  if (!folder || !mountRoot_ || !driveID_) return MWPreviews::none();
  MWPreviews previews;
  previews.source = folder;
  // The closures hold the page, root and drive as they are now, not the browser. A picture asked
  // for after a navigation therefore still resolves against the trail its item came from. The
  // caches are held by pointer and must outlive the closures.
  previews.poster = [page = page_, root = *mountRoot_, drive = *driveID_, posters = posters_](const MWItem& item) {
    return poster(item, [&](const MWItem& i) { return itemPath(i, page, root); }, drive, *posters);
  };
  previews.shape = [page = page_, root = *mountRoot_, drive = *driveID_, shapes = shapes_](const MWItem& item) {
    return shape(item, [&](const MWItem& i) { return itemPath(i, page, root); }, drive, *shapes);
  };
  return previews;
}

QFuture<QImage> MainBrowser::poster(const MWItem& item, const std::function<std::string(const MWItem&)>& pathOf,
                                    const std::string& driveID, MWPreviewCache& posters) {
  // Tested before the path is built. A ready future lets the caller treat a refusal like a result.
  if (!isOnDevice(item) || item.isFolder) return QtFuture::makeReadyFuture(QImage());
  return posters.poster(pathOf(item), posterCacheKey(driveID, item));
}

QFuture<std::optional<MWShape>> MainBrowser::shape(const MWItem& item,
                                                   const std::function<std::string(const MWItem&)>& pathOf,
                                                   const std::string& driveID, MWShapeCache& shapes) {
  const MWKind kind = kindOf(item);
  if (!isOnDevice(item) || (kind != MWKind::video && kind != MWKind::still)) {
    return QtFuture::makeReadyFuture(std::optional<MWShape>());
  }
  return shapes.shape(pathOf(item), posterCacheKey(driveID, item), kind);
}

std::unique_ptr<QMediaPlayer> MainBrowser::player(const MWItem& item) const {
  if (!isOnDevice(item) || kindOf(item) != MWKind::video) return nullptr;
  const std::optional<std::string> folder = folderPath();
  if (!folder) return nullptr;
  auto player = std::make_unique<QMediaPlayer>();
  // A media player without an output of sound plays its clip silent: it carries its own, which
  // the player page mutes and unmutes.
  player->setAudioOutput(new QAudioOutput(player.get()));
  // The path joins the shown folder and the item's name, so the item must come from the page's own
  // items; one from a column above would name a file in the wrong folder.
  player->setSource(QUrl::fromLocalFile(QString::fromStdString(pathUnder(*folder, {item.name}))));
  return player;
}

}  // namespace pelk::app::views
