/*
 * Runs queued programs one at a time on a single worker thread. push adds a job and wakes the
 * worker, which takes it off the queue, starts it and waits for its exit or the settle time before
 * the next. `lock_` guards the queue and both flags, and `changed_` serves the worker and drain
 * alike, hence notify_all.
 */
#include "app/spine/links/hand_off_queue.h"

#include <poll.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/desktop/app_log.h"

extern char** environ;

namespace pelk::spine {
namespace {

void reap(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
}

}  // namespace

HandOffQueue::HandOffQueue(std::chrono::milliseconds settle) : settle_(settle) {
  thread_ = std::thread([this] {
    try {
      run();
    } catch (...) {
    }
  });
}

// Jobs still queued are started before the join returns, since run leaves only once the queue is
// empty; this can take up to the settle time for each.
HandOffQueue::~HandOffQueue() {
  {
    std::lock_guard<std::mutex> g(lock_);
    stopping_ = true;
  }
  changed_.notify_all();
  thread_.join();
}

HandOffQueue& HandOffQueue::shared() {
  // Never destroyed: a hand-off may still be settling when the process ends.
  static HandOffQueue* queue = new HandOffQueue();
  return *queue;
}

void HandOffQueue::push(const std::string& target, std::vector<std::string> argv) {
  {
    std::lock_guard<std::mutex> g(lock_);
    jobs_.push_back({target, std::move(argv)});
  }
  changed_.notify_all();
}

void HandOffQueue::drain() {
  std::unique_lock<std::mutex> g(lock_);
  // The queue alone is not enough: a job being started has already left it, and `busy_` stands for
  // that one.
  changed_.wait(g, [this] { return jobs_.empty() && !busy_; });
}

void HandOffQueue::run() {
  std::unique_lock<std::mutex> g(lock_);
  for (;;) {
    changed_.wait(g, [this] { return stopping_ || !jobs_.empty(); });
    if (jobs_.empty()) return;
    Job job = std::move(jobs_.front());
    jobs_.pop_front();
    busy_ = true;
    // Released while the program starts and settles, so that push does not block for that long.
    g.unlock();
    startOne(job);
    g.lock();
    busy_ = false;
    changed_.notify_all();
  }
}

void HandOffQueue::startOne(const Job& job) {
  std::vector<char*> args;
  // These point into the job's own strings, so the job must outlive the spawn call.
  for (const auto& a : job.argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = -1;
  int rc = ::posix_spawn(&pid, args[0], nullptr, nullptr, args.data(), environ);
  if (rc != 0) {
    desktop::appLogger("host").error("could not hand a pelkdrive:// link to %{public}s: %{public}s", job.target,
                                     std::strerror(rc));
    return;
  }
  // A pidfd becomes readable when its process exits, which lets poll wait with a time limit, as
  // waitpid cannot. If none can be opened, the next job follows without a wait.
  int pidfd = int(::syscall(SYS_pidfd_open, pid, 0));
  if (pidfd >= 0) {
    pollfd p{pidfd, POLLIN, 0};
    int n;
    while ((n = ::poll(&p, 1, int(settle_.count()))) < 0 && errno == EINTR) {
    }
    ::close(pidfd);
    if (n > 0) {
      reap(pid);
      return;
    }
  }
  // Still running, or not watched: a thread of its own waits for the exit, so that the ended
  // process does not stay a zombie and the queue can go on.
  std::thread([pid] { reap(pid); }).detach();
}

}  // namespace pelk::spine
