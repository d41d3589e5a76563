// Collects the application's log lines for the length of a test, in place of standard error.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "platform/desktop/app_log.h"

namespace pelk::desktop::testing {

class LogCapture {
 public:
  LogCapture() {
    previous_ = setLogSink([this](std::string_view line) {
      std::lock_guard<std::mutex> g(lock_);
      lines_.emplace_back(line);
    });
  }
  ~LogCapture() { setLogSink(std::move(previous_)); }
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  std::vector<std::string> lines() const {
    std::lock_guard<std::mutex> g(lock_);
    return lines_;
  }
  // The lines that contain `part`.
  std::vector<std::string> matching(std::string_view part) const {
    std::vector<std::string> out;
    for (auto& l : lines())
      if (l.find(part) != std::string::npos) out.push_back(l);
    return out;
  }

 private:
  mutable std::mutex lock_;
  std::vector<std::string> lines_;
  LogSink previous_;
};

}  // namespace pelk::desktop::testing
