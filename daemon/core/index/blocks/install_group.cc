#include "daemon/core/index/blocks/install_group.h"

#include <exception>
#include <string>
#include <variant>

#include <algorithm>
#include <utility>

namespace pelk::index {

IndexResult<Installed> InstallGroup::install(const Install& target, uint64_t size,
                                             const std::vector<chunk::Block>& blocks, std::optional<uint64_t> session,
                                             const Progress& progress) {
  if (blocks.size() >= kGroupedBlocks) {
    PELK_ASSIGN(Connections::Lease lease, connections_.take());
    return lease->install_map_batched(target, size, blocks, session, progress);
  }
  Waiting me{TogetherInstall{&target, size, &blocks, session, &progress}, std::nullopt};
  std::unique_lock hold(mu_);
  queue_.push_back(&me);
  for (;;) {
    if (me.answer) return std::move(*me.answer);
    if (!leading_) {
      leading_ = true;
      const size_t n = std::min(queue_.size(), kGroupMost);
      std::vector<Waiting*> group(queue_.begin(), queue_.begin() + static_cast<std::ptrdiff_t>(n));
      queue_.erase(queue_.begin(), queue_.begin() + static_cast<std::ptrdiff_t>(n));
      hold.unlock();
      lead(std::move(group));
      hold.lock();
      leading_ = false;
      answered_.notify_all();
      continue;
    }
    answered_.wait(hold);
  }
}

void InstallGroup::lead(std::vector<Waiting*> group) {
  std::vector<IndexResult<Installed>> answers;
  auto lease = connections_.take();
  if (!lease) {
    for (size_t i = 0; i < group.size(); ++i) answers.push_back(Err(lease.error()));
  } else {
    std::vector<TogetherInstall> asks;
    asks.reserve(group.size());
    for (const Waiting* w : group) asks.push_back(w->ask);
    // Whatever ends the group, every member gets an answer: a member left without one would wait
    // for ever, and so would every install after it. An exception may have come after the commit,
    // so what it left is not known.
    try {
      answers = (*lease)->install_together(asks);
    } catch (const std::exception& e) {
      answers.clear();
      for (const TogetherInstall& ask : asks) {
        const auto* item = std::get_if<Install::Item>(&ask.target->where);
        answers.push_back(Err(IndexError::InstallUnknown{item ? item->id : 0,
                                                         std::string("its group's install failed: ") + e.what()}));
      }
    }
  }
  std::lock_guard hold(mu_);
  ++counts_.groups;
  counts_.installs += group.size();
  for (size_t i = 0; i < group.size(); ++i) group[i]->answer = std::move(answers[i]);
}

InstallGroup::Counts InstallGroup::counts() const {
  std::lock_guard hold(mu_);
  return counts_;
}

size_t InstallGroup::waiting() const {
  std::lock_guard hold(mu_);
  return queue_.size();
}

}  // namespace pelk::index
