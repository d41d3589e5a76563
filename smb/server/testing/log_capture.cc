/*
 * Copies log messages into memory through an spdlog sink attached for the life of a LogCapture, so
 * that tests can read, count or wait for them.
 */
#include "smb/server/testing/log_capture.h"

#include <mutex>

#include <spdlog/details/null_mutex.h>
#include <spdlog/sinks/base_sink.h>

#include "testing/eventually.h"

namespace pelk::smb::testing {

// null_mutex turns the base class's locking off, so mu_ alone guards the list, both for writers
// and for lines().
class LogCapture::Sink final : public spdlog::sinks::base_sink<spdlog::details::null_mutex> {
 public:
  std::vector<std::string> lines() const {
    std::lock_guard g(mu_);
    return lines_;
  }

 protected:
  void sink_it_(const spdlog::details::log_msg& msg) override {
    std::lock_guard g(mu_);
    // Copies the bare message, without any time or level prefix, because the payload is only a
    // view.
    lines_.emplace_back(msg.payload.data(), msg.payload.size());
  }
  void flush_() override {}

 private:
  mutable std::mutex mu_;
  std::vector<std::string> lines_;
};

LogCapture::LogCapture(LogLevel level) : sink_(std::make_shared<Sink>()), previous_(log_level()) {
  set_log_level(level);
  attach_log_sink(sink_);
}

LogCapture::~LogCapture() {
  detach_log_sink(sink_);
  set_log_level(previous_);
}

std::vector<std::string> LogCapture::lines() const { return sink_->lines(); }

// Counts lines, not occurrences: a line holding needle twice adds one.
size_t LogCapture::count(std::string_view needle) const {
  size_t n = 0;
  for (const auto& line : sink_->lines()) {
    if (line.find(needle) != std::string::npos) ++n;
  }
  return n;
}

bool LogCapture::await_count(std::string_view needle, size_t n) const {
  return pelk::testing::eventually([&] { return count(needle) >= n; });
}

}  // namespace pelk::smb::testing
