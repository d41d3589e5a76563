// EndsWithItsThreads: declared first in a test (or as a fixture's first member), it makes the test
// end only once every thread started after it (or after its from_here()) has ended, the detached
// ones among them. Threads meant to live as long as the process (a drive's fetch workers) are
// counted in by calling from_here() once they run. A reader that lets a slow or failing
// object-store GET go on alone leaves that thread running after the answer; a test process that
// exits under it has a thread inside the TLS and crypto libraries while they are torn down, and
// its per-thread state is reported as leaked.
//
// Thread-safety: made and destroyed on the test's thread.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include "testing/eventually.h"

namespace pelk::testing {

// The threads of this process now, as /proc/self/task lists them (a thread leaves the list only
// once it has ended, its thread-local destructors run).
inline std::vector<std::string> threads_now() {
  std::vector<std::string> names;
  std::error_code ignored;
  for (auto it = std::filesystem::directory_iterator("/proc/self/task", ignored);
       it != std::filesystem::directory_iterator(); it.increment(ignored)) {
    std::ifstream comm(it->path() / "comm");
    std::string name;
    std::getline(comm, name);
    names.push_back(name);
  }
  return names;
}

class EndsWithItsThreads {
 public:
  EndsWithItsThreads() : before_(threads_now().size()) {}
  ~EndsWithItsThreads() {
    EXPECT_TRUE(eventually([&] { return threads_now().size() <= before_; }))
        << "threads still running:" << [] {
             std::string all;
             for (const std::string& name : threads_now()) all += " " + name;
             return all;
           }() << "; the test began with " << before_;
  }
  // Counts the threads that run now as the test's beginning.
  void from_here() { before_ = threads_now().size(); }

  EndsWithItsThreads(const EndsWithItsThreads&) = delete;
  EndsWithItsThreads& operator=(const EndsWithItsThreads&) = delete;

 private:
  size_t before_;
};

}  // namespace pelk::testing
