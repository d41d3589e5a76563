/*
 * Builds the menu for a selection within a time budget. menuFor drops items on shared sockets,
 * then either draws at once from remembered listings or waits for gather on the work queue,
 * falling back to those listings and finally to busyMenu. gather lists the files, asks again for
 * those whose held bytes are unknown and checks a lone item's readiness against one deadline.
 * buildMenu turns the files into entries and stores the free-up figure that a later press takes.
 */
#include "extensions/finder/core/finder_menu.h"

#include <cmath>

#include "extensions/finder/core/menu_texts.h"
#include "platform/unicode.h"

namespace pelk::finder {
namespace {

using app::FileProviderItem;

// "%f" prints six decimals, so a budget of 0.4 appears in the log as 0.400000.
std::string fixed(Seconds s) {
  char text[32];
  std::snprintf(text, sizeof text, "%f", s);
  return text;
}

}  // namespace

FinderMenu::FinderMenu(std::weak_ptr<FinderSync> sync, Surroundings surroundings)
    : sync_(std::move(sync)), s_(std::move(surroundings)) {}

// Negative once the deadline has passed; answerWithin treats that as zero, and gather raises it to
// kShortestCheck for the readiness check.
Seconds FinderMenu::secondsLeft(Clock::time_point deadline) const {
  return std::chrono::duration<double>(deadline - Clock::now()).count();
}

std::vector<std::string> onOwnSockets(const FinderSync& sync, const std::vector<std::string>& selection,
                                      size_t* shared) {
  std::vector<std::string> out;
  for (const std::string& given : selection) {
    const std::string path = platform::to_nfc(given);
    auto mount = sync.mountFor(path);
    // An item under no mount is dropped without being counted; the count covers items on legacy
    // mounts alone.
    if (mount && !mount->legacy) out.push_back(path);
    if (mount && mount->legacy && shared) ++*shared;
  }
  return out;
}

std::vector<MenuEntry> FinderMenu::busyMenu() {
  // Making online only is left out, since without files there is neither a plan nor a figure to
  // show for it.
  return {{"PELK DRIVE is busy, so sizes aren't shown", false, ""}, {"Keep offline", true, kKeepOffline}};
}

std::vector<MenuEntry> FinderMenu::menuFor(int kind, const std::vector<std::string>& given) {
  if (kind != kSelectionMenu) return {};
  auto sync = sync_.lock();
  if (!sync) return {};
  size_t shared = 0;
  const std::vector<std::string> selection = onOwnSockets(*sync, given, &shared);
  if (shared > 0)
    s_.log(false, "menu: " + std::to_string(shared) +
                      " item(s) on a drive served through the shared socket left out; it may answer for another drive");
  if (selection.empty()) return {};
  if (s_.rememberedFirst) {
    if (auto remembered = selectionFromRemembered(selection, sync->remembered())) {
      const auto deadline =
          Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(s_.budget));
      // The job may run after this call has returned. It holds the FinderSync weakly and copies
      // the selection, but captures this menu as a bare pointer, so the menu must outlive the
      // queued work.
      s_.onWorkQueue([this, weak = sync_, selection, deadline] {
        if (auto held = weak.lock(); held && Clock::now() < deadline) gather(*held, selection, deadline);
      });
      return buildMenu(remembered->first, std::nullopt, selection);
    }
  }
  // Released before the wait so that this thread does not keep the FinderSync alive; the job takes
  // its own reference.
  sync.reset();
  const auto deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(s_.budget));
  std::weak_ptr<FinderSync> weak = sync_;
  auto gathered = answerWithin<Gathered>(s_.onWorkQueue, s_.budget, [this, weak, selection, deadline]() -> std::optional<Gathered> {
    auto sync = weak.lock();
    // A job that gets its turn after the deadline skips the gathering, because the caller no
    // longer waits for it.
    if (!sync || Clock::now() >= deadline) return std::nullopt;
    return gather(*sync, selection, deadline);
  });
  if (gathered) return buildMenu(gathered->files, gathered->checked, selection);

  // The FinderSync may have gone away during the wait, so it has to be locked again.
  sync = sync_.lock();
  if (!sync) return {};
  auto remembered = selectionFromRemembered(selection, sync->remembered());
  if (!remembered) {
    s_.log(true, "menu: the selection was not resolved inside " + fixed(s_.budget) +
                     " s and the drive has never listed it; offering the actions with no figures");
    return busyMenu();
  }
  // The age is that of the oldest listing used, cut to whole seconds: 12.9 becomes 12.
  const auto age = static_cast<long>(std::trunc(s_.now() - remembered->second));
  s_.log(true, "menu: the selection was not resolved inside " + fixed(s_.budget) + " s; drawn from what the drive said " +
                   std::to_string(age) + " s ago");
  return buildMenu(remembered->first, std::nullopt, selection);
}

FinderMenu::Gathered FinderMenu::gather(FinderSync& sync, const std::vector<std::string>& selection,
                                        Clock::time_point deadline) {
  Gathered out;
  out.files = sync.filesBelow(selection);
  for (auto& [path, item] : out.files) item = sync.withLandingSize(path, item);

  std::vector<size_t> candidates;
  for (size_t i = 0; i < out.files.size(); ++i) {
    const auto& [path, item] = out.files[i];
    // Asks again only for files under a mount that are not landing and whose listing gives no held
    // bytes.
    if (!item.isFolder && !item.landing && !item.localBytes && sync.mountFor(path)) candidates.push_back(i);
  }
  if (candidates.size() > kMostRefreshed) {
    s_.log(false, "menu: more than " + std::to_string(kMostRefreshed) +
                      " files selected; later partly cached ones are not counted in the cache line");
    // Keeps the first 256 in file order. With 300 candidates, 44 are not asked, and the unanswered
    // count below is out of 256.
    candidates.resize(kMostRefreshed);
  }
  size_t unanswered = 0;
  refreshCandidates(sync, out.files, candidates, secondsLeft(deadline), unanswered);
  if (unanswered > 0)
    s_.log(true, "menu: " + std::to_string(unanswered) + " of " + std::to_string(candidates.size()) +
                     " file(s) not answered inside " + fixed(s_.budget) + " s; their cached bytes are not counted");
  Files pairs;
  // Candidates that got no answer are passed on too, still as the listing gave them.
  for (size_t i : candidates) pairs.push_back(out.files[i]);
  sync.rememberRefreshed(pairs);

  if (selection.size() == 1) {
    if (auto item = sync.itemFor(selection.front())) {
      std::weak_ptr<FinderSync> weak = sync_;
      const std::string path = selection.front();
      const FileProviderItem it = *item;
      // Even if the refresh used up the budget, the check gets 0.05 s. Gathering can thus end
      // after the deadline, when menuFor has stopped waiting.
      out.checked = answerWithin<app::Readiness>(s_.concurrently, std::max(secondsLeft(deadline), kShortestCheck),
                                                 [weak, path, it]() -> std::optional<app::Readiness> {
                                                   auto sync = weak.lock();
                                                   if (!sync) return std::nullopt;
                                                   return sync->readinessOf(path, it);
                                                 });
      if (!out.checked)
        s_.log(false, "menu: no check for " + item->name + " in time; the status line reads the listing");
    }
  }
  return out;
}

// Asks for the candidates one after another in a single concurrent job, then copies into the files
// whatever arrived in time. A time-out therefore loses only the answers still outstanding, not
// those already stored.
void FinderMenu::refreshCandidates(FinderSync& sync, Files& files, const std::vector<size_t>& candidates, Seconds left,
                                   size_t& unanswered) {
  (void)sync;
  struct Shared {
    std::mutex lock;
    bool stopped = false;
    std::map<size_t, FileProviderItem> answered;
  };
  // The job may outlive this call, so its state is shared and its paths and items are copied; it
  // must not touch the caller's files.
  auto shared = std::make_shared<Shared>();
  std::vector<std::tuple<size_t, std::string, FileProviderItem>> jobs;
  for (size_t i : candidates) jobs.emplace_back(i, files[i].first, files[i].second);
  std::weak_ptr<FinderSync> weak = sync_;
  answerWithin<bool>(s_.concurrently, left, [shared, jobs, weak]() -> std::optional<bool> {
    for (const auto& [at, path, item] : jobs) {
      {
        // The lock is held for the check and for storing, not while the daemon is asked, so a slow
        // answer cannot hold up the caller.
        std::lock_guard hold(shared->lock);
        if (shared->stopped) break;
      }
      auto sync = weak.lock();
      if (!sync) break;
      auto fresh = sync->refreshed(path, item);
      if (!fresh) continue;
      std::lock_guard hold(shared->lock);
      shared->answered[at] = std::move(*fresh);
    }
    return true;
  });
  std::lock_guard hold(shared->lock);
  // Set under the lock that guards the answers: the job stops before its next file, and an answer
  // that comes later stays in the shared state. With 5 candidates and 3 answers, 2 are reported
  // unanswered.
  shared->stopped = true;
  for (auto& [at, item] : shared->answered) files[at].second = item;
  unanswered = candidates.size() - shared->answered.size();
}

std::optional<std::pair<std::vector<std::pair<std::string, FileProviderItem>>, Seconds>> selectionFromRemembered(
    const std::vector<std::string>& selection, const std::map<std::string, Listing>& remembered) {
  // Infinity lets the first listing's time win the minimum.
  Seconds oldest = INFINITY;
  std::vector<std::pair<std::string, FileProviderItem>> stack, result;
  for (const std::string& path : selection) {
    auto entry = remembered.find(parentOf(path));
    if (entry == remembered.end()) return std::nullopt;
    oldest = std::min(oldest, entry->second.at);
    auto at = entry->second.byName->find(platform::to_nfc(lastComponent(path)));
    if (at == entry->second.byName->end()) return std::nullopt;
    stack.emplace_back(path, at->second);
  }
  while (!stack.empty()) {
    // Items are taken from the back, so selected files A and B come out as B, A; callers cannot
    // rely on the selection's order.
    auto [path, item] = std::move(stack.back());
    stack.pop_back();
    if (!item.isFolder) {
      result.emplace_back(std::move(path), std::move(item));
      continue;
    }
    auto entry = remembered.find(path);
    // One folder without a listing voids the whole answer, since totals from the remaining files
    // would be too small.
    if (entry == remembered.end()) return std::nullopt;
    oldest = std::min(oldest, entry->second.at);
    for (const auto& [name, child] : *entry->second.byName) stack.emplace_back(path + "/" + child.name, child);
  }
  // A selection of empty folders also ends here, so it counts as not covered rather than as
  // covered with no files.
  if (result.empty()) return std::nullopt;
  return std::make_pair(std::move(result), oldest);
}

std::vector<MenuEntry> FinderMenu::buildMenu(const Files& files, const std::optional<app::Readiness>& checked,
                                             const std::vector<std::string>& selection) {
  if (files.empty()) return {};
  Items items;
  for (const auto& [path, item] : files) items.push_back(item);
  std::vector<MenuEntry> entries;
  entries.push_back({statusLine(items, checked), false, ""});
  // One item that is neither pinned nor landing is enough to offer the entry for the whole
  // selection.
  if (std::any_of(items.begin(), items.end(), [](const FileProviderItem& i) { return !i.pinned && !i.landing; }))
    entries.push_back({keepOfflineTitle(items), true, kKeepOffline});
  if (auto title = freeUpTitle(items)) {
    entries.push_back({*title, true, kFreeUpSpace});
    // Relies on freeUpPlan giving a plan whenever freeUpTitle gives a title.
    const FreeUpPlan plan = *freeUpPlan(items);
    // An unknown amount is stored as no figure, not as zero. A menu without this entry leaves the
    // box as it was, which is why freeUpSpace compares selections before it uses the figure.
    freeUpAsk_.set(FreeUpAsk{selection, plan.unknown ? std::nullopt : std::optional<uint64_t>(plan.bytes)});
  } else if (auto line = uploadingFirstLine(items)) {
    entries.push_back({*line, false, ""});
  }
  // The path comparison rules out a folder holding one file: selecting /m/d gives the single file
  // /m/d/a.txt, which is not what was selected.
  if (selection.size() == 1 && files.size() == 1 && files.front().first == selection.front() &&
      !files.front().second.isFolder)
    entries.push_back({"Versions\u2026", true, kShowVersions});
  return entries;
}

}  // namespace pelk::finder
