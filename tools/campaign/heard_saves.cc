#include "tools/campaign/heard_saves.h"

#include <sstream>

namespace pelk::campaign {

void HeardSaves::hear(const std::string& line) {
  std::istringstream in(line);
  std::string word;
  in >> word;
  std::lock_guard hold(mu_);
  if (word == "promise") {
    HeardSave s;
    in >> s.key >> s.file >> s.size >> s.digest >> s.path;
    if (!in) return;
    s.order = next_order_++;
    digest_of_label_[s.key] = s.digest;
    digest_of_label_[s.path] = s.digest;
    by_digest_[s.digest] = s;
    promised_.push_back(s.digest);
    cv_.notify_all();
  } else if (word == "ack") {
    HeardSave s;
    in >> s.key >> s.file >> s.base >> s.size >> s.digest;
    auto it = by_digest_.find(s.digest);
    if (!in || it == by_digest_.end()) return;
    if (!it->second.acked) ++acked_;
    it->second.acked = true;
    it->second.base = s.base;
  } else if (word == "refused") {
    std::string key;
    in >> key;
    auto digest = digest_of_label_.find(key);
    if (!in || digest == digest_of_label_.end()) return;
    HeardSave& s = by_digest_[digest->second];
    if (!s.refused) ++refused_;
    s.refused = true;
  } else if (word == "unsafe") {
    std::string key;
    in >> key;
    auto digest = digest_of_label_.find(key);
    if (!in || digest == digest_of_label_.end()) return;
    by_digest_[digest->second].unsafe = true;
  } else if (word == "landed") {
    std::string label;
    uint64_t version = 0;
    in >> label >> version;
    auto digest = digest_of_label_.find(label);
    if (in && digest != digest_of_label_.end()) by_digest_[digest->second].landed.push_back(version);
  } else if (word == "idle") {
    ++idles_;
    cv_.notify_all();
  }
}

std::map<std::string, HeardSave> HeardSaves::saves() const {
  std::lock_guard hold(mu_);
  return by_digest_;
}

uint64_t HeardSaves::acked() const {
  std::lock_guard hold(mu_);
  return acked_;
}

uint64_t HeardSaves::refused() const {
  std::lock_guard hold(mu_);
  return refused_;
}

uint64_t HeardSaves::promised() const {
  std::lock_guard hold(mu_);
  return promised_.size();
}

std::optional<HeardSave> HeardSaves::wait_promised(uint64_t seen,
                                                   std::chrono::steady_clock::time_point until) const {
  std::unique_lock hold(mu_);
  if (!cv_.wait_until(hold, until, [&] { return promised_.size() > seen; })) return std::nullopt;
  return by_digest_.at(promised_[seen]);
}

uint64_t HeardSaves::idles() const {
  std::lock_guard hold(mu_);
  return idles_;
}

bool HeardSaves::wait_idle(uint64_t seen, std::chrono::steady_clock::time_point until) const {
  std::unique_lock hold(mu_);
  return cv_.wait_until(hold, until, [&] { return idles_ > seen; });
}

}  // namespace pelk::campaign
