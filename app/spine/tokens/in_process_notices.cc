/*
 * Each observer sits behind a shared pointer, so post can gather those matching a name under the
 * lock and call them once it is released.
 */
#include "app/spine/tokens/in_process_notices.h"

#include <vector>

namespace pelk::spine {

InProcessNotices& InProcessNotices::shared() {
  static InProcessNotices centre;
  return centre;
}

void InProcessNotices::post(const std::string& name, const NoticeInfo& info) {
  std::vector<std::shared_ptr<Observer>> targets;
  {
    std::lock_guard<std::mutex> g(lock_);
    for (auto& [id, e] : observers_)
      if (e.name == name) targets.push_back(e.observer);
  }
  // An observer removed after the gathering above still gets this notice, since its shared pointer
  // keeps it alive.
  for (auto& o : targets) (*o)(info);
}

uint64_t InProcessNotices::observe(const std::string& name, Observer observer) {
  std::lock_guard<std::mutex> g(lock_);
  uint64_t id = next_++;
  observers_[id] = Entry{name, std::make_shared<Observer>(std::move(observer))};
  return id;
}

void InProcessNotices::remove(uint64_t registration) {
  std::lock_guard<std::mutex> g(lock_);
  observers_.erase(registration);
}

}  // namespace pelk::spine
