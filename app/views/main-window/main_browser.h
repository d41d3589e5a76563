// MainBrowser: the main window's controller. It holds the drive the window shows, lists the shown
// folder through the drive's own socket (its items and the summaries of its first 48 subfolders,
// and in the column view every column above it) and publishes the result as the page every view
// draws; keeps that page fresh on the window's 5-second beat without stacking listings; remembers
// the view picked per drive and folder; keeps items offline, makes them online only and copies
// dropped files in, each outcome one sentence in the page's note; names the files of the mounted
// drive and hands the views posters and the player for files already on this device; and says
// whether the network path is up.
//
// Every relist raises the generation; a listing publishes only while its generation is still the
// current one, so a result that comes after the person moved on (or after showNoDrive) is dropped.
// A refresh that changes nothing publishes nothing.
//
// The application's state makes it with its pieces: the daemon clients (one per listing and per
// action), the defaults the view choice lives in, the network watcher and the poster cache.
//
// Thread-safety: a GUI-thread object. Listings, actions and copies run on worker pools and hand
// their results back to the GUI thread by queued calls; nothing of the browser is touched off it.
// A result that arrives after the browser went is dropped.
#pragma once

#include <QFuture>
#include <QImage>
#include <QMediaPlayer>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/spine/daemon/daemon_client.h"
#include "app/views/main-window/model/copy_in.h"
#include "app/views/main-window/model/folder_listing.h"
#include "app/models/items/mw_page.h"
#include "app/models/items/mw_shape.h"
#include "app/views/mosaic/mw_shape_cache.h"
#include "app/views/main-window/mw_preview_cache.h"
#include "app/views/values/mw_previews.h"
#include "platform/desktop/app_log.h"
#include "platform/desktop/defaults.h"
#include "platform/desktop/network_path_watcher.h"

namespace pelk::app::views {

// The limit of one request of the browser's clients.
inline constexpr double kBrowserRequestSeconds = 30;

struct BrowserPieces {
  using Client = std::shared_ptr<const DaemonRequesting>;
  // A client of the drive's socket: one per listing and per action.
  std::function<Client(const std::string& socket)> clientFor;
  // Where the view choice and the drive shown last are kept; must outlive the browser.
  desktop::Defaults* defaults = nullptr;
  // Feeds `online`; none leaves it true. Must outlive the browser.
  desktop::NetworkPathWatcher* network = nullptr;
  // Where posters are kept; none: the application's shared cache.
  MWPreviewCache* posters = nullptr;
  // Where shapes are kept; none: the application's shared cache.
  MWShapeCache* shapes = nullptr;
  // A copy's file calls (tests stand in for a share that refuses the no-replace rename).
  platform::RenameCalls renames = platform::RenameCalls::live();

  // DaemonClients of 30 seconds, the shared cache.
  static BrowserPieces live(desktop::Defaults& defaults, desktop::NetworkPathWatcher* network);
};

// The last good listing of a folder on the current path.
struct ListedFolder {
  std::vector<MWItem> items;
  std::vector<uint32_t> newestFirst;
  std::map<uint64_t, MWFolderSummary> summaries;
  bool operator==(const ListedFolder&) const = default;
};

class MainBrowser : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("the application's state makes the one main browser")
  Q_PROPERTY(bool online READ online NOTIFY onlineChanged)
  Q_PROPERTY(QString title READ titleText NOTIFY pageChanged)
  Q_PROPERTY(QString note READ noteText NOTIFY pageChanged)

 public:
  using ColumnResults = std::map<uint64_t, Result<std::vector<MWItem>, DaemonError>>;
  // The summaries of the folders on the trail, by id: the rows a column leads on from.
  using PathSummaries = std::map<uint64_t, MWFolderSummary>;

  explicit MainBrowser(BrowserPieces pieces, QObject* parent = nullptr);
  ~MainBrowser() override;

  // ---- The drive, the trail and the listing ----

  // Stores the socket and mount root. The drive already shown only takes the newer value; another
  // one is remembered as the drive shown last, its caches emptied, and its root listed afresh.
  void open(const MWDrive& drive, std::optional<std::string> socket, std::optional<std::string> mountRoot);
  // No drive, with the drive list's sentence; a listing under way publishes nothing.
  void showNoDrive(const std::string& sentence);
  // Lists the shown folder again: navigation (not quiet) clears the note and shows loading, or the
  // column cache at once; a refresh (quiet) keeps the page until the listing comes, and a failure
  // leaves a loaded page as it is. Nothing without a drive and a socket.
  void relist(bool quiet);
  // The trail the caller moved to (the window's open-folder action); it relists afterwards.
  void setTrail(std::vector<MWCrumb> trail);
  // Up to a crumb: a negative index is the root, otherwise the first index + 1 crumbs stay.
  void openCrumb(int index);
  // The window's 5-second beat: a loaded page is refreshed unless a listing is still running.
  void beat();
  // The window closed: the posters it drew are dropped (the page stays, to show again).
  void windowClosed();
  // A sentence for the page's note that no action of the browser's made (the window's own).
  void showNote(const std::string& sentence);

  // ---- View choice and columns ----

  // Stores the choice for the drive (columns) or the shown folder (mosaic or list, removed when it
  // is the automatic one) and updates the page; nothing without a drive.
  void pickView(MWView view);
  // Prunes the caches to the current path and builds the page's columns from them.
  void rebuildColumns();
  // The column listings of a current listing. A folder row takes its badge from the path's summary
  // when the folder is on the trail, else keeps what an earlier listing of its parent found.
  void applyColumns(const ColumnResults& results, const PathSummaries& path = {});

  // ---- Item actions ----

  // Each runs off the GUI thread and ends there with finishItemAction or finishCopyIn; the task
  // ends after that.
  QFuture<void> keepOffline(const MWItem& item, const std::string& socket);
  QFuture<void> makeOnlineOnly(const MWItem& item, const std::string& socket, bool wasKeptOffline);
  // The dropped files' paths and the folder they go to.
  QFuture<void> copyIn(const std::vector<std::string>& sources, const CopyInTarget& target);
  // The sentence (logged at error level with the action's format) becomes the note; quiet relist.
  void finishItemAction(const std::optional<std::string>& sentence, const MWItem& item, const std::string& format);
  // The notes (logged as "copy in: …") become the note; quiet relist.
  void finishCopyIn(const std::optional<std::string>& notes);

  // ---- Files and previews ----

  // The shown folder under the mount root; none without one.
  std::optional<std::string> folderPath() const;
  // The names from the drive's root to the item (the trail's names without one).
  std::vector<std::string> pathComponents(const std::optional<MWItem>& item) const;
  // The item's file (the mount root itself for none at the root); none without a mount root.
  std::optional<std::string> path(const std::optional<MWItem>& item) const;
  // The pictures of the page as it is now.
  MWPreviews previews() const;
  // The item's file under the root, as the page places it.
  static std::string itemPath(const MWItem& item, const MWPage& page, const std::string& root);
  // A poster for a file on this device that is not a folder; a null image otherwise, nothing read.
  static QFuture<QImage> poster(const MWItem& item, const std::function<std::string(const MWItem&)>& pathOf,
                                const std::string& driveID, MWPreviewCache& posters);
  // The shape of a video or still on this device, under the same key as its poster; none for
  // anything else, nothing read.
  static QFuture<std::optional<MWShape>> shape(const MWItem& item, const std::function<std::string(const MWItem&)>& pathOf,
                                               const std::string& driveID, MWShapeCache& shapes);
  // A player of the shown folder's video on this device, with its own output of sound; none for
  // anything else.
  std::unique_ptr<QMediaPlayer> player(const MWItem& item) const;

  // ---- State ----

  const MWPage& page() const { return page_; }
  const std::optional<std::string>& driveID() const { return driveID_; }
  const std::optional<std::string>& socket() const { return socket_; }
  const std::optional<std::string>& mountRoot() const { return mountRoot_; }
  uint64_t generation() const { return generation_; }
  int running() const { return running_; }
  const std::map<uint64_t, ListedFolder>& listed() const { return listed_; }
  const std::map<uint64_t, std::string>& unread() const { return unread_; }
  bool online() const { return online_; }

  QString titleText() const;
  QString noteText() const;

 signals:
  void pageChanged();
  void onlineChanged();
  // A listing ended on the GUI thread, current or not (tests and benches wait for it).
  void listingEnded(uint64_t generation);

 private:
  using FolderResult = Result<FolderListing, DaemonError>;
  struct Listing {
    uint64_t generation = 0;
    uint64_t folder = 0;
    std::string title;
    bool keepShown = false;
  };

  void setPage(MWPage page);
  void setOnline(bool online);
  uint64_t shownFolder() const;
  void finishListing(const Listing& listing, const ColumnResults& columns, const PathSummaries& path,
                     FolderResult& folder);
  void publish(const Listing& listing, FolderResult& folder);
  QFuture<void> runAction(std::function<std::optional<std::string>()> work,
                          std::function<void(MainBrowser*, const std::optional<std::string>&)> finish);

  BrowserPieces pieces_;
  MWPreviewCache* posters_;
  MWShapeCache* shapes_;
  desktop::AppLogger log_;

  MWPage page_;
  std::optional<std::string> driveID_;
  std::optional<std::string> socket_;
  std::optional<std::string> mountRoot_;
  uint64_t generation_ = 0;
  int running_ = 0;
  std::map<uint64_t, ListedFolder> listed_;
  std::map<uint64_t, std::string> unread_;
  // The beat's relists that failed in a row since the last listing that published.
  int quietFailures_ = 0;
  // The (folder, name) pairs whose leaving out was logged, so the beat's relists log each once.
  std::set<std::pair<uint64_t, std::string>> saidLeftOut_;
  bool online_ = true;
};

}  // namespace pelk::app::views
