// For tests that read local times: a scope that runs in one time zone and puts the process's zone
// back afterwards, and a moment written in UTC ("2026-12-31T22:59:30Z"). The zone is set twice:
// for the C library (TZ) and for ICU, which reads TZ once, at its first local time, and keeps that
// zone for the rest of the process; setting TZ alone would give ICU this scope's zone only when it
// came first, and every later test in the process would keep it.
//
// Thread-safety: the zone is the process's; use FixedZone where no other thread reads local times.
#pragma once

#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <optional>
#include <string>

namespace pelk::app::views::testing {

class FixedZone {
 public:
  explicit FixedZone(const char* zone) : icu_was_(icu::TimeZone::createDefault()) {
    if (const char* was = std::getenv("TZ")) was_ = was;
    setenv("TZ", zone, 1);
    tzset();
    icu::TimeZone::adoptDefault(icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(zone)));
  }
  ~FixedZone() {
    if (was_) {
      setenv("TZ", was_->c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
    icu::TimeZone::adoptDefault(icu_was_.release());
  }
  FixedZone(const FixedZone&) = delete;
  FixedZone& operator=(const FixedZone&) = delete;

 private:
  std::optional<std::string> was_;
  std::unique_ptr<icu::TimeZone> icu_was_;
};

inline std::chrono::system_clock::time_point utcMoment(const char* iso) {
  std::tm t{};
  strptime(iso, "%Y-%m-%dT%H:%M:%SZ", &t);
  return std::chrono::system_clock::from_time_t(timegm(&t));
}

}  // namespace pelk::app::views::testing
