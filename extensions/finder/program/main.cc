// pelk-finder: the file manager's module starts it, one per file-manager process, with its end of a
// socketpair as descriptor 3, and it badges the drives' items through the daemon for the module (the
// daemon admits this program and not the file manager). It ends when the module closes the pair.

#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <chrono>
#include <cstdio>
#include <memory>

#include "app/spine/daemon/cache_clear.h"
#include "app/spine/daemon/daemon_client.h"
#include "app/spine/links/this_copy.h"
#include "app/models/recent_place.h"
#include "daemon/service/serve/peer/trust_choice.h"
#include "extensions/finder/program/confirmation_listener.h"
#include "extensions/finder/core/local_size.h"
#include "extensions/finder/program/finder_host.h"
#include "extensions/finder/program/installed_app.h"
#include "extensions/finder/program/notice_poster.h"
#include "platform/desktop/home_volume.h"
#include "platform/desktop/notices.h"
#include "platform/random.h"
#include "platform/clock.h"
#include "platform/desktop/app_places.h"
#include "platform/desktop/mounted_shares.h"
#include "platform/files.h"
#include "platform/paths.h"

namespace {

constexpr int kRelayFd = 3;

}  // namespace

int main(int argc, char** argv) {
  using namespace pelk;
  struct stat relay {};
  if (::fstat(kRelayFd, &relay) != 0 || !S_ISSOCK(relay.st_mode)) {
    std::fprintf(stderr, "pelk-finder is started by the file manager's module, with its socket as descriptor 3\n");
    return 2;
  }
  const std::string mountRoot = platform::mount_root();  // read before any thread starts
  const desktop::AppPlaces places = desktop::AppPlaces::fromEnvironment();
  QCoreApplication app(argc, argv);

  finder::HostInputs in;
  in.relayFd = kRelayFd;
  in.now = [] { return static_cast<finder::Seconds>(platform::monotonic_nanos()) / 1e9; };
  in.drives = [&places, mountRoot] {
    return finder::driveMounts(finder::scanInput(desktop::mountedShares(), places, mountRoot));
  };
  in.mountRoot = mountRoot;
  in.socketFolder = places.shared().group();
  in.mountinfo = "/proc/self/mountinfo";
  in.localSize = finder::localFileSize;
  in.client = [](const std::string& socket, finder::Seconds limit) -> std::shared_ptr<const app::DaemonRequesting> {
    return std::make_shared<app::DaemonClient>(socket, limit);
  };
  in.freeing = [](const std::string& socket) { return app::freeingStatus(socket); };
  const std::string recent = places.recentPlaces();
  in.rememberFolder = [recent](const std::string& folder) {
    const double unix = static_cast<double>(platform::wall_millis()) / 1000.0;
    return app::views::RecentPlace::remember(folder, true, recent, unix - app::views::kRecentPlaceEpoch);
  };
  in.log = [](bool error, const std::string& line) {
    std::fprintf(stderr, "pelk-finder%s: %s\n", error ? " error" : "", line.c_str());
  };

  const auto log = in.log;
  std::string why;
  const std::optional<finder::InstalledApp> installed =
      finder::InstalledApp::fromTrust(peer::choose_trust(peer::trust_places(
                                          platform::folder_of(places.configFolder()), ::geteuid())),
                                      &why, spine::thisCopyFolder());
  // Only a link that must be opened fails for it, with its own line then.
  if (!installed) log(false, "links to PELK Drive cannot be opened: " + why);
  in.openURL = [&installed](const std::string& url) { return installed && installed->open(url); };
  in.newIdentifier = [] { return platform::random_uuid(platform::HexCase::upper); };
  in.disk = desktop::homeVolumeName();
  // The file manager asks for a selection's menu whenever the selection changes, not when the
  // menu opens: a click must not wait on the daemon.
  in.menuAtOnce = true;
  desktop::DesktopNotices notices;
  in.postNotice = [&notices, log](const std::string& identifier, const std::string& title, const std::string& body) {
    finder::postNotice(notices, log, identifier, title, body);
  };

  finder::FinderHost host(std::move(in));
  finder::ConfirmationListener listener(
      QDBusConnection::sessionBus(),
      {[&installed](pid_t pid) { return installed && installed->runsIn(pid); },
       [&host](const std::string& token) { host.confirmed(token); }, log});
  QObject::connect(&host, &finder::FinderHost::peerGone, &app, &QCoreApplication::quit);
  return QCoreApplication::exec();
}
