/*
 * Carries out the menu entry that was chosen. activate narrows the selection to drives with their
 * own socket and dispatches on the action's name. Keeping offline starts a pin run directly, while
 * freeing space takes two steps: freeUpSpace files the selection under a fresh token and opens a
 * question in the application, and confirmed takes that selection out again and starts the run.
 * showVersions only opens a link.
 */
#include "extensions/finder/core/finder_actions.h"

#include "extensions/finder/core/online_only_question.h"
#include "platform/unicode.h"

namespace pelk::finder {

// The figure's box is kept by reference, so whoever owns it must outlive this object.
FinderActions::FinderActions(std::weak_ptr<FinderSync> sync, std::shared_ptr<const PinRunSurroundings> run,
                             Surroundings s, LockedBox<FreeUpAsk>& freeUpAsk)
    : sync_(std::move(sync)), run_(std::move(run)), s_(std::move(s)), freeUpAsk_(freeUpAsk) {}

void FinderActions::activate(const std::string& action, const std::vector<std::string>& given) {
  // The menu was built without the items on a drive served through the shared socket; its
  // entries act on what it was built for.
  std::vector<std::string> selection = given;
  // Once the FinderSync is gone the selection cannot be filtered and stays as given.
  if (auto sync = sync_.lock()) selection = onOwnSockets(*sync, given);
  if (action == kKeepOffline) return keepOffline(selection);
  if (action == kFreeUpSpace) return freeUpSpace(selection);
  if (action == kShowVersions) return showVersions(selection);
}

void FinderActions::keepOffline(const std::vector<std::string>& selection) {
  PinRun::start(sync_, run_, selection, true);
}

void FinderActions::freeUpSpace(const std::vector<std::string>& given) {
  std::vector<std::string> selection;
  // onOwnSockets gives NFC paths and the remembered selection is made of them, so the paths are
  // brought to the same form before the comparison.
  for (const std::string& p : given) selection.push_back(platform::to_nfc(p));
  // Taken on every press: a figure is only good for the one press after the menu that showed it.
  const auto remembered = freeUpAsk_.take();
  std::optional<uint64_t> bytes;
  // If the menu's figure was for A and B and this press is for A alone, the question is asked
  // without a figure.
  if (remembered && remembered->selection == selection) bytes = remembered->bytes;
  const std::string token = run_->newIdentifier();
  if (selection.empty()) {
    run_->log(true, "make online only: the file manager handed over no selection; nothing asked, nothing sent");
    return;
  }
  std::vector<std::string> names;
  for (const std::string& p : selection) names.push_back(lastComponent(p));
  const std::string url = confirmOnlineOnlyURL(token, bytes, names);
  // Recorded before the link is opened, because the yes may come on another thread before openURL
  // returns; confirmed would then not know the token.
  asked_.change([&](auto& asked) { asked[token] = selection; });
  if (s_.openURL(url)) {
    run_->log(false, "make online only: asked PELK Drive to confirm " + std::to_string(selection.size()) + " item(s)");
    return;
  }
  asked_.change([&](auto& asked) { asked.erase(token); });
  run_->log(true, "make online only: could not hand the question for " + std::to_string(selection.size()) +
                      " item(s) to PELK Drive; nothing sent");
  run_->postNotice(run_->newIdentifier(),
                   std::string("Couldn't make ") + (selection.size() == 1 ? "it" : "them") + " online only",
                   "PELK DRIVE didn't open to ask first, so nothing was removed. Open PELK DRIVE and try again");
}

void FinderActions::confirmed(const std::string& token) {
  // The lookup and the removal happen in one change of the box, so a second yes with the same
  // token finds nothing and starts no second run.
  auto paths = asked_.change([&](auto& asked) -> std::optional<std::vector<std::string>> {
    auto at = asked.find(token);
    if (at == asked.end()) return std::nullopt;
    // Moved out first, since the erase destroys the stored list.
    auto out = std::move(at->second);
    asked.erase(at);
    return out;
  });
  if (!paths) {
    run_->log(true,
              "make online only: a yes for a question this extension did not ask (or asked before it restarted); "
              "nothing sent");
    return;
  }
  run_->log(false, "make online only: confirmed for " + std::to_string(paths->size()) + " item(s); sending");
  PinRun::start(sync_, run_, std::move(*paths), false);
}

void FinderActions::showVersions(const std::vector<std::string>& selection) {
  static const std::string kNoFile = "versions: the file manager handed over no single file on a drive; nothing opened";
  auto sync = sync_.lock();
  if (!sync || selection.size() != 1) return run_->log(true, kNoFile);
  const std::string path = platform::to_nfc(selection.front());
  auto mount = sync->mountFor(path);
  // The drive's root is no file: cutting the root off its path would leave an empty remainder for
  // the link.
  if (!mount || mount->legacy || path == mount->root) return run_->log(true, kNoFile);
  const std::string url = versionsURL(run_->newIdentifier(), lastComponent(mount->socketPath),
                                      path.substr(mount->root.size()));
  if (s_.openURL(url)) return run_->log(false, "versions: asked PELK Drive to show the versions of one file");
  run_->log(true, "versions: could not hand " + lastComponent(path) + " to PELK Drive");
  run_->postNotice(run_->newIdentifier(), "Couldn't show versions",
                   "PELK DRIVE didn't open. Open PELK DRIVE, then right-click the file there and choose Versions");
}

}  // namespace pelk::finder
