// FinderSync: what the file manager's extension knows and does for the drives it shows. It keeps the
// mount table (which drive, and which daemon socket, holds a path), lists folders through the
// daemon into drive items and caches each listing for 3 seconds, answers the badge the file manager
// asks for an item (a file's residency with its transfer step, a folder's summary of its files), lets
// a file still being written settle before judging it, and polls the folders on screen every 2
// seconds so badges follow transfers and other computers' changes.
//
// Paths are texts as the file manager hands them, without a trailing "/": a file path under a
// share's FUSE folder or under the link the application makes for a drive, or an "smb://" address
// with its name parts decoded. Names and paths are compared in NFC, so a decomposed and a
// precomposed accented letter are one name.
//
// Thread-safety: every operation except mountFor, replaceTable, withLandingSize, refreshed,
// readinessOf and the remembered listings runs on the one serial work queue that owns the state
// (the host's WorkQueue). Those may run on any thread: the table is replaced whole under a lock, they read
// nothing else of the state, and the remembered listings have a lock of their own. The
// surroundings' showBadge is called on the work queue and must hand the badge to the thread that
// talks to the file manager.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "app/spine/daemon/cache_clear.h"
#include "app/spine/daemon/daemon_client.h"
#include "app/spine/daemon/file_records.h"
#include "app/spine/daemon/item_records.h"

namespace pelk::finder {

using Seconds = double;

// One drive as the volume scan finds it: the path the file manager shows for its top, the other
// forms of that top it may hand instead, the name of the daemon socket that serves it, and whether
// its drive id is unknown (then the fleet socket answers, for the first drive the daemon opened).
struct Mount {
  std::string root;
  std::vector<std::string> aliases;
  std::string socket;
  bool legacy = false;
  bool operator==(const Mount&) const = default;
};

// The children of one folder, keyed by their NFC name, and when they were listed. Shared, not
// copied: a burst of requests for one folder's items reads one listing.
using Children = std::map<std::string, app::FileProviderItem>;
struct Listing {
  Seconds at = 0;
  std::shared_ptr<const Children> byName;
};

class FinderSync {
 public:
  static constexpr Seconds kListingFresh = 3.0;
  static constexpr Seconds kActiveWindow = 90.0;
  static constexpr size_t kMostActive = 16;
  static constexpr Seconds kSettleStep = 0.25;
  static constexpr Seconds kSettleLimit = 5.0;
  static constexpr Seconds kDriveTimeout = 30.0;

  struct Surroundings {
    std::function<Seconds()> now;  // a monotonic clock
    // Sets the identifier (empty: no badge of ours) on the path in the file manager.
    std::function<void(const std::string& identifier, const std::string& path)> showBadge;
    // Runs the work on the work queue after the delay.
    std::function<void(Seconds delay, std::function<void()> work)> later;
    // The size of the file at a local path as the mounted share shows it; none when it cannot be
    // read. An item handed as an "smb://" address is asked under the drive's local top. The path is
    // composed, whatever form the share shows its names in (localFileSize finds them).
    std::function<std::optional<uint64_t>(const std::string& path)> localSize;
    // A client of the daemon socket at that path with those send and receive limits.
    std::function<std::shared_ptr<const app::DaemonRequesting>(const std::string& socketPath, Seconds limit)> client;
    // Whether the daemon behind the socket is freeing space (operation 58, 2-second limit).
    std::function<std::optional<app::Freeing>(const std::string& socketPath)> freeing;
    // Records a folder among the recent places; an error text when it could not.
    std::function<std::optional<std::string>(const std::string& folder)> rememberFolder;
    // One log line of the extension, at error level or at default level.
    std::function<void(bool error, const std::string& line)> log;
  };

  explicit FinderSync(Surroundings surroundings);

  // --- Work queue ---

  // A new list of drives: replaceTable, then forgetTheOldMounts.
  void applyMounts(const std::vector<Mount>& mounts, const std::optional<std::string>& socketFolder);
  // Forgets every listing (the remembered ones too), badge and pending path of the drives before
  // (what is observed and the unverified folders stay).
  void forgetTheOldMounts();
  // The file manager began or stopped showing a folder.
  void beginObserving(const std::string& path);
  void endObserving(const std::string& path);
  // The file manager asks the badge of one item.
  void badgeRequest(const std::string& path);
  // One badge poll.
  void pollBadges();
  // One settling pass over the pending paths.
  void settleBadges();
  // Paths whose make-online-only press had no answer: their badges stay frozen until a poll finds
  // the daemon no longer freeing.
  void freeUpUnanswered(const std::vector<std::string>& paths);

  // None (null) when the folder is in no drive or the daemon did not answer.
  std::shared_ptr<const Children> listFolder(const std::string& path);
  std::optional<app::FileProviderItem> itemFor(const std::string& path);
  void touchActive(const std::string& folder);
  // Every file at or below the paths that the listings know, depth first; drive tops and paths in
  // no drive give none.
  std::vector<std::pair<std::string, app::FileProviderItem>> filesBelow(const std::vector<std::string>& paths);
  // The readiness of the item from its drive, when the daemon serves the question; none otherwise.
  std::optional<app::Readiness> readinessOf(const std::string& path, const app::FileProviderItem& item);

  // The item as the listing gives it, or as a save still landing when the share already shows
  // bytes of a file the listing has empty.
  app::FileProviderItem withLandingSize(const std::string& path, const app::FileProviderItem& item) const;
  // The item asked again of its drive (its held and owed bytes come only from there); the listing's
  // item when the request fails; none when the path lies on no drive.
  std::optional<app::FileProviderItem> refreshed(const std::string& path, const app::FileProviderItem& item) const;
  // Sets the badge on the path; unless forced, only when it differs from the one shown.
  void setBadge(const std::string& identifier, const std::string& path, bool force);
  // Badges the folders holding the paths anew, up to those just inside the drive's top.
  void rebadgeAncestors(const std::vector<std::string>& paths);
  // Forgets what both the cached and the remembered listings say of the paths: the folders holding
  // them, and the paths themselves with every folder below them. A run that changed those items
  // calls it, so the next menu or badge for them asks the daemon rather than offering what was
  // just done. Takes the remembered listings' lock.
  void forgetChanged(const std::vector<std::string>& paths);

  // A make-online-only job's paths are being freed: their badges stay as the press set them
  // until the job is answered.
  void beginFreeing(const std::string& jobPath, const std::vector<std::string>& paths);
  // The job was answered: its paths are released, or, when its request failed, kept frozen until
  // a poll finds the daemon no longer freeing.
  void endFreeing(const std::string& jobPath, bool unanswered);

  // The badge identifier of a file from its item alone, and of an item at a path.
  static std::string fileBadgeId(const app::FileProviderItem& item);
  std::string folderBadgeId(const std::string& path, const app::FileProviderItem& item);
  // A folder's summary of its files' identifiers.
  static std::string folderIdOf(const std::vector<std::string>& identifiers);
  static std::string withFolderPinId(const std::string& identifier, const std::optional<app::Readiness>& readiness);
  // A file still empty in the listing that the share already shows bytes of, as a save landing.
  static app::FileProviderItem withLocalSize(const app::FileProviderItem& item, std::optional<uint64_t> size);
  static bool isSettled(const std::optional<app::FileProviderItem>& item);

  // What the state holds, for the host's debug lines and for tests.
  const std::map<std::string, Seconds>& active() const { return active_; }
  const std::set<std::string>& observed() const { return observed_; }
  const std::map<std::string, std::string>& shown() const { return shown_; }
  const std::set<std::string>& unverified() const { return unverified_; }
  const std::map<std::string, Seconds>& pending() const { return pending_; }
  const std::map<std::string, std::set<std::string>>& polledNames() const { return polledNames_; }
  const std::map<std::string, Listing>& listings() const { return listings_; }
  const std::set<std::string>& freeingNow() const { return freeingNow_; }

  // --- Any thread ---

  struct Found {
    std::string root;      // the form of the drive's top the path starts with
    std::string localTop;  // the drive's top as a local path, where its files can be looked at
    std::string socketPath;
    std::shared_ptr<const app::DaemonRequesting> client;
    bool legacy = false;  // served through the fleet socket, which may answer for another drive
  };
  std::optional<Found> mountFor(const std::string& path) const;
  // Builds the table of a new list of drives, longest top first (with no socket folder it is
  // empty), and forgets the remembered listings. The host replaces it on its own thread before it
  // names the new roots to the file manager, so a menu asked of them finds their drives even while
  // the work queue is busy; the rest of what the old drives left is the work queue's to forget.
  void replaceTable(const std::vector<Mount>& mounts, const std::optional<std::string>& socketFolder);

  // What every listing said when it was last taken, by folder path: the menu falls back on it when
  // the work queue is too busy to answer in time. Items refreshed by a menu replace their entries
  // (the listing's time stays).
  std::map<std::string, Listing> remembered() const;
  void rememberRefreshed(const std::vector<std::pair<std::string, app::FileProviderItem>>& pairs);

 private:
  struct Entry {
    std::string prefix;
    std::string localTop;
    std::string socketPath;
    std::shared_ptr<const app::DaemonRequesting> client;
    bool legacy = false;
  };

  std::optional<std::string> folderIdentifier(const std::string& path, const std::string& root);
  std::string liveFileBadgeId(const app::FileProviderItem& item, const std::string& path);
  app::FileProviderItem refreshItem(const app::FileProviderItem& item, const app::DaemonRequesting& client) const;
  void markPending(const std::string& path);
  void scheduleSettling();
  void releaseUnanswered();
  std::optional<uint64_t> localSize(const std::string& path) const;

  Surroundings s_;
  mutable std::mutex tableLock_;
  std::vector<Entry> table_;  // longest prefix first; replaced whole under tableLock_
  std::string firstSocket_;   // the table's first entry's socket path, for the free-up question; under tableLock_

  std::map<std::string, Listing> listings_;
  std::map<std::string, Seconds> active_;
  std::set<std::string> observed_;
  std::map<std::string, std::string> shown_;
  std::set<std::string> unverified_;
  std::map<std::string, std::set<std::string>> polledNames_;
  std::map<std::string, Seconds> pending_;
  bool settling_ = false;
  std::set<std::string> freeingNow_;
  std::set<std::string> unanswered_;
  std::map<std::string, std::vector<std::string>> pressedPaths_;
  mutable std::mutex rememberedLock_;
  std::map<std::string, Listing> remembered_;
};

// The folder holding a path ("" for a path with no "/"), and the path's last component.
std::string parentOf(const std::string& path);
std::string lastComponent(const std::string& path);

}  // namespace pelk::finder
