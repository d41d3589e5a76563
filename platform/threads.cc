/*
 * Sets names and priorities for Linux threads and starts threads, with two hooks through which
 * tests can make an operation answer a refusal. try_enter_background and start_thread each ask
 * their own hook first, under its mutex, and touch the system only when the hook is absent or
 * answers nothing. run_on_threads builds on start_thread and does the refused work itself, while
 * spawn creates its std::thread directly and relies on run_caught to contain exceptions. The
 * priority calls act on the calling thread, so they must be made from the thread they are meant
 * for.
 */
#include "platform/threads.h"

#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <exception>
#include <mutex>
#include <system_error>
#include <vector>

#include "platform/log.h"

namespace pelk::platform {
namespace {

// ioprio_set has no glibc wrapper.
constexpr int kIoprioWhoProcess = 1;  // IOPRIO_WHO_PROCESS: with a tid, one thread
constexpr int kIoprioClassShift = 13;
constexpr int kIoprioClassBestEffort = 2;
constexpr int kIoprioClassIdle = 3;

// The class sits above bit 13 and the level below it: best-effort at level 7 is (2 << 13) | 7 =
// 16391.
int ioprio_value(int cls, int level) { return (cls << kIoprioClassShift) | level; }
int set_ioprio(int value) {
  return static_cast<int>(::syscall(SYS_ioprio_set, kIoprioWhoProcess, static_cast<int>(::gettid()), value));
}
// Answers -1 on failure, which ~UtilityGuard reads as nothing to restore.
int get_ioprio() { return static_cast<int>(::syscall(SYS_ioprio_get, kIoprioWhoProcess, static_cast<int>(::gettid()))); }

// The refusal tests install, guarded by start_refusal_mu.
StartRefusal& start_refusal() {
  static StartRefusal* refusal = new StartRefusal();  // never destroyed: threads may start during exit
  return *refusal;
}
std::mutex& start_refusal_mu() {
  static std::mutex* mu = new std::mutex();
  return *mu;
}

// The refusal tests install, guarded by background_refusal_mu.
BackgroundRefusal& background_refusal() {
  static BackgroundRefusal* refusal = new BackgroundRefusal();
  return *refusal;
}
std::mutex& background_refusal_mu() {
  static std::mutex* mu = new std::mutex();
  return *mu;
}

}  // namespace

void set_thread_name(std::string_view name) {
  // Linux holds 16 bytes for a thread name with its terminating NUL; a longer one is refused
  // whole, not shortened.
  std::string cut(name.substr(0, 15));
  while (!cut.empty() && (static_cast<unsigned char>(cut.back()) & 0xC0) == 0x80) cut.pop_back();
  if (!cut.empty() && static_cast<unsigned char>(cut.back()) >= 0xC0) cut.pop_back();
  ::pthread_setname_np(::pthread_self(), cut.c_str());
}

std::optional<int> try_enter_background() {
  {
    // The hook runs with the mutex held, so concurrent callers ask it one at a time, and it must
    // not call set_background_refusal itself. The block ends the lock before the system calls.
    std::lock_guard<std::mutex> lock(background_refusal_mu());
    if (background_refusal()) {
      if (std::optional<int> error = background_refusal()()) return error;
    }
  }
  std::optional<int> refused;
  // On Linux a thread id given to PRIO_PROCESS changes that one thread, not the whole process.
  if (::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), 10) != 0) refused = errno;
  // set_ioprio stands first in the condition so it is tried even after setpriority failed;
  // !refused then keeps the earlier errno.
  if (set_ioprio(ioprio_value(kIoprioClassIdle, 0)) != 0 && !refused) refused = errno;
  return refused;
}

void enter_background() { (void)try_enter_background(); }

void set_background_refusal(BackgroundRefusal refusal) {
  std::lock_guard<std::mutex> lock(background_refusal_mu());
  background_refusal() = std::move(refusal);
}

// Both the constructor and the destructor act on the calling thread, so the guard must be
// destroyed on the thread that made it. A value that could not be read stays negative and is not
// restored.
UtilityGuard::UtilityGuard() {
  old_policy_ = ::sched_getscheduler(0);
  sched_param p{};
  if (::sched_getparam(0, &p) == 0) old_priority_ = p.sched_priority;
  old_ioprio_ = get_ioprio();
  // SCHED_BATCH accepts only static priority 0, which the empty initialiser gives.
  sched_param batch{};
  (void)::sched_setscheduler(0, SCHED_BATCH, &batch);
  (void)set_ioprio(ioprio_value(kIoprioClassBestEffort, 7));
}

UtilityGuard::~UtilityGuard() {
  if (old_policy_ >= 0) {
    sched_param p{};
    p.sched_priority = old_priority_;
    (void)::sched_setscheduler(0, old_policy_, &p);
  }
  if (old_ioprio_ >= 0) (void)set_ioprio(old_ioprio_);
}

std::string run_caught(const std::function<void()>& body) {
  try {
    body();
    return {};
  } catch (const std::exception& e) {
    // An empty answer means success, so an exception whose text is empty needs a text of its own.
    return e.what()[0] ? e.what() : "an exception with no text";
  } catch (...) {
    return "an exception that is not a standard one";
  }
}

Result<std::thread, std::string> start_thread(std::function<void()> body) {
  {
    std::lock_guard<std::mutex> lock(start_refusal_mu());
    if (start_refusal()) {
      if (std::optional<std::string> reason = start_refusal()()) return Err("could not start a thread: " + *reason);
    }
  }
  try {
    // std::thread throws std::system_error when the system gives no thread. Exceptions from body
    // are not caught here: they arise on the new thread, where an escaping one ends the process.
    return std::thread(std::move(body));
  } catch (const std::system_error& e) {
    return Err("could not start a thread: " + e.code().message());
  }
}

void run_on_threads(size_t n, const std::function<void(size_t)>& body) {
  // One body has nothing to run beside: it runs here, without a thread to start and wait for.
  if (n == 1) {
    body(0);
    return;
  }
  std::vector<std::thread> started;
  // With the room reserved, storing a started thread cannot reallocate and throw; destroying a
  // joinable std::thread would end the process.
  started.reserve(n);
  std::vector<size_t> refused;
  for (size_t i = 0; i < n; ++i) {
    // body can be held by reference because every started thread is joined before this function
    // returns; i is copied because the loop changes it.
    auto thread = start_thread([&body, i] { body(i); });
    if (thread) {
      started.push_back(std::move(thread).value());
    } else {
      refused.push_back(i);
    }
  }
  for (size_t i : refused) body(i);
  for (std::thread& t : started) t.join();
}

void set_start_refusal(StartRefusal refusal) {
  std::lock_guard<std::mutex> lock(start_refusal_mu());
  start_refusal() = std::move(refusal);
}

// Asks no start hook, and a failed start reaches the caller as std::system_error. The thread owns
// the name and both functions, so the caller's copies may go at once.
std::thread spawn(std::string name, std::function<void()> body, std::function<void(const std::string&)> on_failure) {
  return std::thread([name = std::move(name), body = std::move(body), on_failure = std::move(on_failure)] {
    set_thread_name(name);
    std::string failed = run_caught(body);
    if (failed.empty()) return;
    if (on_failure) {
      (void)run_caught([&] { on_failure(failed); });
    } else {
      log_line("pelkos-core: thread " + name + " failed: " + failed);
    }
  });
}

// The setting holds for the whole process, not just the calling thread.
void ignore_sigpipe() { ::signal(SIGPIPE, SIG_IGN); }

}  // namespace pelk::platform
