// threads_in_syscall: how many of this process's threads are blocked in a given system call now,
// read from /proc/self/task/<tid>/syscall. Tests that must act only once a thread is truly inside
// a call (an accept that already holds the descriptor it will hand back) wait on it rather than
// on time.
//
// Thread-safety: any thread; the answer is a snapshot.
#pragma once

#include <sys/syscall.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace pelk::testing {

inline int threads_in_syscall(long number) {
  int blocked = 0;
  std::error_code ignored;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", ignored)) {
    std::ifstream in(task.path() / "syscall");
    long current = -1;
    // A running thread reads "running"; a blocked one starts with its call's number.
    if (in >> current && current == number) ++blocked;
  }
  return blocked;
}

}  // namespace pelk::testing
