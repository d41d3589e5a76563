/*
 * Decides at start whether this copy may carry on, and if not, runs the move offer to its end. The
 * offer's flow reaches the desktop only through a table of callbacks, which liveMoveOfferCalls
 * fills with the real services. The link router is shared with that flow, which sets the hand-off
 * target on it; the queued links are then drained before the caller gets the offer's end.
 */
#include "app/spine/relocation/views/run_from_the_right_copy.h"

#include <unistd.h>

#include <QProcess>
#include <QString>
#include <ctime>

#include "app/spine/links/hand_off_queue.h"
#include "app/spine/links/this_copy.h"
#include "app/spine/relocation/administrator_copy.h"
#include "app/spine/relocation/copy_manifest.h"
#include "app/spine/relocation/installed_copies.h"
#include "app/spine/relocation/launch_services.h"
#include "app/spine/relocation/relaunch.h"
#include "app/spine/relocation/views/relocation_alert.h"
#include "platform/desktop/file_manager.h"
#include "platform/files.h"

namespace pelk::spine {

// The callbacks run after this function has returned, so they hold the home, the paths and the
// services by value. Only the router is held by reference: it must outlive the returned table.
AppMove::MoveOfferCalls liveMoveOfferCalls(LinkRouter& router, const std::string& home, const std::string& systemCopy) {
  using namespace AppMove;
  const LaunchServices services = LaunchServices::live();
  // One trash step serves both ways of installing: installCopy gets it directly, administratorCopy
  // through trashSourceCopy.
  const Trash trash = [services](const std::string& path) { return forgetAndTrash(services, path); };
  MoveOfferCalls calls;
  calls.alert = showAlertModally;
  calls.installedCopies = [home, systemCopy] { return installedCopies(home, systemCopy); };
  calls.check = builtInCheck();
  calls.sweep = [](const std::vector<std::string>& folders, const std::string& name, uid_t uid, time_t now) {
    return sweepHalfCopied(folders, name, uid, now);
  };
  calls.setHandOffTarget = [&router](const std::optional<std::string>& copy) { router.setHandOffTarget(copy); };
  // access() tests with the real user id, the same one that getuid() puts into the offer's input.
  calls.writable = [](const std::string& folder) { return ::access(folder.c_str(), W_OK) == 0; };
  calls.installCopy = [home, trash](const std::string& source, const std::string& destination) {
    InstallCalls install;
    install.home = home;
    install.trash = trash;
    return installCopy(source, destination, install);
  };
  calls.administratorCopy = [home, trash](const std::string& source, const std::string& destination) {
    AdministratorCalls admin;
    // Without a usable built-in key the PEM stays empty, and administratorCopy is still called
    // with it.
    const auto key = signingKeyOf(builtInSigningKey());
    admin.keyPem = key ? signingKeyPem(*key) : std::string();
    admin.trashSource = [home, trash](const std::string& from, const std::string& installed) {
      return trashSourceCopy(from, installed, home, trash);
    };
    return administratorCopy(source, destination, admin);
  };
  calls.registerWithLaunchServices = [services](const std::string& installed, const std::string& oldA,
                                                const std::string& oldB) {
    registerWithLaunchServices(services, installed, oldA, oldB);
  };
  calls.relaunchFrom = [](const std::string& copy) { return relaunchFrom(copy); };
  calls.open = [](const std::string& copy) {
    // Detached, so the opened copy keeps running when this process ends.
    QProcess::startDetached(QString::fromStdString(platform::join(copy, kProgram)), {});
  };
  calls.reveal = [](const std::string& path) { desktop::FileManager::live().showItem(path); };
  return calls;
}

std::optional<AppMove::MoveOfferEnd> runFromTheRightCopy(LinkRouter& router, const std::string& copyFolder,
                                                         const std::string& home, const std::string& systemCopy) {
  // A copy in place returns before any service is made or the router is touched, so its start goes
  // on with no hand-off decided.
  if (!runsOutsideApplications(copyFolder, home)) return std::nullopt;
  AppMove::MoveOfferInput input;
  input.copy = copyFolder;
  input.home = home;
  input.build = AppMove::bundleBuild(copyFolder);
  input.uid = ::getuid();
  input.now = ::time(nullptr);
  input.systemCopy = systemCopy;
  const AppMove::MoveOfferEnd end = AppMove::runMoveOffer(input, liveMoveOfferCalls(router, home, systemCopy));
  // The links handed to the installed copy start on the hand-off queue's thread; the process
  // ends right after this, so they must have started first.
  HandOffQueue::shared().drain();
  return end;
}

}  // namespace pelk::spine
