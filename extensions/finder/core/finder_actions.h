// FinderActions: what the PELK DRIVE menu's entries do once chosen. Keep offline starts a pin run
// at once. Make Online Only first asks the person in the application (a confirm-online-only link
// with a fresh token, the figure the menu showed when the selection is still the one it showed it
// for); the application's yes brings the token back and starts the free up, and a no is never
// heard, so the question stays asked. Versions… hands the one selected file to the application. A
// link the application could not be opened for ends in a notice saying what to do instead.
//
// Thread-safety: any thread; the questions asked and the menu's last figure are locked boxes.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "extensions/finder/core/finder_menu.h"
#include "extensions/finder/core/finder_sync.h"
#include "extensions/finder/core/locked_box.h"
#include "extensions/finder/core/pin_run.h"

namespace pelk::finder {

class FinderActions {
 public:
  struct Surroundings {
    // Opens the link in the application: delivered to the running one, or started with it.
    std::function<bool(const std::string& url)> openURL;
  };

  FinderActions(std::weak_ptr<FinderSync> sync, std::shared_ptr<const PinRunSurroundings> run, Surroundings s,
                LockedBox<FreeUpAsk>& freeUpAsk);

  // The entry's action over the selection the menu was built for; an unknown action does nothing.
  void activate(const std::string& action, const std::vector<std::string>& selection);

  void keepOffline(const std::vector<std::string>& selection);
  void freeUpSpace(const std::vector<std::string>& selection);
  // The application's yes to the question with this token.
  void confirmed(const std::string& token);
  void showVersions(const std::vector<std::string>& selection);

  // The questions handed over and not yet answered, by token.
  std::map<std::string, std::vector<std::string>> asked() const {
    return asked_.get().value_or(std::map<std::string, std::vector<std::string>>{});
  }

 private:
  std::weak_ptr<FinderSync> sync_;
  std::shared_ptr<const PinRunSurroundings> run_;
  Surroundings s_;
  LockedBox<FreeUpAsk>& freeUpAsk_;
  LockedBox<std::map<std::string, std::vector<std::string>>> asked_;
};

}  // namespace pelk::finder
