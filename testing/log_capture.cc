/*
 * Points descriptor 2 at an unlinked temporary file and reads that file back, flushing stdio's
 * stderr before each switch or read.
 */
#include "testing/log_capture.h"

#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <sstream>
#include <stdexcept>

namespace pelk::testing {

StderrCapture::StderrCapture() {
  fflush(stderr);
  char name[] = "/tmp/pelk-stderr.XXXXXX";
  file_ = ::mkstemp(name);
  if (file_ < 0) throw std::runtime_error("mkstemp failed");
  ::unlink(name);
  saved_ = ::dup(2);
  ::dup2(file_, 2);
}

StderrCapture::~StderrCapture() {
  // Flushed while descriptor 2 is still the file, or buffered text would reach the restored
  // stderr.
  fflush(stderr);
  ::dup2(saved_, 2);
  ::close(saved_);
  ::close(file_);
}

std::string StderrCapture::text() const {
  fflush(stderr);
  std::string out;
  char buf[4096];
  off_t at = 0;
  for (;;) {
    // Descriptor 2 shares this file's offset, so a plain read would move where the next write
    // lands; pread leaves it alone.
    ssize_t n = ::pread(file_, buf, sizeof buf, at);
    if (n <= 0) break;
    out.append(buf, static_cast<size_t>(n));
    at += n;
  }
  return out;
}

std::vector<std::string> StderrCapture::lines() const {
  std::vector<std::string> out;
  std::istringstream in(text());
  std::string line;
  while (std::getline(in, line)) out.push_back(line);
  return out;
}

size_t StderrCapture::count(const std::string& needle) const {
  size_t n = 0;
  for (const auto& l : lines()) n += l.find(needle) != std::string::npos;
  return n;
}

}  // namespace pelk::testing
