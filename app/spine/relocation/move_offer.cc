/*
 * Decides what to offer a copy started outside the Applications folders and carries out the
 * person's answer. runMoveOffer keeps a fixed order: sweep, judge the installed copies, set the
 * link target, ask, install, register, relaunch. Alerts, file changes and process starts go
 * through the functions in MoveOfferCalls. Button titles tie the parts together: alerts are built
 * with them, answerOf turns a pressed index back into a title, and the callers compare that title
 * to choose the action.
 */
#include "app/spine/relocation/move_offer.h"

#include "platform/desktop/app_log.h"
#include "platform/files.h"

#ifndef PELK_DOWNLOAD_SITE
#define PELK_DOWNLOAD_SITE "pelkdrive.example"
#endif

namespace pelk::spine::AppMove {
namespace {

desktop::AppLogger hostLog() { return desktop::appLogger("host"); }

constexpr const char* kOpen = "Open PELK DRIVE";
constexpr const char* kQuit = "Quit";
// offerInstalledCopy compares the answer with this text, so a button reveals the older copy only
// if its title matches to the letter.
constexpr const char* kShowOlder = "Show Older Copy in Files";
constexpr const char* kShow = "Show in Files";
constexpr const char* kShowThis = "Show PELK DRIVE in Files";
constexpr const char* kMove = "Move to Applications";

// The alert that ends the offer with nothing done: it can show the copy, or quit.
Alert stopAlert(const std::string& title, const std::string& text) { return {title, text, {kShowThis, kQuit}}; }

// The pressed button's title; an answer outside the buttons is "Quit".
std::string answerOf(const Alert& alert, const MoveOfferCalls& calls) {
  const int pressed = calls.alert(alert);
  if (pressed < 0 || static_cast<size_t>(pressed) >= alert.buttons.size()) return kQuit;
  return alert.buttons[static_cast<size_t>(pressed)];
}

}  // namespace

std::string downloadSite() { return PELK_DOWNLOAD_SITE; }

Alert openOffer() {
  return {"PELK DRIVE is already in your Applications folder",
          "Open that copy. You can put this one in the Trash.",
          {kOpen, kQuit}};
}

Alert unverifiedOffer() {
  return {"A copy of PELK DRIVE that can't be verified is in your Applications folder",
          "Move it to the Trash, then open this copy again.",
          {kShow, kQuit}};
}

Alert moveOffer() {
  // The button that agrees to the move must stay first, because runMoveOffer compares the answer
  // with buttons.front().
  return {"PELK DRIVE needs to be in your Applications folder",
          "It keeps your drives connected from there. PELK DRIVE moves itself and opens again.",
          {kMove, kQuit}};
}

Alert notGenuineAlert(const std::string& reason) {
  return stopAlert("This copy of PELK DRIVE can't be trusted",
                   "Its signature didn't check out (" + reason + "), so nothing was moved. Download PELK DRIVE again from " +
                       downloadSite() + ".");
}

Alert couldNotMoveAlert(const std::string& description) {
  return stopAlert("PELK DRIVE couldn't move itself",
                   "Nothing was left half-copied. Drag PELK DRIVE into your Applications folder in Files, then open it "
                   "from there. (" +
                       description + ")");
}

MoveOfferEnd offerInstalledCopy(const std::string& copy, const Alert& alert, const MoveOfferCalls& calls) {
  hostLog().log("an installed copy is at %{public}s; offering it", copy);
  const std::string answer = answerOf(alert, calls);
  // The alert passed in limits what can happen: openOffer carries the open button, while
  // unverifiedOffer has only "Show in Files" and "Quit", so an unverified copy can be revealed
  // from here but not opened. Any other title does nothing.
  if (answer == kOpen) {
    calls.open(copy);
  } else if (answer == kShowOlder || answer == kShow) {
    calls.reveal(copy);
  }
  return MoveOfferEnd::quit;
}

MoveOfferEnd stopWithAlert(const std::string& reveal, const std::string& title, const std::string& text,
                           const MoveOfferCalls& calls) {
  if (answerOf(stopAlert(title, text), calls) == kShowThis) calls.reveal(reveal);
  return MoveOfferEnd::quit;
}

MoveOfferEnd runMoveOffer(const MoveOfferInput& input, const MoveOfferCalls& calls) {
  const std::string source = standardizedPath(input.copy);
  hostLog().log("running from %{public}s, outside Applications; offering the move before registering anything", source);

  // Half-finished copies are named after the destination, which is "pelkDrive" whatever the
  // source folder is called.
  const std::string systemCopy = standardizedPath(input.systemCopy);
  const std::string homeCopy = standardizedPath(standardizedPath(input.home) + "/" + kHomeApplications);
  const std::vector<std::string> folders = {platform::folder_of(systemCopy), platform::folder_of(homeCopy)};
  // With the default system copy this looks for leftovers of "pelkDrive" in "/opt" and in
  // "<home>/.local/opt". It runs before the install below, which may make a new temporary copy in
  // one of these folders.
  for (const std::string& removed : calls.sweep(folders, platform::last_component(systemCopy), input.uid, input.now)) {
    hostLog().log("removed %{public}s, left half-copied by an earlier move", removed);
  }

  const Existing found = existing(calls.installedCopies(), source, std::nullopt, input.home, input.build, calls.check);
  const bool offered = found.kind == Existing::Kind::open || found.kind == Existing::Kind::older;
  // Settled before any alert, since the alert blocks this thread. Only an open or older copy
  // becomes the target; with an unverified copy or none, the target is cleared.
  calls.setHandOffTarget(offered ? std::optional<std::string>(found.path) : std::nullopt);
  switch (found.kind) {
    case Existing::Kind::open:
      return offerInstalledCopy(found.path, openOffer(), calls);
    case Existing::Kind::older:
      return offerInstalledCopy(found.path, olderCopyOffer(found.version), calls);
    case Existing::Kind::unverified:
      return offerInstalledCopy(found.path, unverifiedOffer(), calls);
    case Existing::Kind::none:
      break;
  }

  const Alert offer = moveOffer();
  // Anything but the move button, a closed window included, quits before a file is touched by the
  // install.
  if (answerOf(offer, calls) != offer.buttons.front()) return MoveOfferEnd::quit;

  // Only a starting value: each of the three branches below replaces it.
  Result<Installed, MoveError> placed = Err(MoveError(IoError::other("not installed")));
  // When "/opt" can be written, the copy is installed there directly, and a failure is reported
  // without trying the home folder. Otherwise the administrator copy is tried, and the home folder
  // is used only when that answers false, so a refusal there is not an error. An administrator
  // copy is reported as Placed::copied.
  if (calls.writable(platform::folder_of(systemCopy))) {
    placed = calls.installCopy(source, systemCopy);
  } else if (calls.administratorCopy(source, systemCopy)) {
    placed = Installed{systemCopy, Placed::copied};
  } else {
    placed = calls.installCopy(source, homeCopy);
  }
  if (!placed.ok()) {
    const MoveError& error = placed.error();
    if (const auto* failure = std::get_if<Failure>(&error)) {
      // This kind is handled first, because any other Failure is taken below to mean that the
      // destination is occupied, and its path is the copy to offer.
      if (failure->kind == Failure::Kind::notGenuine) {
        hostLog().error("%{public}s is not PELK's signed build: %{public}s; nothing was moved", source,
                        failure->reason);
        const Alert alert = notGenuineAlert(failure->reason);
        return stopWithAlert(source, alert.title, alert.message, calls);
      }
      hostLog().log("a copy is already at %{public}s; opening it, not replacing it", failure->path);
      return offerInstalledCopy(failure->path, openOffer(), calls);
    }
    // What is left is an I/O error, whose description goes both to the log and into the alert.
    hostLog().error("could not move %{public}s: %{public}s", source, describe(error));
    const Alert alert = couldNotMoveAlert(describe(error));
    return stopWithAlert(source, alert.title, alert.message, calls);
  }
  // There is one old place here, so the source fills both old arguments. Registering before the
  // relaunch lets links lead to the new place by the time this process quits.
  calls.registerWithLaunchServices(placed->path, source, source);
  // A relaunch that could not start does not undo the move: the copy stays installed and
  // registered, and the person opens it by hand.
  return calls.relaunchFrom(placed->path) ? MoveOfferEnd::relaunched : MoveOfferEnd::quit;
}

}  // namespace pelk::spine::AppMove
