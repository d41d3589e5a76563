// PinRun: one run of the menu's actions over a selection, keeping it offline (`on`) or, after the
// person's yes in the application, freeing it (a free up: make online only, or only clearing the
// cache when nothing in it is kept offline). The selection is resolved into jobs on the work queue
// (a folder whose daemon answers readiness questions is one job, else each file below it is), the
// jobs are sent to their drives' daemons one at a time on a thread of their own, the badges of what
// changed are refreshed on the work queue, and one notice tells the person the outcome. A free up
// shows what it is about to free as online only before it sends anything, and tells the person it
// is still at work 3 s after sending starts and every 10 s after that, under the run's identifier,
// which the outcome notice then replaces.
//
// Thread-safety: start from any thread; the run's parts hop between the work queue, the sending
// thread and the progress checks through the surroundings, holding FinderSync weakly.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "extensions/finder/core/finder_sync.h"
#include "extensions/finder/core/pin_outcome.h"

namespace pelk::finder {

struct PinRunSurroundings {
  std::function<void(std::function<void()>)> onWorkQueue;
  std::function<void(std::function<void()>)> concurrently;
  // Runs the work off the work queue once the delay has passed.
  std::function<void(Seconds delay, std::function<void()> work)> after;
  // A client of the socket with that send and receive limit.
  std::function<std::shared_ptr<const app::DaemonRequesting>(const std::string& socketPath, Seconds limit)> client;
  // Operation 58 on the socket with a 2-second limit; none when it fails.
  std::function<std::optional<app::Freeing>(const std::string& socketPath)> freeing;
  std::function<void(const std::string& identifier, const std::string& title, const std::string& body)> postNotice;
  std::function<std::string()> newIdentifier;  // an upper-case UUID
  std::function<void(bool error, const std::string& line)> log;
  std::string disk = "this device";  // the home volume's name
};

class PinRun {
 public:
  static constexpr Seconds kRequestLimit = 900.0;
  static constexpr Seconds kFirstStill = 3.0;
  static constexpr Seconds kStillEvery = 10.0;

  // Resolves and sends the paths (addresses as FinderSync keys them) in the direction given.
  static void start(std::weak_ptr<FinderSync> sync, std::shared_ptr<const PinRunSurroundings> s,
                    std::vector<std::string> paths, bool on);
};

}  // namespace pelk::finder
