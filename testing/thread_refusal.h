// Thread starts refused on purpose: while a RefusedThreadStarts lives, platform::start_thread lets
// the first `allowed` starts through and refuses every later one with the reason "refused by the
// test", as a system out of threads would.
#pragma once

#include <atomic>
#include <cstddef>
#include <memory>

namespace pelk::testing {

class RefusedThreadStarts {
 public:
  explicit RefusedThreadStarts(size_t allowed = 0);
  ~RefusedThreadStarts();
  RefusedThreadStarts(const RefusedThreadStarts&) = delete;
  RefusedThreadStarts& operator=(const RefusedThreadStarts&) = delete;

  size_t started() const { return counts_->started.load(); }
  size_t refused() const { return counts_->refused.load(); }

 private:
  struct Counts {
    std::atomic<size_t> started{0};
    std::atomic<size_t> refused{0};
  };
  std::shared_ptr<Counts> counts_ = std::make_shared<Counts>();
};

}  // namespace pelk::testing
