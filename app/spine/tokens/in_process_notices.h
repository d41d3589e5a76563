// The process's own notice centre: a named notice with text user-information, delivered at once,
// on the posting thread, to every observer of that name. Nothing leaves the process.
// Thread-safety: any thread may post, observe or stop observing; observers are called without the
// centre's lock held, so an observer may post or stop observing.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace pelk::spine {

using NoticeInfo = std::map<std::string, std::string>;

class InProcessNotices {
 public:
  using Observer = std::function<void(const NoticeInfo&)>;

  // The process's default centre.
  static InProcessNotices& shared();

  void post(const std::string& name, const NoticeInfo& info);
  // Answers a registration to hand to remove.
  uint64_t observe(const std::string& name, Observer observer);
  void remove(uint64_t registration);

 private:
  struct Entry {
    std::string name;
    std::shared_ptr<Observer> observer;
  };
  std::mutex lock_;
  uint64_t next_ = 1;
  std::map<uint64_t, Entry> observers_;
};

}  // namespace pelk::spine
