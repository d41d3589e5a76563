// IconFiles: the two file operations a volume icon needs, a metadata look and a bounded read. The
// live ones go to the file system; tests wrap them to count what is looked at and read.
//
// Thread-safety: the live operations may be called from any threads; a wrapper must be as safe.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/io_error.h"

namespace pelk::smb::adapter {

// A followed file as last looked at: its modification time and its length.
struct IconStamp {
  int64_t seconds = 0;
  int64_t nanoseconds = 0;
  uint64_t length = 0;
  bool operator==(const IconStamp&) const = default;
};

struct IconFiles {
  // The file's modification time and length (stat, following links); any failure means the file
  // is not there to serve.
  std::function<IoResult<IconStamp>(const std::string& path)> look;
  // The file's bytes from the start, at most `most` of them.
  std::function<IoResult<std::vector<uint8_t>>(const std::string& path, uint64_t most)> read;

  static IconFiles live();
};

// The reason of a failed look or read as it goes into a message: the system's words for its errno,
// or its text when it has none.
std::string icon_error_reason(const IoError& e);

}  // namespace pelk::smb::adapter
