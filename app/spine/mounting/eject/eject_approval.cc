/*
 * Runs just before the application unmounts a volume of the suite: it leaves a mark file for the
 * drive, asks the daemon which saves it owes and logs the answer. The public calls of
 * EjectDissenter go through onQueue to one thread and block until their work has run there, so
 * registered_ needs no lock. Approvals act only between registerApproval and unregisterApproval.
 * The Config's functions do the outside work, and markEjecting leaves the mark's removal to
 * delayed work.
 */
#include "app/spine/mounting/eject/eject_approval.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <future>

#include "app/spine/daemon/daemon_client.h"
#include "app/spine/mounting/mount_rules.h"
#include "platform/files.h"
#include "platform/threads.h"
#include "platform/unicode.h"

namespace pelk::mounting {

namespace {

// This falls inside the 5 seconds the SMB server honours a mark, so a volume that stayed mounted
// stops holding its saves 2 seconds sooner.
constexpr int64_t kMarkKeptWhileMountedMs = 3000;
constexpr int64_t kMarkKeptMs = 10000;

// Trailing slashes go first, so "/Volumes/pelk/abc/" gives "abc" and not an empty name.
std::string lastComponent(const std::string& path) {
  std::string p = path;
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  const size_t slash = p.rfind('/');
  return slash == std::string::npos ? p : p.substr(slash + 1);
}

}  // namespace

std::string ejectMarkPath(const std::string& stage, const std::string& volume_path) {
  return stage + "/" + lastCharacters(8, lastComponent(volume_path)) + "/.ejecting";
}

std::string ejectApprovalLine(const std::string& volume_path, const std::optional<std::vector<app::Saving>>& saves) {
  if (!saves) return volume_path + ": PELK Drive did not answer inside 250 ms; approving the eject";
  if (saves->empty()) return volume_path + ": nothing staged and no commit in flight; approving the eject";
  return volume_path + ": approving the eject with " + std::to_string(saves->size()) +
         " save(s) still owed; each lands from its copy on this device";
}

void markEjecting(const std::string& mark, std::function<bool()> still_mounted, const After& after,
                  const desktop::AppLogger& log) {
  struct stat st {};
  // A drive with no stage folder gets no mark, and no removal is scheduled.
  if (::stat(platform::folder_of(mark).c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return;
  const int fd = ::open(mark.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) {
    log.error("could not mark %{public}s: a Force Eject now may save a half-written file", mark);
  } else {
    // An existing mark is made fresh: the SMB server reads its age.
    (void)::futimens(fd, nullptr);
    ::close(fd);
  }
  // Both removals are scheduled even when the open failed; an unlink that fails is ignored.
  after(kMarkKeptWhileMountedMs, [mark, still_mounted] {
    if (still_mounted && still_mounted()) (void)::unlink(mark.c_str());
  });
  after(kMarkKeptMs, [mark] { (void)::unlink(mark.c_str()); });
}

After workerAfter() {
  return [](int64_t ms, std::function<void()> work) {
    std::thread([ms, work = std::move(work)] {
      platform::set_thread_name("eject-mark");
      std::this_thread::sleep_for(std::chrono::milliseconds(ms));
      work();
    }).detach();
  };
}

EjectDissenter::Config EjectDissenter::Config::forApp(const desktop::AppPlaces& places) {
  Config c;
  c.volumes = [places] { return liveSuiteMountPaths(smbPort(places)); };
  const auto client = std::make_shared<app::DaemonClient>(places.shared().daemon_socket(), 0.25);
  c.saving = [client]() -> std::optional<std::vector<app::Saving>> {
    auto reply = client->request(app::DaemonOp::saving, {});
    // A failed request and a body that does not decode both end as none, which the log line
    // reports as no answer.
    if (!reply.ok()) return std::nullopt;
    return app::decodeU64Pairs(*reply);
  };
  const std::string stage = places.stage();
  c.mark = [stage, places](const std::string& volume) {
    const std::string resolved = volume;
    markEjecting(
        ejectMarkPath(stage, volume),
        [resolved, places] {
          // Read afresh when the 3 seconds are up, since the question is whether the unmount took
          // the volume away.
          auto paths = liveSuiteMountPaths(smbPort(places));
          return std::find(paths.begin(), paths.end(), resolved) != paths.end();
        },
        workerAfter(), desktop::appLogger("eject"));
  };
  c.log = [](const std::string& line) { desktop::appLogger("eject").log("%{public}s", line); };
  return c;
}

// thread_ is the last member declared, so run finds the lock, the queue and the flags already
// built.
EjectDissenter::EjectDissenter(Config config) : config_(std::move(config)), thread_([this] { run(); }) {}

EjectDissenter::~EjectDissenter() {
  unregisterApproval();
  {
    std::lock_guard hold(lock_);
    ending_ = true;
  }
  wake_.notify_all();
  thread_.join();
}

void EjectDissenter::run() {
  platform::set_thread_name("eject-approval");
  for (;;) {
    std::function<void()> work;
    {
      std::unique_lock hold(lock_);
      wake_.wait(hold, [&] { return ending_ || !work_.empty(); });
      // The thread ends only once the queue is empty, so work queued before the end still runs.
      if (work_.empty()) return;
      work = std::move(work_.front());
      work_.pop_front();
    }
    work();
  }
}

void EjectDissenter::onQueue(std::function<void()> work) {
  // Work that calls back in from the queue's own thread runs at once; queued, it would wait on
  // itself for ever.
  if (std::this_thread::get_id() == thread_.get_id()) return work();
  std::promise<void> ran;
  auto done = ran.get_future();
  {
    std::lock_guard hold(lock_);
    // Capturing work by reference holds because the caller sleeps on done until it has run.
    work_.push_back([&] {
      work();
      ran.set_value();
    });
  }
  wake_.notify_all();
  done.wait();
}

void EjectDissenter::registerApproval() {
  onQueue([this] {
    if (registered_) return;
    registered_ = true;
    std::string line = "eject approval registered; guarding ";
    const auto volumes = config_.volumes();
    for (size_t i = 0; i < volumes.size(); ++i) line += (i ? ", " : "") + volumes[i];
    config_.log(line);
  });
}

void EjectDissenter::unregisterApproval() {
  onQueue([this] {
    if (!registered_) return;
    registered_ = false;
    config_.log("eject approval unregistered");
  });
}

bool EjectDissenter::registered() {
  bool on = false;
  onQueue([&] { on = registered_; });
  return on;
}

void EjectDissenter::approve(const std::string& volume_path) {
  onQueue([this, &volume_path] {
    if (!registered_ || volume_path.empty()) return;
    // Both sides are put in one Unicode form, so a name spelled with combining marks still matches
    // its composed spelling.
    const std::string path = platform::to_nfc(volume_path);
    bool ours = false;
    for (const auto& v : config_.volumes()) ours = ours || platform::to_nfc(v) == path;
    if (!ours) return;
    // The mark goes down before the daemon is asked, because that question can use up its whole
    // time limit.
    config_.mark(volume_path);
    config_.log(ejectApprovalLine(volume_path, config_.saving()));
  });
}

}  // namespace pelk::mounting
