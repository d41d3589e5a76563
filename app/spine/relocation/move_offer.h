// The move offer: what a copy running outside the Applications folders does instead of starting.
// It says so in the log, sweeps what earlier moves left half-copied, judges the copies already in
// place, decides where this copy's links go, and then shows exactly one alert: the installed copy
// to open, the older copy to update, the copy that cannot be verified, or the offer to move this
// copy into place. A move that succeeds registers the new place, forgets the old one and reopens
// from the new place; every other way ends in an alert and quitting. Nothing of the ordinary start
// runs meanwhile: no agent is registered and no model is built.
// Thread-safety: the GUI thread, before anything else of the start; the alerts block it.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <ctime>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/spine/relocation/app_move.h"
#include "app/spine/relocation/install_copy.h"

namespace pelk::spine::AppMove {

// How the offer ends: this process quits, or it quits while the installed copy opens after it.
enum class MoveOfferEnd { quit, relaunched };

// The texts of the offers and the failure alerts, in the words a person reads on this desktop.
Alert openOffer();
Alert unverifiedOffer();
Alert moveOffer();
Alert notGenuineAlert(const std::string& reason);
Alert couldNotMoveAlert(const std::string& description);

// The product's download site the build names.
std::string downloadSite();

struct MoveOfferCalls {
  // Shows the alert modally and answers the index of the pressed button; any other answer (a
  // closed window) counts as the last button, "Quit".
  std::function<int(const Alert& alert)> alert;
  std::function<std::vector<InstalledCopy>()> installedCopies;
  SignatureCheck check;
  std::function<std::vector<std::string>(const std::vector<std::string>& folders, const std::string& name, uid_t uid,
                                         time_t now)>
      sweep;
  // Decides the link hand-off (LinkRouter::setHandOffTarget).
  std::function<void(const std::optional<std::string>& copy)> setHandOffTarget;
  // Whether a folder can be written by this process ("/opt").
  std::function<bool(const std::string& folder)> writable;
  std::function<Result<Installed, MoveError>(const std::string& source, const std::string& destination)> installCopy;
  std::function<bool(const std::string& source, const std::string& destination)> administratorCopy;
  std::function<void(const std::string& installed, const std::string& oldA, const std::string& oldB)>
      registerWithLaunchServices;
  // Starts the relaunch shell; false when it could not start (the copy was revealed then).
  std::function<bool(const std::string& copy)> relaunchFrom;
  // Opens an installed copy now, without waiting for it.
  std::function<void(const std::string& copy)> open;
  // Shows an item selected in the file manager.
  std::function<void(const std::string& path)> reveal;
};

struct MoveOfferInput {
  std::string copy;  // this copy's folder
  std::string home;
  int64_t build = 0;  // this copy's bundleBuild
  uid_t uid = 0;
  time_t now = 0;
  std::string systemCopy = kSystemApplications;
};

// offerInstalledCopy: writes "an installed copy is at %{public}s; offering it", shows the alert and
// acts on the pressed button's title. Answers quit.
MoveOfferEnd offerInstalledCopy(const std::string& copy, const Alert& alert, const MoveOfferCalls& calls);
// stopWithAlert: the alert with "Show PELK DRIVE in Files" and "Quit"; the first shows `reveal`.
MoveOfferEnd stopWithAlert(const std::string& reveal, const std::string& title, const std::string& text,
                           const MoveOfferCalls& calls);

MoveOfferEnd runMoveOffer(const MoveOfferInput& input, const MoveOfferCalls& calls);

}  // namespace pelk::spine::AppMove
