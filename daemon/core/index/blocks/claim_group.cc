#include "daemon/core/index/blocks/claim_group.h"

#include <algorithm>
#include <exception>
#include <string>
#include <utility>

#include "daemon/core/index/blocks/install_group.h"

namespace pelk::index {

IndexResult<std::optional<uint64_t>> ClaimGroup::claim(uint64_t session, const std::vector<chunk::Block>& blocks,
                                                       const std::optional<StagedFile>& file,
                                                       const std::function<bool()>& check) {
  Waiting me{TogetherClaim{session, &blocks, &file, &check}, std::nullopt};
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

void ClaimGroup::lead(std::vector<Waiting*> group) {
  std::vector<IndexResult<std::optional<uint64_t>>> answers;
  auto lease = connections_.take();
  if (!lease) {
    for (size_t i = 0; i < group.size(); ++i) answers.push_back(Err(lease.error()));
  } else {
    std::vector<TogetherClaim> asks;
    asks.reserve(group.size());
    for (const Waiting* w : group) asks.push_back(w->ask);
    // Whatever ends the group, every member gets an answer: a member left without one would wait
    // for ever, and so would every claim after it. An exception may have come after the commit,
    // so whether a claim is in the index is not known.
    try {
      answers = (*lease)->claim_together(asks);
    } catch (const std::exception& e) {
      answers.clear();
      for (size_t i = 0; i < asks.size(); ++i) {
        answers.push_back(Err(IndexError::OpUnknown{"a staging claim", std::string("its group's claim failed: ") +
                                                                          e.what()}));
      }
    }
  }
  std::lock_guard hold(mu_);
  ++counts_.groups;
  counts_.claims += group.size();
  for (size_t i = 0; i < group.size(); ++i) group[i]->answer = std::move(answers[i]);
}

ClaimGroup::Counts ClaimGroup::counts() const {
  std::lock_guard hold(mu_);
  return counts_;
}

size_t ClaimGroup::waiting() const {
  std::lock_guard hold(mu_);
  return queue_.size();
}

}  // namespace pelk::index
