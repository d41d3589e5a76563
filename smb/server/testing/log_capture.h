// LogCapture: while it lives, every SMB server log line is also kept here (and the filter is
// opened to `level`, the previous filter coming back when it goes), so a test can assert exact
// lines. Thread-safety: lines may arrive from any thread while the test reads.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "smb/server/runtime/smb_log.h"

namespace pelk::smb::testing {

class LogCapture {
 public:
  explicit LogCapture(LogLevel level = LogLevel::Trace);
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  std::vector<std::string> lines() const;
  // How many lines contain needle.
  size_t count(std::string_view needle) const;
  // Waits (bounded) until at least n lines contain needle; says whether they do.
  bool await_count(std::string_view needle, size_t n) const;

 private:
  class Sink;
  std::shared_ptr<Sink> sink_;
  LogLevel previous_;
};

}  // namespace pelk::smb::testing
