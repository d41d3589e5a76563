// pelkos-daemon: the daemon program. Everything it takes from the process (arguments, the
// environment once at start, the home folder, its own path) is gathered here and handed to
// start-up; the sockets are served by the listener, with the peer check of this build's trust file
// (or the person's own where the administrator's is not there).
#include <limits.h>
#include <unistd.h>

#include <time.h>

#include <chrono>
#include <memory>
#include <thread>
#include <string>
#include <vector>

#include "daemon/service/serve/listener/listener.h"
#include "daemon/service/serve/log/daemon_log.h"
#include "daemon/service/drives/open/mount_retries.h"
#include "daemon/service/drives/open/open_drive.h"
#include "daemon/service/drives/open/start_workers.h"
#include "daemon/service/read/room/shared_cache_worker.h"
#include "daemon/service/workers/away/tick.h"
#include "daemon/service/workers/moving/mover_worker.h"
#include "daemon/service/serve/peer/peer_check.h"
#include "daemon/service/serve/peer/trust_choice.h"
#include "daemon/service/serve/startup/daemon_main.h"
#include "platform/heap.h"
#include "platform/threads.h"

namespace {

std::string working_directory() {
  char buf[PATH_MAX];
  return ::getcwd(buf, sizeof buf) ? std::string(buf) : std::string("/");
}

std::string own_path() {
  char buf[PATH_MAX];
  ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
  return n > 0 ? std::string(buf, static_cast<size_t>(n)) : std::string();
}

}  // namespace

int main(int argc, char** argv) {
  using namespace pelk;
  platform::keep_freed_memory_for_reuse();
  platform::ignore_sigpipe();
  service::Launch launch{std::vector<std::string>(argv, argv + argc),
                         env::Settings::from_environment(),
                         platform::Places::from_environment(),
                         working_directory(),
                         own_path(),
                         service::StartClock::system(),
                         {},
                         {},
                         {}};
  // The administrator's trust file where it exists, else the person's own, which a copy of the
  // person's writes at its install and its first start.
  auto peers = std::make_shared<peer::PeerCheck>(
      peer::trust_places(peer::config_home_from_environment(launch.places.home()), ::geteuid()));
  launch.listen = [peers](const std::string& path, const std::shared_ptr<wire::ConnectionHandler>& handler,
                          size_t position) -> Result<service::BoundSocket, service::StartError> {
    listener::ListenerSetup setup{handler, peers, [](const std::string& line) { service::say(line); }, {}, {}};
    auto bound = listener::listen(path, position, std::move(setup));
    if (!bound.ok()) return Err(service::StartError{bound.error().text, bound.error().permanent});
    std::shared_ptr<listener::Listener> accepting(std::move(bound).value());
    return service::BoundSocket{accepting, [accepting] { return accepting->wait(); }};
  };
  launch.make_opener = [](const env::Settings& settings, const std::optional<std::string>& gateway) {
    return service::drive_opener(settings, gateway);
  };
  struct timespec started {};
  ::clock_gettime(CLOCK_REALTIME, &started);
  launch.start = service::worker_starter(started);
  // The fleet lives as long as the process, so the retries thread may keep a reference to it.
  launch.retry_pending = [](service::Fleet& fleet) {
    std::thread([&fleet] {
      service::mount_retries(fleet, [](int64_t seconds) { std::this_thread::sleep_for(std::chrono::seconds(seconds)); });
    }).detach();
  };
  // The fleet lives as long as the process, so the shared-cache balancer may hold it.
  launch.start_daemon_threads = [](service::Fleet& fleet) -> Result<void, service::StartError> {
    try {
      std::thread([&fleet] {
        platform::set_thread_name("shared-cache");
        service::room::shared_cache_worker(fleet);
      }).detach();
    } catch (const std::system_error& e) {
      return Err(service::StartError::ordinary(std::string("the shared cache thread could not start: ") + e.what()));
    }
    try {
      std::thread([&fleet] {
        platform::set_thread_name("storage-watch");
        service::away::worker(fleet);
      }).detach();
    } catch (const std::system_error& e) {
      return Err(service::StartError::ordinary(std::string("the storage watcher could not start: ") + e.what()));
    }
    try {
      std::thread([&fleet] {
        platform::set_thread_name("move");
        service::moving::worker(fleet);
      }).detach();
    } catch (const std::system_error& e) {
      return Err(service::StartError::ordinary(std::string("the mover thread could not start: ") + e.what()));
    }
    return {};
  };
  return service::daemon_main(std::move(launch));
}
