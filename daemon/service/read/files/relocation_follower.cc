/*
 * Queues pack relocations and applies them to the index one by one on a background thread.
 * `follow` fills the queue under `mu_` and starts a thread if none is running; `run` drains the
 * queue and clears `running_` under the same mutex, so a new relocation either reaches the running
 * thread or starts another. The `known_` set keeps repeats out of the queue, and the destructor
 * sets `stopping_` to end the thread.
 */
#include "daemon/service/read/files/relocation_follower.h"

#include <algorithm>
#include <utility>

#include "daemon/core/index/turns.h"
#include "daemon/service/serve/log/daemon_log.h"
#include "platform/threads.h"

namespace pelk::service {
namespace {

enum class Outcome { Followed, Failed, Busy };

std::string known_as(const std::string& prefix, const compact::Relocation& r) {
  return prefix + '\n' + r.old_pack + '\n' + r.new_pack;
}

void could_not_follow(const compact::Relocation& r, const std::string& why) {
  say("pelkos-daemon: " + r.old_pack + " was compacted into " + r.new_pack +
      ", and this Mac's index could not follow it: " + why);
}

bool busy(const index::IndexError& e) {
  const auto* db = e.as<index::IndexError::Db>();
  return db && db->error.is_busy();
}

}  // namespace

RelocationFollower::RelocationFollower(MainIndex index) : index_(std::move(index)) {}

RelocationFollower::~RelocationFollower() {
  {
    std::lock_guard hold(mu_);
    stopping_ = true;
  }
  wake_.notify_all();
  // Joined with `mu_` released, because `run` must take it again to see `stopping_` and return.
  if (thread_.joinable()) thread_.join();
}

void RelocationFollower::follow(const std::string& prefix, const std::vector<compact::Relocation>& via) {
  std::lock_guard hold(mu_);
  if (stopping_) return;
  for (const compact::Relocation& r : via) {
    if (known_.insert(known_as(prefix, r)).second) owed_.push_back(Owed{prefix, r});
  }
  if (owed_.empty() || running_) return;
  // The thread that ran the last follows has ended (it cleared `running_` as its last act).
  if (thread_.joinable()) thread_.join();
  auto started = platform::start_thread([this] { run(); });
  if (!started.ok()) {
    // Without a thread nothing would drain the queue, so each entry is reported and its key
    // forgotten, which lets a later read queue it again.
    for (const Owed& owed : owed_) {
      could_not_follow(owed.relocation, started.error());
      known_.erase(known_as(owed.prefix, owed.relocation));
    }
    owed_.clear();
    return;
  }
  thread_ = std::move(started).value();
  // Set while `mu_` is still held: the new thread locks it first, so it cannot clear the flag
  // before this line.
  running_ = true;
}

void RelocationFollower::run() {
  std::chrono::milliseconds pause = kFollowFirstPause;
  std::unique_lock hold(mu_);
  while (!stopping_ && !owed_.empty()) {
    // The entry stays at the front during the attempt; `follow` only appends while a thread runs,
    // so the pop below removes this same entry.
    const Owed next = owed_.front();
    hold.unlock();
    Outcome outcome = Outcome::Busy;
    {
      std::lock_guard index_hold(*index_.lock);
      auto moved = index::with_write_wait(index::kShortWriteBudget,
                                          [&] { return index_.index->relocate(next.prefix, next.relocation, false); });
      if (moved.ok()) {
        say("pelkos-daemon: " + next.relocation.old_pack + " was compacted into " + next.relocation.new_pack + "; " +
            std::to_string(*moved) + " block location(s) on this Mac follow it");
        outcome = Outcome::Followed;
      } else if (!busy(moved.error())) {
        could_not_follow(next.relocation, moved.error().display());
        outcome = Outcome::Failed;
      }
    }
    hold.lock();
    if (outcome == Outcome::Busy) {
      // The same entry is tried again after 50, 100, 200 ms and so on up to 2000; stopping cuts
      // the wait short.
      wake_.wait_for(hold, pause, [this] { return stopping_; });
      pause = std::min(pause * 2, kFollowLongestPause);
      continue;
    }
    // A relocation that failed for good may be handed over again by the next read that meets it.
    if (outcome == Outcome::Failed) known_.erase(known_as(next.prefix, next.relocation));
    owed_.pop_front();
    pause = kFollowFirstPause;
  }
  running_ = false;
}

}  // namespace pelk::service
