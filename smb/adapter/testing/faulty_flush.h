// A full flush that fails on purpose, for the flush seam of making a save safe (platform::FlushFn):
// it fails the flush of one kind of file (the scratch copy, the intent being written, or a folder)
// with the error given, after an optional step that can put something in the way of what comes
// next; every other flush is the device's own.
//
// Thread-safety: one fault for the whole process. Set it before the work that flushes starts and
// clear it once that work was answered (the flush may run on another thread in between).
#pragma once

#include <sys/stat.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/files.h"
#include "platform/io_error.h"

namespace pelk::smb::adapter::testing {

enum class FlushTarget { Copy, IntentFile, Folder };

struct FlushFault {
  FlushTarget target;
  int code;  // errno of the failure
  std::function<void()> before;
};

inline std::optional<FlushFault> g_flush_fault;

inline IoResult<void> faulty_flush(int fd, std::string_view path) {
  struct stat st {};
  if (g_flush_fault && ::fstat(fd, &st) == 0) {
    const FlushTarget target = S_ISDIR(st.st_mode)            ? FlushTarget::Folder
                               : path.ends_with(".part") ? FlushTarget::Copy
                                                         : FlushTarget::IntentFile;
    if (target == g_flush_fault->target) {
      if (g_flush_fault->before) g_flush_fault->before();
      return Err(IoError::from_errno("flush " + std::string(path), g_flush_fault->code));
    }
  }
  return platform::full_flush(fd, path);
}

}  // namespace pelk::smb::adapter::testing
