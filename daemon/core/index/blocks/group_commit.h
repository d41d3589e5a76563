// GroupCommit: the queue behind a group commit of a drive's index writes. Callers that arrive
// while a group is committing queue up; when that group's commit is done, the first of them to
// wake leads the next group of at most kGroupMost: it runs `together` over their asks in one
// transaction on one of the drive's kept connections and wakes each caller with its own answer.
// So a crowd of savers queues once for the index's write lock per group instead of once per save.
//
// Whatever ends a group, every member gets an answer: a member left without one would wait for
// ever, and so would every caller after it. A connection that cannot be had answers each member
// with its failure; an exception out of `together` (which may have come after the commit, so what
// it left is not known) answers each with `failed(ask, what)`.
//
// A queue may be given a `settle` step that runs after the group's transaction, before its members
// are answered, and may change their answers: the installs flush the index's log there. It runs
// once the next group may start, so that group's transaction goes on while this one's flush does.
//
// Thread-safety: join may be called from any number of threads at once; each call blocks until its
// own answer is ready. `together` runs on the thread that leads the group, while its members wait.
#pragma once

#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "daemon/core/index/connections.h"

namespace pelk::index {

// At most this many writes share one transaction.
inline constexpr size_t kGroupMost = 64;

template <class Ask, class Answer>
class GroupCommit {
 public:
  using Together = std::function<std::vector<Answer>(Index&, const std::vector<Ask>&)>;
  using Failed = std::function<Answer(const Ask&, const std::string& what)>;
  using Settle = std::function<void(Index&, std::vector<Answer>&)>;

  GroupCommit(Connections& connections, Together together, Failed failed, Settle settle = nullptr)
      : connections_(connections),
        together_(std::move(together)),
        failed_(std::move(failed)),
        settle_(std::move(settle)) {}
  GroupCommit(const GroupCommit&) = delete;
  GroupCommit& operator=(const GroupCommit&) = delete;

  // The answer of `ask`, given only after the commit of the group that held it, or with the
  // failure that kept it out.
  Answer join(Ask ask) {
    Waiting me{std::move(ask), std::nullopt, false};
    std::unique_lock hold(mu_);
    queue_.push_back(&me);
    for (;;) {
      if (me.answer) return std::move(*me.answer);
      // A member of a group that is settling waits for its answer; only a queued caller leads.
      if (!leading_ && !me.taken) {
        leading_ = true;
        const size_t n = std::min(queue_.size(), kGroupMost);
        std::vector<Waiting*> group(queue_.begin(), queue_.begin() + static_cast<std::ptrdiff_t>(n));
        queue_.erase(queue_.begin(), queue_.begin() + static_cast<std::ptrdiff_t>(n));
        for (Waiting* w : group) w->taken = true;
        hold.unlock();
        lead(group, hold);
        continue;
      }
      answered_.wait(hold);
    }
  }

  // How many groups were committed and how many writes they held.
  struct Counts {
    uint64_t groups = 0;
    uint64_t members = 0;
  };
  Counts counts() const {
    std::lock_guard hold(mu_);
    return counts_;
  }
  // How many writes wait for a group to take them.
  size_t waiting() const {
    std::lock_guard hold(mu_);
    return queue_.size();
  }

 private:
  struct Waiting {
    Ask ask;
    std::optional<Answer> answer;
    bool taken;
  };

  // Runs the group's transaction, lets the next group start, settles, and answers the members;
  // comes back with `hold` locked.
  void lead(const std::vector<Waiting*>& group, std::unique_lock<std::mutex>& hold) {
    std::vector<Answer> answers;
    std::vector<Ask> asks;
    auto lease = connections_.take();
    if (!lease) {
      for (size_t i = 0; i < group.size(); ++i) answers.push_back(Err(lease.error()));
    } else {
      asks.reserve(group.size());
      for (const Waiting* w : group) asks.push_back(w->ask);
      try {
        answers = together_(**lease, asks);
      } catch (const std::exception& e) {
        answers.clear();
        for (const Ask& ask : asks) answers.push_back(failed_(ask, e.what()));
      }
    }
    hold.lock();
    leading_ = false;
    answered_.notify_all();
    if (settle_ && lease) {
      hold.unlock();
      try {
        settle_(**lease, answers);
      } catch (const std::exception& e) {
        for (size_t i = 0; i < asks.size(); ++i) answers[i] = failed_(asks[i], e.what());
      }
      hold.lock();
    }
    ++counts_.groups;
    counts_.members += group.size();
    for (size_t i = 0; i < group.size(); ++i) group[i]->answer = std::move(answers[i]);
    answered_.notify_all();
  }

  Connections& connections_;
  const Together together_;
  const Failed failed_;
  const Settle settle_;
  mutable std::mutex mu_;
  std::condition_variable answered_;
  std::deque<Waiting*> queue_;
  bool leading_ = false;
  Counts counts_;
};

}  // namespace pelk::index
