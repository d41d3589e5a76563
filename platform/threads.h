// Threads: names, priority classes, starts that answer their failure, and a thread body that never
// lets an exception escape.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "platform/result.h"

namespace pelk::platform {

// Names the calling thread (at most 15 bytes are kept, cut at a UTF-8 boundary).
void set_thread_name(std::string_view name);

// Moves the calling thread to the background class: nice 10 and the idle I/O class. Both changes
// are tried; answers the error number of the first one the system refused, or none.
std::optional<int> try_enter_background();
// The same, for callers that go on at their priority when the system refuses.
void enter_background();

// Decides, before each try_enter_background, whether the system's refusal is stood in for: an
// error number makes the call change nothing and answer it. Installed by tests of the callers'
// handling of a refusal; an empty function removes it.
using BackgroundRefusal = std::function<std::optional<int>()>;
void set_background_refusal(BackgroundRefusal refusal);

// While it lives, the calling thread runs in the "utility" class (SCHED_BATCH, best-effort I/O at
// level 7); dropping it restores the scheduling policy and I/O priority it found.
class UtilityGuard {
 public:
  UtilityGuard();
  ~UtilityGuard();
  UtilityGuard(const UtilityGuard&) = delete;
  UtilityGuard& operator=(const UtilityGuard&) = delete;

 private:
  int old_policy_ = -1;
  int old_priority_ = 0;
  int old_ioprio_ = -1;
};

// Starts a named thread running body. An exception escaping body is caught and reported through
// on_failure (or, when none is given, as "pelkos-core: thread {name} failed: {what}" on standard
// error); it never ends the process.
std::thread spawn(std::string name, std::function<void()> body,
                  std::function<void(const std::string&)> on_failure = {});

// Starts an unnamed thread running body. Answers the thread, or, when the system will not start
// one, the sentence "could not start a thread: {reason}"; nothing is left running then.
Result<std::thread, std::string> start_thread(std::function<void()> body);

// Runs body(0) .. body(n - 1), each on a thread of its own, and returns once every one has ended;
// a single body runs on the calling thread. A body the system gives no thread runs on the calling
// thread after the others have started, so the work is done either way, only with less of it in
// parallel.
void run_on_threads(size_t n, const std::function<void(size_t)>& body);

// Decides, before each start_thread, whether that start is refused: a reason stands for the
// system's refusal. Installed by tests to exercise the paths where no thread can start; an empty
// function removes it.
using StartRefusal = std::function<std::optional<std::string>()>;
void set_start_refusal(StartRefusal refusal);

// Runs body, catching any exception; answers the failure text, or an empty string on success.
std::string run_caught(const std::function<void()>& body);

// Writes to a closed socket or pipe answer EPIPE instead of killing the process.
void ignore_sigpipe();

}  // namespace pelk::platform
