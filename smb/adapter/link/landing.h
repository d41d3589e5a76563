// Landing: the part of one save being landed in the background that the daemon link and its users
// share: the scratch copy's path and size, its staging record, the stop flag, the wake-up that
// cuts a retry wait short, a content time a client set after the file closed, the copy of the
// save before it that it holds until it has recorded its own base, and the outcome channel that
// tells every waiter how it ended. The landing task itself drives it; the link's
// registry (Daemon::landings) keeps every landing of a file, oldest first.
//
// Thread-safety: any threads. Path, size and the staging record's reference never change; the
// flag is atomic; the pending content time has its own lock (taken after the registry's when
// both are held), and so have the earlier copy (taken alone; the copy ends outside it) and the
// landed version; the wake-up and the outcome channel are the runtime's own thread-safe
// primitives.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include <asio/awaitable.hpp>

#include "smb/adapter/staging/stager.h"
#include "smb/server/runtime/locked.h"
#include "smb/server/runtime/notify.h"
#include "smb/server/runtime/watch.h"

namespace pelk::smb::adapter {

// Where a landing stands: still landing, ended without a version, or landed at a content version.
struct LandingOutcome {
  enum State : uint8_t { StillLanding, EndedWithoutVersion, Landed };
  State state = StillLanding;
  uint64_t version = 0;  // for Landed

  static LandingOutcome ended() { return {EndedWithoutVersion, 0}; }
  static LandingOutcome landed(uint64_t version) { return {Landed, version}; }
  bool operator==(const LandingOutcome&) const = default;
};

class Landing {
 public:
  // size: the scratch file's length when the landing was registered (0 when it could not be read).
  // staging: the save's staging record (none for a landing that has no session to give up).
  Landing(std::string scratch_path, uint64_t size, SharedStager staging = nullptr)
      : scratch_path_(std::move(scratch_path)), size_(size), staging_(std::move(staging)) {}
  Landing(const Landing&) = delete;
  Landing& operator=(const Landing&) = delete;

  const std::string& scratch_path() const { return scratch_path_; }
  uint64_t size() const { return size_; }
  const SharedStager& staging() const { return staging_; }

  // Asks the landing to give up: sets the stop flag, makes its staged prefix unusable, and
  // signals the wake-up once (a waiting retry wakes at once; when none waits, the next wait
  // completes at once).
  void stop();
  bool stopping() const { return stop_.load(std::memory_order_acquire); }
  Notify& wake() { return wake_; }

  // A modification time a client set on the file after its handle closed; the landing applies it
  // once it has landed. A later one replaces an earlier one.
  void set_pending_content_time(uint64_t millis) { *pending_content_time_.lock() = millis; }
  // Takes it out (none when there is none).
  std::optional<uint64_t> take_pending_content_time();

  // The copy (and with it the intent) of the save of the same file before this one, handed over
  // when that save landed: it stays on disk until this save has recorded the version it builds on,
  // so a run that ends in between finds both saves and resumes them in order. Type-erased, since
  // the copy's type lives above the link; letting go of it ends the copy by its own rules.
  void hold_earlier(std::shared_ptr<void> copy) { *earlier_copy_.lock() = std::move(copy); }
  void let_go_of_earlier() const;

  // The version the save landed at, said by the landing task as soon as its end begins (before it
  // decides what becomes of its copy), so a later save of the file made safe from then on names
  // that version as its base; none while it has not landed.
  void mark_landed(uint64_t version) { *landed_.lock() = version; }
  std::optional<uint64_t> landed_version() const { return *landed_.lock(); }

  // The landing task tells its end here; every waiter wakes.
  void finish(LandingOutcome outcome) { outcome_.send(outcome); }
  WatchReceiver<LandingOutcome> outcome() const { return outcome_.subscribe(); }
  // Waits until the landing has ended: its version when it landed, none when it ended without one.
  asio::awaitable<std::optional<uint64_t>> over() const;

 private:
  const std::string scratch_path_;
  const uint64_t size_;
  const SharedStager staging_;
  std::atomic<bool> stop_{false};
  Notify wake_;
  Locked<std::optional<uint64_t>> pending_content_time_;
  mutable Locked<std::shared_ptr<void>> earlier_copy_;
  mutable Locked<std::optional<uint64_t>> landed_;
  WatchSender<LandingOutcome> outcome_;
};

}  // namespace pelk::smb::adapter
