// The approval of an unmount before it runs. The desktop has no hook that sees an unmount coming,
// so the application's own unmounts (the eject's and the watch loop's forced one) call `approve`
// just before they run. Despite its name the dissenter never dissents: for a volume of the
// suite's SMB server it marks the drive as being ejected (an empty ".ejecting" in the drive's
// stage folder, which the SMB server honours for 5 seconds by holding saves in their scratch
// copies), asks the daemon what it still owes (op 31, 0.25 s) and logs one line; then the unmount
// goes ahead. Unmounts made by other programs are not seen.
//
// Ownership and threads: the application's delegate (AppState) makes the one EjectDissenter at
// start with Config::forApp, registers it once launching has finished and unregisters it at quit
// and around an update's swap of the agents; it lives as long as the process. Its own thread (the
// serial queue "com.omberlux.pelkos.eject-approval") runs register, unregister and every approval
// in turn: callers on any thread wait for their call to have run there. The marks' removals run on
// a worker thread of their own, 3 and 10 seconds later.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/spine/daemon/file_records.h"
#include "platform/desktop/app_log.h"
#include "platform/desktop/app_places.h"

namespace pelk::mounting {

// stage + "/" + the last eight characters of the volume folder's name + "/.ejecting".
std::string ejectMarkPath(const std::string& stage, const std::string& volume_path);

// The approval's one line: nothing owed, N saves owed, or a daemon that did not answer.
std::string ejectApprovalLine(const std::string& volume_path, const std::optional<std::vector<app::Saving>>& saves);

// Makes the mark when its folder exists (a failure is logged and the eject goes on), then has
// `after` remove it after 3 s when `stillMounted` says the volume did not go, and after 10 s in
// any case. `after(ms, work)` runs work on a worker once ms have passed.
using After = std::function<void(int64_t ms, std::function<void()> work)>;
void markEjecting(const std::string& mark, std::function<bool()> still_mounted, const After& after,
                  const desktop::AppLogger& log);
// A detached thread per removal.
After workerAfter();

class EjectDissenter {
 public:
  struct Config {
    // The paths of every mounted volume of the suite's SMB server.
    std::function<std::vector<std::string>()> volumes;
    // The saves the daemon still owes, or none when it gave no answer.
    std::function<std::optional<std::vector<app::Saving>>()> saving;
    // Marks a volume as being ejected.
    std::function<void(const std::string& volume_path)> mark;
    std::function<void(const std::string& line)> log;
    // The application's: the suite's mounted paths, op 31 on "pelkos.sock" with 0.25 s, the
    // mark in the drive's stage folder, and the "eject" log.
    static Config forApp(const desktop::AppPlaces& places);
  };

  explicit EjectDissenter(Config config);
  // Unregisters, then ends its thread.
  ~EjectDissenter();
  EjectDissenter(const EjectDissenter&) = delete;
  EjectDissenter& operator=(const EjectDissenter&) = delete;

  void registerApproval();
  void unregisterApproval();
  // An unmount of `volume_path` is about to run. Registered: for a volume of the suite, mark,
  // ask and log; any other volume is approved with nothing done. Unregistered: nothing.
  void approve(const std::string& volume_path);
  bool registered();

 private:
  void onQueue(std::function<void()> work);
  void run();

  Config config_;
  bool registered_ = false;  // the queue's own
  std::mutex lock_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> work_;
  bool ending_ = false;
  std::thread thread_;
};

}  // namespace pelk::mounting
