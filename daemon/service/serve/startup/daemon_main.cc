/*
 * Sets up the process around run(): start time first, then the log, then the group container, and
 * finish() turns the result into an exit status. Nothing is logged before configure_log, so what
 * narrowing found waits in widened until say() can report it. A preparatory step that fails does
 * not stop start-up.
 */
#include "daemon/service/serve/startup/daemon_main.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <utility>

#include "daemon/core/sealing/private/private.h"
#include "daemon/service/serve/log/daemon_log.h"
#include "platform/agent_exit.h"
#include "platform/clock.h"

namespace pelk::service {
namespace {

std::atomic<int64_t> g_started_ms{0};

// Whether descriptor 2 is the null device.
bool stderr_is_null() {
  // Fails when descriptor 2 is closed, which then counts as not null.
  int copy = ::fcntl(2, F_DUPFD_CLOEXEC, 3);
  if (copy < 0) return false;
  struct stat mine {}, null {};
  // Device and inode together identify a file, whatever path opened it.
  bool same = ::fstat(copy, &mine) == 0 && ::stat("/dev/null", &null) == 0 && mine.st_dev == null.st_dev &&
              mine.st_ino == null.st_ino;
  ::close(copy);
  return same;
}

}  // namespace

int64_t process_started_ms() { return g_started_ms.load(); }

int finish(const Result<void, StartError>& outcome) {
  if (outcome.ok()) return 0;
  say(outcome.error().text);
  if (!outcome.error().permanent) return 1;
  say(kNotRetrying);
  // The one status the unit does not restart after; every other end brings the agent back.
  return platform::kNoRestartExitStatus;
}

int daemon_main(Launch launch) {
  g_started_ms = platform::wall_millis();
  LogSetup setup{launch.places.support(), launch.places.daemon_log(), false, {}};
  (void)launch.places.make_support();

  std::optional<private_files::Widened> widened;
  struct stat st {};
  // Mode 0644 leaves 044 under this mask and is narrowed; 0600 leaves 0. A missing log is skipped.
  if (::stat(setup.log_path.c_str(), &st) == 0 && (st.st_mode & 077) != 0) {
    widened = private_files::narrow(setup.log_path);
  }

  if (stderr_is_null()) {
    if (auto log = open_log(setup)) {
      // Descriptor 2 becomes its own reference to the log, so it outlives log's descriptor.
      if (::dup2(log->fd.get(), 2) >= 0) setup.stderr_is_log = true;
    }
  }
  configure_log(setup);

  if (widened) {
    say(private_files::widened_line(setup.log_path, "this Mac's record of every committed path", *widened));
  }

  auto claimed = launch.places.claim_group();
  if (!claimed.ok()) say("cannot claim the app group container: " + claimed.error().text);

  return finish(run(launch));
}

}  // namespace pelk::service
