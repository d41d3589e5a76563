// The scheduling class of a staging pass: a background pass runs at the utility class
// (`Yielding`), and lifts itself back to the default class while it holds the drive's cache lock
// (`Lifted`), so reads waiting on that lock do not wait behind a utility thread. Each guard puts the
// class it found back when it ends.
//
// Thread-safety: each guard changes and restores the calling thread's class only; it is ended on
// the thread that entered it.
#pragma once

#include <functional>
#include <memory>
#include <optional>

namespace pelk::service {

// The calling thread's class: its scheduling policy.
int thread_class();

// Sets the calling thread's class; answers the error number when the system refuses. Tests stand
// in for a refusal with set_class_refusal.
std::optional<int> set_thread_class(int policy);
void set_class_refusal(std::function<std::optional<int>(int policy)> refusal);

class ClassGuard {
 public:
  ClassGuard(int saved, const char* restore_failed) : saved_(saved), restore_failed_(restore_failed) {}
  ~ClassGuard();
  ClassGuard(const ClassGuard&) = delete;
  ClassGuard& operator=(const ClassGuard&) = delete;

 private:
  int saved_;
  const char* restore_failed_;
};

struct Yielding {
  // With the flag on, the thread moves to the utility class until the guard ends; nothing when the
  // flag is off or the class could not be changed (said).
  static std::unique_ptr<ClassGuard> enter(bool background);
};

struct Lifted {
  // With the flag on, the thread moves to the default class until the guard ends.
  static std::unique_ptr<ClassGuard> enter(bool background);
};

}  // namespace pelk::service
