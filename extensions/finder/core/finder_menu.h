// FinderMenu: the PELK DRIVE menu of the file manager's right-click on a drive's items. It answers
// within a fixed budget (0.4 s) with a disabled status line describing the selection and up to
// three actions: keep offline, make online only (or, while bytes are still owed, a disabled
// "Uploading first" line) and the versions of one file. The figures come from the drive listings
// FinderSync keeps, with files whose held bytes a listing does not give asked again of the daemon
// (at most 256 a menu, while time is left) and a single selected item's readiness checked. When the
// work queue cannot answer in time, the menu is drawn from the listings remembered from earlier;
// without those, the actions are offered without figures.
//
// Items on a drive served through the fleet socket are left out of the selection: that socket
// answers for whichever drive the daemon opened first, so its figures and its pins could be
// another drive's.
//
// Thread-safety: menuFor blocks the calling thread (any thread but the work queue's) for at most
// the budget; the gathering runs on the work queue, the refresh and readiness jobs concurrently.
// freeUpAsk is a locked box.
#pragma once

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "extensions/finder/core/finder_sync.h"
#include "extensions/finder/core/locked_box.h"

namespace pelk::finder {

// One entry of the submenu: its title, whether it may be chosen, and the action it sends ("" for
// a line that only informs).
struct MenuEntry {
  std::string title;
  bool enabled = false;
  std::string action;
  bool operator==(const MenuEntry&) const = default;
};

inline constexpr const char* kKeepOffline = "keepOffline";
inline constexpr const char* kFreeUpSpace = "freeUpSpace";
inline constexpr const char* kShowVersions = "showVersions";

// What the last menu that offered "Make Online Only" showed: the selection's paths and its figure.
struct FreeUpAsk {
  std::vector<std::string> selection;
  std::optional<uint64_t> bytes;
  bool operator==(const FreeUpAsk&) const = default;
};

class FinderMenu {
 public:
  static constexpr Seconds kBudget = 0.4;
  static constexpr Seconds kShortestCheck = 0.05;
  static constexpr size_t kMostRefreshed = 256;
  // The file manager's menu for selected items; its other menus (background, sidebar) get none.
  static constexpr int kSelectionMenu = 0;

  struct Surroundings {
    std::function<Seconds()> now;  // the clock FinderSync stamps its listings with
    std::function<void(std::function<void()>)> onWorkQueue;
    std::function<void(std::function<void()>)> concurrently;
    std::function<void(bool error, const std::string& line)> log;
    Seconds budget = kBudget;
    // The file manager asks for the menu on every change of the selection, so a selection the
    // remembered listings cover is answered from them at once, its gathering running behind (its
    // refreshed items are remembered for the next ask); only one they do not cover is waited for.
    bool rememberedFirst = false;
  };

  FinderMenu(std::weak_ptr<FinderSync> sync, Surroundings surroundings);

  // The entries of the submenu for the selection (addresses as FinderSync keys them); none: no menu.
  std::vector<MenuEntry> menuFor(int kind, const std::vector<std::string>& selection);

  LockedBox<FreeUpAsk>& freeUpAsk() { return freeUpAsk_; }

  // The menu without figures, for a selection nothing can be said of in time.
  static std::vector<MenuEntry> busyMenu();

 private:
  using Clock = std::chrono::steady_clock;
  using Files = std::vector<std::pair<std::string, app::FileProviderItem>>;
  struct Gathered {
    Files files;
    std::optional<app::Readiness> checked;
  };

  Gathered gather(FinderSync& sync, const std::vector<std::string>& selection, Clock::time_point deadline);
  void refreshCandidates(FinderSync& sync, Files& files, const std::vector<size_t>& candidates, Seconds left,
                         size_t& unanswered);
  std::vector<MenuEntry> buildMenu(const Files& files, const std::optional<app::Readiness>& checked,
                                   const std::vector<std::string>& selection);
  Seconds secondsLeft(Clock::time_point deadline) const;

  std::weak_ptr<FinderSync> sync_;
  Surroundings s_;
  LockedBox<FreeUpAsk> freeUpAsk_;
};

// Runs `job` once through `post` and waits at most `seconds` for its answer; none on time-out (the
// job is not stopped, and its late answer is dropped).
template <typename T>
std::optional<T> answerWithin(const std::function<void(std::function<void()>)>& post, Seconds seconds,
                              std::function<std::optional<T>()> job) {
  struct Meeting {
    std::mutex lock;
    std::condition_variable done;
    bool answered = false;
    std::optional<T> value;
  };
  auto meeting = std::make_shared<Meeting>();
  post([meeting, job = std::move(job)] {
    auto value = job();
    std::lock_guard hold(meeting->lock);
    meeting->value = std::move(value);
    meeting->answered = true;
    meeting->done.notify_all();
  });
  const auto until = std::chrono::steady_clock::now() +
                     std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                         std::chrono::duration<double>(std::max(seconds, 0.0)));
  std::unique_lock hold(meeting->lock);
  if (!meeting->done.wait_until(hold, until, [&] { return meeting->answered; })) return std::nullopt;
  return std::move(meeting->value);
}

// Among the selection, what lies on a drive served through its own socket, in order; `shared`
// counts what lies on a drive served through the shared one.
std::vector<std::string> onOwnSockets(const FinderSync& sync, const std::vector<std::string>& selection,
                                      size_t* shared = nullptr);

// The files, folders walked, the listings would give for the selection, without asking anyone;
// none when a folder needed was never listed or an item is missing. The oldest listing's time.
std::optional<std::pair<std::vector<std::pair<std::string, app::FileProviderItem>>, Seconds>> selectionFromRemembered(
    const std::vector<std::string>& selection, const std::map<std::string, Listing>& remembered);

}  // namespace pelk::finder
