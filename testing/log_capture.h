// StderrCapture: while it lives, everything written to file descriptor 2 (by this process and its
// threads) goes to a private file; text() and lines() read what was written so far. The previous
// standard error comes back when it goes.
#pragma once

#include <string>
#include <vector>

namespace pelk::testing {

class StderrCapture {
 public:
  StderrCapture();
  ~StderrCapture();
  StderrCapture(const StderrCapture&) = delete;
  StderrCapture& operator=(const StderrCapture&) = delete;

  std::string text() const;
  std::vector<std::string> lines() const;
  // How many captured lines contain needle.
  size_t count(const std::string& needle) const;

 private:
  int saved_ = -1;
  int file_ = -1;
};

}  // namespace pelk::testing
