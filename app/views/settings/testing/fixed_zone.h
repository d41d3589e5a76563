// For tests that read local times: a scope that runs in one time zone and puts the process's zone
// back afterwards, and a moment written in UTC ("2026-12-31T22:59:30Z").
//
// Thread-safety: the zone is the process's; use FixedZone where no other thread reads local times.
#pragma once

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

namespace pelk::app::views::testing {

class FixedZone {
 public:
  explicit FixedZone(const char* zone) {
    if (const char* was = std::getenv("TZ")) was_ = was;
    setenv("TZ", zone, 1);
    tzset();
  }
  ~FixedZone() {
    if (was_) {
      setenv("TZ", was_->c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
  }
  FixedZone(const FixedZone&) = delete;
  FixedZone& operator=(const FixedZone&) = delete;

 private:
  std::optional<std::string> was_;
};

inline std::chrono::system_clock::time_point utcMoment(const char* iso) {
  std::tm t{};
  strptime(iso, "%Y-%m-%dT%H:%M:%SZ", &t);
  return std::chrono::system_clock::from_time_t(timegm(&t));
}

}  // namespace pelk::app::views::testing
