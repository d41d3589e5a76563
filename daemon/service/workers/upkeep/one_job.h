// OneJob: runs work that can hang on a disk on a thread of its own and waits for it only up to a
// bound, with at most one job running per key. A call that finds the key's job still running waits
// for that job's answer instead of starting another, so a disk that hangs holds one thread, not one
// per question. A job that outlives every bound keeps running and leaves when it answers; the next
// call after that starts a fresh one.
//
// Thread-safety: one mutex per table guards the running jobs and their answers; the job runs with
// it released and owns copies of what it uses. The table must outlive its jobs, so tables are
// process-wide objects that are never destroyed.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>

namespace pelk::service {

template <class T>
class OneJob {
 public:
  // The job's answer, or nothing when it did not answer within bound. A thread that cannot be
  // spawned ends the daemon.
  std::optional<T> run(const std::string& key, std::function<T()> job, std::chrono::nanoseconds bound) {
    std::unique_lock<std::mutex> lock(mu_);
    std::shared_ptr<Channel> channel;
    if (auto found = running_.find(key); found != running_.end()) {
      channel = found->second;
    } else {
      channel = std::make_shared<Channel>();
      try {
        std::thread([this, channel, key, job = std::move(job)] {
          T answer = job();
          std::lock_guard<std::mutex> lock(mu_);
          channel->answer = std::move(answer);
          running_.erase(key);
          channel->landed.notify_all();
        }).detach();
      } catch (const std::system_error&) {
        throw std::runtime_error("failed to spawn thread");
      }
      running_.emplace(key, channel);
    }
    if (!channel->landed.wait_for(lock, bound, [&] { return channel->answer.has_value(); })) return std::nullopt;
    return channel->answer;  // copied: other calls may be waiting for the same answer
  }

 private:
  struct Channel {
    std::condition_variable landed;
    std::optional<T> answer;
  };
  std::mutex mu_;
  std::map<std::string, std::shared_ptr<Channel>> running_;
};

}  // namespace pelk::service
