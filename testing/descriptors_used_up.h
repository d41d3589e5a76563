// DescriptorsUsedUp: while it lives, this process has no descriptor left (or exactly the few asked
// for). The soft limit is lowered to just above the descriptors open now and every one left is
// filled, so a new one comes only when one of the process's own is closed; the limit is put back
// when it goes.
//
// Thread-safety: one at a time, on any thread; other threads then find no descriptor either.
#pragma once

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace pelk::testing {

class DescriptorsUsedUp {
 public:
  explicit DescriptorsUsedUp(size_t left_free = 0) {
    ::getrlimit(RLIMIT_NOFILE, &was_);
    int highest = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
      highest = std::max(highest, std::stoi(entry.path().filename().string()));
    }
    rlimit lowered = was_;
    lowered.rlim_cur = static_cast<rlim_t>(highest) + 8;
    ::setrlimit(RLIMIT_NOFILE, &lowered);
    for (int fd; (fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;) held_.push_back(fd);
    for (; left_free > 0 && !held_.empty(); --left_free) {
      ::close(held_.back());
      held_.pop_back();
    }
  }
  ~DescriptorsUsedUp() {
    for (int fd : held_) ::close(fd);
    ::setrlimit(RLIMIT_NOFILE, &was_);
  }
  DescriptorsUsedUp(const DescriptorsUsedUp&) = delete;
  DescriptorsUsedUp& operator=(const DescriptorsUsedUp&) = delete;

 private:
  rlimit was_{};
  std::vector<int> held_;
};

}  // namespace pelk::testing
